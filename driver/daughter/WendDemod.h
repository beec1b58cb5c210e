#pragma once

// The Wend demodulator behind a daughter card: its current setup, its last
// status, the 14-byte setup command and the decoding of the 15-byte status
// reply. The strobe link itself is the daughter card's (DaughterCardWend.cpp).

#include <array>
#include <cstdint>

#include "setup/WendRecords.h"

namespace driver {

inline constexpr std::size_t kWendSetupCommandBytes = 14;
inline constexpr std::size_t kWendStatusReplyBytes = 15;
inline constexpr std::uint8_t kWendSetupCommand = 0x10;
inline constexpr std::uint8_t kWendStatusCommand = 0x20;
inline constexpr std::uint8_t kWendResetCommand = 0x00;
inline constexpr std::uint32_t kWendMinBitRate = 30'000;

using WendSetupCommand = std::array<std::uint8_t, kWendSetupCommandBytes>;
using WendStatusReply = std::array<std::uint8_t, kWendStatusReplyBytes>;

// The loop-bandwidth code the demodulator takes for a BitsyncLoopBw choice
// (0-7; anything else is AUTO, code 5).
std::uint8_t WendLoopBandwidthCode(std::uint32_t loopBandwidth);

// BitRate kept within 30,000 ... WendMaxBitRate(DemodType).
std::uint32_t ClampWendBitRate(const setup::WendSetupRecord& setup);

// The status fields of a reply; the raw signal strength is limited to
// -999 ... 999 and its sign taken from bit 3 of byte 9.
setup::WendStatusRecord DecodeWendStatus(const WendStatusReply& reply);

class wenddemodclass {
  public:
    // Defaults: setup model 0, loop bandwidth AUTO, 1,024,000 bits per
    // second; nothing measured yet.
    explicit wenddemodclass(int cardIndex);

    int CardIndex() const { return cardIndex_; }
    const setup::WendSetupRecord& Setup() const { return setup_; }
    const setup::WendStatusRecord& Status() const { return status_; }

    // Replaces an unused FM index in `setup` by AUTO, keeps the record as
    // the current setup and answers the command that programs it (the input
    // and output codes are the decommutator's, not sent).
    WendSetupCommand FillInCommandAry(setup::WendSetupRecord& setup);
    void KeepStatus(const setup::WendStatusRecord& status) { status_ = status; }

    // Debug-logging dumps of the current setup and the last status.
    void LogSetup() const;
    void LogStatus() const;

  private:
    int cardIndex_;
    setup::WendSetupRecord setup_{};
    setup::WendStatusRecord status_{};
};

}  // namespace driver
