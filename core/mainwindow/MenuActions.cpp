#include "core/mainwindow/MenuActions.h"

namespace core::mainwindow {
namespace {

// The card client's flash counts steps up from 0 and ends the flash once
// past this.
constexpr std::int32_t kLedFlashEnd = 100;
constexpr std::uint16_t kLocked = 2;

const char* YesNo(bool value) { return value ? "YES" : "NO"; }

}  // namespace

std::int32_t LedFlashCountAfterClick(std::int32_t count) {
    return count < kLedFlashEnd ? kLedFlashEnd : 0;
}

std::string StatusWordText(std::uint16_t value) {
    std::string text;
    const auto field = [&text](const char* name, bool set) {
        text += name;
        text += YesNo(set);
        text += "  ";
    };
    field("Major: ", ((value >> 2) & 3) == kLocked);
    field("Minor: ", (value & 3) == kLocked);
    field("Has Clock: ", (value & 0x10) == 0);
    field("Pol Inverted: ", (value & 0x40) != 0);
    field("XSTAT: ", (value & 0x20) != 0);
    field("Interrupt: ", (value & 0x80) != 0);
    return text + std::to_string(value);
}

}  // namespace core::mainwindow
