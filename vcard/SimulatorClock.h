#pragma once

// What a channel's PCM simulator sends, as far as the channel's own tester
// sees it: the bit rate its oscillator was loaded with and whether the
// known-error insertion is on. The card takes both from the simulator's
// registers (channel register n at channel x 64 + n): register 17 selects a
// port, 18 (behind port 8) a control register, and 20 and 21 write its low
// and high data bytes. Control 2 is the oscillator, loaded serially through
// register 20 (bit 7 data, bit 2 clock, bit 1 load): the 32-bit word shifts
// in least significant bit first, 16 clocks after a load and 8 before the
// next. Control 1 is the mode: its low byte holds the prescaler (bits 5-6),
// its high byte the known-error insertion (bit 1).

#include <cstdint>

namespace vcard {

class SimulatorClock {
  public:
    // A write of the simulator's registers 17-21 (others are passed over).
    void Write(std::uint32_t reg, std::uint8_t value);
    // The bits per second the simulator sends; 0 while it sends nothing.
    std::uint32_t BitRate() const;
    bool KnownErrors() const { return (modeHigh_ & kKnownErrorBit) != 0; }
    void Reset() { *this = SimulatorClock(); }

    static constexpr std::uint8_t kKnownErrorBit = 0x02;

  private:
    void DataLow(std::uint8_t value);

    std::uint8_t port_ = 0;
    std::uint8_t control_ = 0;
    std::uint8_t lastSerial_ = 0;
    int shifted_ = 0;             // bits clocked in since the last load
    std::uint64_t shiftLow_ = 0;  // bits 0-63 of what was clocked in
    std::uint32_t ncoWord_ = 0;
    std::uint8_t modeLow_ = 0;
    std::uint8_t modeHigh_ = 0;
};

}  // namespace vcard
