#pragma once

// A window message delivered to a Qt window: the event's type is the
// message number, WParam and LParam ride along.

#include <QEvent>
#include <cstdint>

namespace core {

class WindowMessageEvent : public QEvent {
  public:
    WindowMessageEvent(std::uint32_t message, std::uintptr_t w, std::intptr_t l)
        : QEvent(static_cast<QEvent::Type>(message)), wParam(w), lParam(l) {}
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

}  // namespace core
