#pragma once

// The parts of the main menu's actions that need no window.

#include <cstdint>
#include <string>

namespace core::mainwindow {

// The LED-flash count after a click on a stream's flash item: a click
// starts a flash, a click during one ends it at its next step.
std::int32_t LedFlashCountAfterClick(std::int32_t count);

// The log line of a decommutator status value: lock, clock, polarity,
// XSTAT and interrupt bits, then the value.
std::string StatusWordText(std::uint16_t value);

}  // namespace core::mainwindow
