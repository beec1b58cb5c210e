/*
 * Translates between time or mode values and the register bytes of an IRIG reader and generator,
 * and carries those bytes to and from the card. The free functions only compute; irigregclass does
 * the access, with register traffic passing through WriteReg and ReadReg, which keep shadows and
 * stand in for the card in simulation. Reading the time means latching it, waiting until the
 * reader is no longer busy, then decoding eight registers. Setting it means writing the mode,
 * letting it settle, then sending a command byte by byte.
 */
#include "driver/units/IrigRegisters.h"

#include "common/NumberOps.h"
#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryFlags.h"
#include "driver/bridge/P9080Bridge.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

constexpr int kReadRounds = 100;
constexpr int kReadyReads = 10;
constexpr std::uint32_t kSettleAfterModeMs = 50;

// Reader mode and generator control hold the track mode in the same two bits, so both builders use
// this; an unknown mode gives 0.
std::uint8_t TrackModeBits(std::uint32_t trackMode) {
    switch (trackMode) {
        case 1:
            return 0x10;
        case 2:
            return 0x20;
        default:
            return 0;
    }
}

// Keeps the last decimal digit, which is why a day of 1234 is sent as "234". The value must not be
// negative, since % keeps the sign and the result would fall below '0'.
std::uint8_t Digit(std::int32_t value) { return static_cast<std::uint8_t>('0' + value % 10); }

}  // namespace

// 0x59 gives 5 * 10 + 9 = 59. Nibbles above 9 are not rejected: 0x1F gives 25.
std::uint8_t FromBcd(std::uint8_t value) {
    return static_cast<std::uint8_t>((value >> 4) * 10 + (value & 0x0F));
}

std::uint8_t ToBcd(std::int32_t value) {
    // The second modulo brings negative values into 0 to 99, so -1 becomes 99 and is encoded as
    // 0x99.
    const std::int32_t v = ((value % 100) + 100) % 100;
    return static_cast<std::uint8_t>((v / 10) << 4 | v % 10);
}

// The order of tests decides when several bits are set: 0xA0, busy and no input, reports busy. An
// internal source is tested before the no-input bit, so a reader running free does not report a
// missing signal.
std::int32_t IrigStatusFromByte(std::uint8_t status, bool internalSource) {
    if ((status & kIrigStatusBitError) != 0) return kIrigStatusError;
    if ((status & kIrigStatusBitBusy) != 0) return kIrigStatusBusy;
    if (internalSource) return kIrigStatusInternal;
    if ((status & kIrigStatusBitNoInput) != 0) return kIrigStatusNoInput;
    return kIrigStatusRunning;
}

IrigTime IrigTimeFromRegisters(const std::array<std::uint8_t, 8>& r) {
    const auto reg = [&](int n) { return r[static_cast<std::size_t>(n - kIrigRegMode)]; };
    IrigTime time;
    time.day = (reg(kIrigRegStatus) & 0x0F) * 100 + FromBcd(reg(kIrigRegDay));
    time.hours = FromBcd(reg(kIrigRegHours));
    time.minutes = FromBcd(reg(kIrigRegMinutes));
    time.seconds = FromBcd(reg(kIrigRegSeconds));
    // The digits straddle registers, and the latch register has tens of milliseconds in its low
    // nibble and hundreds in its high one. Latch 0x54, command 0x78 and mode 0x90 give 40 + 500 +
    // 7 = 547 ms and 800 + 90 = 890 us.
    time.milliseconds = (reg(kIrigRegLatch) & 0x0F) * 10 + (reg(kIrigRegLatch) >> 4) * 100 +
                        (reg(kIrigRegCommand) >> 4);
    time.microseconds = (reg(kIrigRegCommand) & 0x0F) * 100 + FromBcd(reg(kIrigRegMode));
    return time;
}

double IrigTimeSeconds(const IrigTime& t) {
    // The day counts as it stands, without subtracting one: day 1 at 02:00:00.5 gives 86400 + 7200
    // + 0.5 = 93600.5.
    return t.hours * 3600.0 + t.day * 86400.0 + t.minutes * 60.0 + t.seconds +
           t.milliseconds / 1000.0 + t.microseconds / 1000000.0;
}

std::uint8_t IrigReaderMode(const setup::IrigSetupRecord& setup) {
    std::uint8_t format = 0;
    // Formats 0 to 2 become 1 to 3, because 0 in these bits means no format. Format 1 with
    // flywheel and track mode 2 gives 0x02 | 0x04 | 0x20 = 0x26.
    if (setup.SourceFormat <= 2) format = static_cast<std::uint8_t>(setup.SourceFormat + 1);
    return static_cast<std::uint8_t>(format | (setup.FlywheelEnabled != 0 ? 0x04 : 0) |
                                     TrackModeBits(setup.ReaderTrackMode));
}

std::uint8_t IrigInternalReaderMode(bool flywheel, std::uint32_t trackMode) {
    return static_cast<std::uint8_t>(TrackModeBits(trackMode) | (flywheel ? 0x04 : 0));
}

std::uint8_t IrigGeneratorControl(std::uint32_t format, std::uint32_t trackMode) {
    std::uint8_t bits = 0;
    if (format == 1) bits = 0x08;
    if (format == 2) bits = 0x0C;
    return static_cast<std::uint8_t>(bits | TrackModeBits(trackMode));
}

std::array<std::uint8_t, kIrigTimeCommandBytes> IrigReaderTimeCommand(std::int32_t day,
                                                                      std::int32_t hours,
                                                                      std::int32_t minutes,
                                                                      std::int32_t seconds) {
    return {0x01,
            'A',
            Digit(day / 100),
            Digit(day / 10),
            Digit(day),
            Digit(hours / 10),
            Digit(hours),
            Digit(minutes / 10),
            Digit(minutes),
            Digit(seconds / 10),
            Digit(seconds),
            0x17};
}

// Only channel 0 gets control of the generator.
irigregclass::irigregclass(const ChannelUnitSite& site)
    : site_(site), generatorControl_(site.channel == 0) {}

void irigregclass::WriteReg(int n, std::uint8_t value) {
    // Recorded before the early return, so Shadow shows the intended byte even in simulation or
    // without a bridge. The index is not checked here; n must be 0 to 63.
    written_[static_cast<std::size_t>(n)] = value;
    if (gSimulateMode.load() || site_.bridge == nullptr) return;
    P9080_WriteRegByte(*site_.bridge, kCardRegisterSpace,
                       static_cast<std::uint32_t>(site_.channel * kChannelRegisterCount + n),
                       value);
}

std::uint8_t irigregclass::ReadReg(int n) {
    // Simulation yields a random byte, and without a bridge the result is 0, which WaitReady takes
    // as ready.
    std::uint8_t value = 0;
    if (gSimulateMode.load()) {
        value = static_cast<std::uint8_t>(common::RandomMasked(0xFF));
    } else if (site_.bridge != nullptr) {
        value = P9080_ReadRegByte(
            *site_.bridge, kCardRegisterSpace,
            static_cast<std::uint32_t>(site_.channel * kChannelRegisterCount + n));
    }
    read_[static_cast<std::size_t>(n)] = value;
    return value;
}

std::uint8_t irigregclass::Shadow(int n) const {
    return n >= 0 && n < kChannelRegisterCount ? written_[static_cast<std::size_t>(n)] : 0;
}

void irigregclass::ClearShadows() {
    written_.fill(0);
    read_.fill(0);
}

bool irigregclass::ReadStatus(std::int32_t& status) {
    // A bridge is required even in simulation; without one, status is left unchanged.
    if (!HasCard()) return false;
    status = IrigStatusFromByte(ReadReg(kIrigRegStatus), internalSource_);
    return true;
}

bool irigregclass::ReadTime(IrigTime& time) {
    if (!gSimulateMode.load()) WriteReg(kIrigRegLatch, 0);
    for (int round = 0; round < kReadRounds; ++round) {
        std::int32_t status = 0;
        // An error ends the read at once, while busy is retried. A reader without input is not
        // refused: its registers are still decoded and returned as a time.
        if (!ReadStatus(status) || status == kIrigStatusError) return false;
        if (status == kIrigStatusBusy) {
            platform::Sleep(1);
            continue;
        }
        std::array<std::uint8_t, 8> registers{};
        for (int n = kIrigRegMode; n <= kIrigRegStatus; ++n) {
            registers[static_cast<std::size_t>(n - kIrigRegMode)] = ReadReg(n);
        }
        time = IrigTimeFromRegisters(registers);
        return true;
    }
    return false;
}

// Looks at the busy bit alone, so an error bit does not end the wait. It gives up after ten reads.
bool irigregclass::WaitReady() {
    for (int read = 0; read < kReadyReads; ++read) {
        if ((ReadReg(kIrigRegStatus) & kIrigStatusBitBusy) == 0) return true;
        platform::Sleep(1);
    }
    return false;
}

bool irigregclass::SetReaderTime(bool flywheel, std::uint32_t trackMode, std::int32_t day,
                                 std::int32_t hours, std::int32_t minutes, std::int32_t seconds) {
    WriteReg(kIrigRegMode, IrigInternalReaderMode(flywheel, trackMode));
    platform::Sleep(kSettleAfterModeMs);
    for (std::uint8_t byte : IrigReaderTimeCommand(day, hours, minutes, seconds)) {
        // Each byte waits for the reader to take the one before. A timeout leaves the command
        // partly sent, and the caller has to start again from the mode.
        if (!WaitReady()) return false;
        WriteReg(kIrigRegCommand, byte);
    }
    return true;
}

void irigregclass::WriteGenerator(std::uint8_t reg, std::uint8_t value) {
    // The address selects which generator register the data byte reaches, so it must be written
    // first.
    WriteReg(kIrigRegGenAddress, reg);
    WriteReg(kIrigRegGenData, value);
}

void irigregclass::LoadGenerator(std::uint8_t control, const IrigGeneratorTime& time) {
    if (gSimulateMode.load()) return;
    // Control goes in first without the start bit and again with it at the end, so the generator
    // starts only once its time fields are loaded. The caller must already have put bit 16 of the
    // seconds of the day into control: 70000 is 0x11170, of which only 0x70 and 0x11 are written
    // here.
    WriteGenerator(kIrigGenControl, control);
    WriteGenerator(kIrigGenSeconds, ToBcd(time.seconds));
    WriteGenerator(kIrigGenMinutes, ToBcd(time.minutes));
    WriteGenerator(kIrigGenHours, ToBcd(time.hours));
    WriteGenerator(kIrigGenDayUnits, ToBcd(time.day % 100));
    WriteGenerator(kIrigGenDayHundreds, static_cast<std::uint8_t>(time.day / 100 % 10));
    WriteGenerator(kIrigGenSecondsOfDayLow, static_cast<std::uint8_t>(time.secondsOfDay & 0xFF));
    WriteGenerator(kIrigGenSecondsOfDayHigh,
                   static_cast<std::uint8_t>((time.secondsOfDay >> 8) & 0xFF));
    WriteGenerator(kIrigGenControl, static_cast<std::uint8_t>(control | kIrigGenControlStart));
}

}  // namespace driver
