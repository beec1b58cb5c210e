#pragma once

// Posting from any thread to an object of the GUI thread. Qt hands posted
// events over under its own futex-based locks, which ThreadSanitizer cannot
// see (Qt is not built with it); the release here and the acquire in the
// receiver tell it what Qt guarantees: what the poster did before the post,
// the receiver sees. Without ThreadSanitizer both are nothing.

#include <QCoreApplication>
#include <QEvent>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/mainwindow/WindowMessageEvent.h"

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace core {

inline void PostedEventReleased(QEvent* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
#else
    (void)event;
#endif
}

// First thing in a receiver's event(), before the event is read.
inline void PostedEventAcquired(QEvent* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#else
    (void)event;
#endif
}

// A call to run on the receiver's thread.
class CallEvent : public QEvent {
  public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);
    explicit CallEvent(std::function<void()> work) : QEvent(kType), call(std::move(work)) {}
    // Qt deletes an undelivered event on the receiver's thread.
    ~CallEvent() override { PostedEventAcquired(this); }
    std::function<void()> call;
};

// Runs the calls posted to it, for an owner that is not itself their
// receiver (a page whose worker posts its results).
class PostedCallRunner : public QObject {
  protected:
    bool event(QEvent* event) override {
        PostedEventAcquired(event);
        if (event->type() != CallEvent::kType) return QObject::event(event);
        static_cast<CallEvent*>(event)->call();
        return true;
    }
};

inline void PostToGui(QObject* receiver, QEvent* event) {
    PostedEventReleased(event);
    QCoreApplication::postEvent(receiver, event);
}

inline void PostWindowMessageToGui(QObject* receiver, std::uint32_t message, std::uintptr_t w,
                                   std::intptr_t l) {
    PostToGui(receiver, new WindowMessageEvent(message, w, l));
}

inline void PostCallToGui(QObject* receiver, std::function<void()> work) {
    PostToGui(receiver, new CallEvent(std::move(work)));
}

}  // namespace core
