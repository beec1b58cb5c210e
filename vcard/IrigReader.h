#pragma once

// The IRIG time-code reader of a channel. It runs on the host's local clock
// until a reader time command (0x01, 'A', DDD, HH, MM, SS, 0x17, written to
// register 25 byte by byte) seeds it; from then on it runs on from the
// seeded time. A write of 0 to register 26 latches the time, BCD-coded, into
// registers 24-30 and the day hundreds into the low nibble of register 31;
// the status bits of register 31 stay as tests set them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vcard {

inline constexpr std::uint32_t kIrigCommandRegister = 25;
inline constexpr std::uint32_t kIrigLatchRegister = 26;

// The host's local time as seconds of the year (day 1 starts at 86,400 s),
// to the nanosecond the wall clock gives.
double HostSecondsOfYear();

class IrigReader {
  public:
    void WriteCommand(std::uint8_t byte);
    void Latch(std::uint8_t* channelReadSide) const;
    void Reset();

  private:
    std::array<std::uint8_t, 12> command_{};
    std::size_t received_ = 0;
    std::optional<double> offsetSeconds_;  // seeded time minus host time
};

}  // namespace vcard
