#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "vcard/BertCounter.h"
#include "vcard/BusLayout.h"
#include "vcard/CardDescription.h"
#include "vcard/ChannelFormat.h"
#include "vcard/DaughterResponder.h"
#include "vcard/IrigReader.h"
#include "vcard/SimulatorClock.h"
#include "vcard/TarnResponder.h"

namespace vcard {

// Registers of a channel block (register n of channel c at c x 64 + n).
inline constexpr std::uint32_t kSignatureRegister = 64;   // channel B's register 0, read
inline constexpr std::uint32_t kClockStatusRegister = 4;  // read: bit 7 ready, bit 6 overflow
inline constexpr std::uint32_t kClockLatchRegister = 6;   // write 1: latch the clock counter
inline constexpr std::uint32_t kBertPatternRegister = 5;  // written while running: a BERT pattern
inline constexpr std::uint32_t kLockStatusRegister = 8;   // write: control, bit 7 run
inline constexpr std::uint32_t kBlockCountRegister = 11;  // frames per block - 1
inline constexpr std::uint32_t kCapabilityRegister = 12;
inline constexpr std::uint32_t kBufferControlRegister = 13;  // bit 7 interrupt enable
inline constexpr std::uint32_t kDaughterDataRegister = 14;
inline constexpr std::uint32_t kDaughterStatusRegister = 15;  // written: the daughter control
inline constexpr std::uint32_t kSimulatorStatusRegister = 16;
inline constexpr std::uint32_t kEepromControlRegister = 36;  // 37 address, 38/39 data
inline constexpr std::uint8_t kBufferInterruptEnable = 0x80;

// The card's register space: per channel the decommutator's registers, the
// channel EEPROM behind registers 36-39, the clock counter latch, and
// channel B's signature read from register 64. A register reads its "read
// side" (status), which is not what was written to it, except the buffer
// control, which reads back. The interrupt acknowledge strobes (bit 0 of
// register 13, bit 5 of register 16) clear the channel's latched interrupt
// and are not kept.
class CardRegisters {
  public:
    explicit CardRegisters(const CardDescription& card);

    std::uint8_t Read(std::uint32_t offset);
    void Write(std::uint32_t offset, std::uint8_t value);

    std::uint8_t Written(std::uint32_t offset) const {
        return written_[offset % kCardRegisterBytes];
    }
    // A test sets what a register reads; a lock register set so keeps it.
    void SetReadSide(std::uint32_t offset, std::uint8_t value);
    std::uint8_t ReadSide(std::uint32_t offset) const {
        return readSide_[offset % kCardRegisterBytes];
    }

    bool InterruptEnabled(int channel) const;
    bool DecommutatorRunning(int channel) const;
    const ChannelFormat& Format(int channel) const { return formats_[channel]; }
    void LatchInterrupt(int channel) { latched_[channel] = true; }
    bool InterruptLatched() const { return latched_[0] || latched_[1]; }
    // The counts a test sets: from now on the latch gives them, not the
    // channel's own (below).
    void SetClockCount(int channel, std::uint32_t count, bool overflow);
    // Latched with the clock counter.
    void SetBertCounter(int channel, const BertCounter& counter) { bert_[channel] = counter; }
    // The frame generator's word on the channel: it delivers blocks of
    // frames from a signal of `bitRate` bits per second. While it does, the
    // channel reads frame lock and a valid clock, and its clock counter
    // counts the signal's bits; otherwise it searches and counts nothing.
    void SetDelivering(int channel, bool delivering, std::uint32_t bitRate);
    // The BERT: a pattern selected on a running decommutator (register 5)
    // sets the channel's tester counting the simulator's bits, with one
    // error in every kKnownErrorSpacing while the simulator inserts known
    // errors, until the decommutator stops.
    bool TesterCounting(int channel) const { return testerCounting_[channel]; }
    const SimulatorClock& Simulator(int channel) const { return simulators_[channel]; }
    static constexpr std::uint32_t kKnownErrorSpacing = 100'000;
    // The signal at the channel's input, which its daughter card (and the
    // Tarn's channel of the same number) is fed.
    void SetInputRate(int channel, std::uint32_t bitsPerSecond);
    // The daughter card behind registers 14 and 15 of the channel.
    DaughterResponder& Daughter(int channel) { return daughters_[channel]; }
    // The Tarn behind channel A's registers 33, 35 and 45; null without one.
    TarnResponder* Tarn() { return tarn_ ? &*tarn_ : nullptr; }

    // The local bus reset that a bridge reset drives: every written value goes.
    void LocalBusReset();

  private:
    std::uint8_t NextSignatureByte();
    void ReadChannelEeprom(int channel);
    // The clock counter and the tester's counts into the read side.
    void LatchCounters(int channel, std::uint32_t base);

    std::array<std::array<std::uint16_t, kChannelEepromWords>, kMaxChannels> eeproms_;
    std::optional<std::string> signature_;
    std::size_t signaturePosition_ = 0;
    std::array<std::uint8_t, kCardRegisterBytes> written_{};
    std::array<std::uint8_t, kCardRegisterBytes> readSide_{};
    std::array<bool, kMaxChannels> latched_{};
    std::array<std::uint32_t, kMaxChannels> clockCount_{};
    std::array<bool, kMaxChannels> clockOverflow_{};
    std::array<BertCounter, kMaxChannels> bert_{};
    std::array<bool, kMaxChannels> countsFromTest_{};
    std::array<bool, kMaxChannels> lockFromTest_{};
    std::array<bool, kMaxChannels> delivering_{};
    std::array<std::uint32_t, kMaxChannels> signalRate_{};
    std::array<bool, kMaxChannels> testerCounting_{};
    std::array<SimulatorClock, kMaxChannels> simulators_{};
    std::array<ChannelFormat, kMaxChannels> formats_;
    std::array<DaughterResponder, kMaxChannels> daughters_;
    std::optional<TarnResponder> tarn_;
    std::array<IrigReader, kMaxChannels> irig_;
};

}  // namespace vcard
