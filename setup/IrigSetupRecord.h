#pragma once

#include <cstddef>
#include <cstdint>

namespace setup {

// The IRIG time-code reader and generator setup, shared whole with the driver
// library, which copies it back.
struct IrigSetupRecord {
    std::uint32_t SourceFormat;   // reader input: 0 IRIG B, 1 IRIG A, 2 IRIG G
    std::uint8_t SourceExternal;  // 0: the reader runs on a seeded time
    std::uint8_t FlywheelEnabled;
    std::uint8_t Spare6[2];
    std::uint32_t GeneratorFormat;     // as SourceFormat
    std::uint32_t ReaderTrackMode;     // 0 real time, 1 half rate, 2 twice rate
    std::uint32_t GeneratorTrackMode;  // as ReaderTrackMode
};

static_assert(sizeof(IrigSetupRecord) == 20);
static_assert(offsetof(IrigSetupRecord, SourceFormat) == 0);
static_assert(offsetof(IrigSetupRecord, SourceExternal) == 4);
static_assert(offsetof(IrigSetupRecord, FlywheelEnabled) == 5);
static_assert(offsetof(IrigSetupRecord, GeneratorFormat) == 8);
static_assert(offsetof(IrigSetupRecord, ReaderTrackMode) == 12);
static_assert(offsetof(IrigSetupRecord, GeneratorTrackMode) == 16);

// Sets the defaults (external source, flywheel on, IRIG B, real time); the
// spare bytes are left as they are.
void SetIrigSetupDefaults(IrigSetupRecord& record);

}  // namespace setup
