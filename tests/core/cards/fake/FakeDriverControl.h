#pragma once

// The test side of the recording fake driver library: what a test scripts
// before the card client loads the library, and the calls it then reads.

#include <cstdint>

#include "driver/exports/CardOpenRecord.h"

namespace test::fake {

using Reset = void (*)();
// Every later call of the named export answers `code`.
using SetResult = void (*)(const char* name, std::int32_t code);
using SetCards = void (*)(std::int32_t count, std::uint8_t dosMode, std::uint8_t simulate);
using SetOpen = void (*)(const driver::CardOpenRecord* record, std::int32_t result);
using SetClock = void (*)(std::uint32_t count);
using SetLocks = void (*)(std::int32_t major, std::int32_t minor);
// The bytes the text-valued bit-sync reads write, exactly `length` of them.
using SetText = void (*)(const char* bytes, std::int32_t length);
// What the IRIG reader answers.
using SetIrig = void (*)(std::int32_t status, double time);
// One call per line: the export's name, then its number arguments.
using Calls = const char* (*)();
// The next call of the named export waits in the library (recorded) until
// FakeReleaseCall; FakeCallHeld answers 1 while it waits.
using HoldCall = void (*)(const char* name);
using CallHeld = int (*)();
using ReleaseCall = void (*)();

}  // namespace test::fake
