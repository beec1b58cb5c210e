#pragma once

// The registers of one channel's IRIG time-code reader (card registers
// channel x 64 + 22..31) and, through the address/data pair 22/23, the card's
// IRIG generator. The codes here are pure so that the bit layouts can be
// checked without a card.
//
// Threads: the caller's thread owns the object.

#include <array>
#include <cstdint>

#include "driver/card/ChannelUnits.h"
#include "setup/IrigSetupRecord.h"

namespace driver {

inline constexpr int kIrigRegGenAddress = 22;
inline constexpr int kIrigRegGenData = 23;
inline constexpr int kIrigRegMode = 24;     // write: reader mode; read: microseconds tens/units
inline constexpr int kIrigRegCommand = 25;  // write: time command byte
inline constexpr int kIrigRegLatch = 26;    // write 0: latch the time
inline constexpr int kIrigRegSeconds = 27;
inline constexpr int kIrigRegMinutes = 28;
inline constexpr int kIrigRegHours = 29;
inline constexpr int kIrigRegDay = 30;
inline constexpr int kIrigRegStatus = 31;  // bit 7 busy, bit 5 no input, bit 4 error

inline constexpr std::uint8_t kIrigStatusBitBusy = 0x80;
inline constexpr std::uint8_t kIrigStatusBitNoInput = 0x20;
inline constexpr std::uint8_t kIrigStatusBitError = 0x10;

// Generator registers behind the address/data pair.
inline constexpr std::uint8_t kIrigGenSeconds = 0;
inline constexpr std::uint8_t kIrigGenMinutes = 1;
inline constexpr std::uint8_t kIrigGenHours = 2;
inline constexpr std::uint8_t kIrigGenDayUnits = 3;
inline constexpr std::uint8_t kIrigGenDayHundreds = 4;
inline constexpr std::uint8_t kIrigGenSecondsOfDayLow = 9;
inline constexpr std::uint8_t kIrigGenSecondsOfDayHigh = 10;
inline constexpr std::uint8_t kIrigGenControl = 11;
inline constexpr std::uint8_t kIrigGenControlSecondsBit16 = 0x01;
inline constexpr std::uint8_t kIrigGenControlStart = 0x80;

// Reader status values as the exports report them. Status 3 means the reader
// has no time code at its input.
inline constexpr std::int32_t kIrigStatusRunning = 1;
inline constexpr std::int32_t kIrigStatusBusy = 2;
inline constexpr std::int32_t kIrigStatusNoInput = 3;
inline constexpr std::int32_t kIrigStatusError = 4;
inline constexpr std::int32_t kIrigStatusInternal = 5;

inline constexpr int kIrigTimeCommandBytes = 12;

struct IrigTime {
    std::int32_t day = 0;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t milliseconds = 0;
    std::int32_t microseconds = 0;
};

// What the generator is loaded with: the time fields and the seconds of the
// day (straight binary; bit 16 goes into the control byte).
struct IrigGeneratorTime {
    std::int32_t day = 0;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::int32_t secondsOfDay = 0;
};

std::uint8_t FromBcd(std::uint8_t value);
std::uint8_t ToBcd(std::int32_t value);  // two decimal digits of value mod 100

// The status byte as a status value (error before busy before the rest).
std::int32_t IrigStatusFromByte(std::uint8_t status, bool internalSource);

// The time in registers 24..31 (index 0 is register 24).
IrigTime IrigTimeFromRegisters(const std::array<std::uint8_t, 8>& registers);
// Seconds of the year.
double IrigTimeSeconds(const IrigTime& time);

// Register 24 for an external source, and for an internal one (no format bits).
std::uint8_t IrigReaderMode(const setup::IrigSetupRecord& setup);
std::uint8_t IrigInternalReaderMode(bool flywheel, std::uint32_t trackMode);
// Generator control without the start and seconds-of-day bits.
std::uint8_t IrigGeneratorControl(std::uint32_t format, std::uint32_t trackMode);

// 0x01, 'A', DDD, HH, MM, SS, 0x17. Fields beyond their digits wrap.
std::array<std::uint8_t, kIrigTimeCommandBytes> IrigReaderTimeCommand(std::int32_t day,
                                                                      std::int32_t hours,
                                                                      std::int32_t minutes,
                                                                      std::int32_t seconds);

class irigregclass {
  public:
    explicit irigregclass(const ChannelUnitSite& site);

    // A card is there to talk to.
    bool HasCard() const { return site_.bridge != nullptr; }
    int Channel() const { return site_.channel; }
    bool GeneratorControl() const { return generatorControl_; }
    bool InternalSource() const { return internalSource_; }
    void SetInternalSource(bool internal) { internalSource_ = internal; }

    bool ReadStatus(std::int32_t& status);
    // Latches the time and reads it once the reader is not busy (up to 100
    // rounds 1 ms apart). False on an error status or a reader that stays busy.
    bool ReadTime(IrigTime& time);
    void SetReaderMode(std::uint8_t mode) { WriteReg(kIrigRegMode, mode); }
    // Runs the reader free on the given time.
    bool SetReaderTime(bool flywheel, std::uint32_t trackMode, std::int32_t day, std::int32_t hours,
                       std::int32_t minutes, std::int32_t seconds);
    // Loads and starts the generator; nothing reaches the card in simulation.
    void LoadGenerator(std::uint8_t control, const IrigGeneratorTime& time);

    void ClearShadows();
    // The last byte written to reader register n (0-63).
    std::uint8_t Shadow(int n) const;

  private:
    void WriteReg(int n, std::uint8_t value);
    std::uint8_t ReadReg(int n);
    void WriteGenerator(std::uint8_t reg, std::uint8_t value);
    bool WaitReady();

    ChannelUnitSite site_;
    bool generatorControl_ = false;
    bool internalSource_ = false;
    std::array<std::uint8_t, 64> written_{};
    std::array<std::uint8_t, 64> read_{};
};

}  // namespace driver
