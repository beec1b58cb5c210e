#pragma once

#include <cstdint>
#include <vector>

namespace vcard {

// The Pell bit synchronizer's side of the strobe link: takes setup commands
// and answers its status requests with what was programmed.
class PellResponder {
  public:
    // Bytes of a command that starts with `first` when its length is fixed
    // (it may carry 0x0A inside); 0 when it ends at the first 0x0A.
    static std::size_t CommandLength(std::uint8_t first);
    // The reply to a whole command (empty: none).
    std::vector<std::uint8_t> Answer(int kind, const std::vector<std::uint8_t>& command);

    // The daughter status register's lock bits 0-1; request 228 reports them.
    void SetLockBits(std::uint32_t bits) { lockBits_ = bits & 0x03; }

    std::uint32_t BitRate() const { return bitRate_; }
    bool FspOn() const { return fspOn_; }

  private:
    void TakeSetup(const std::vector<std::uint8_t>& command);
    void TakeFsp(const std::vector<std::uint8_t>& command);
    std::vector<std::uint8_t> StatusReply(int kind, std::uint8_t request);

    std::uint32_t bitRate_ = 1'024'000;
    std::uint8_t inputCodeByte_ = 0xA0;
    std::uint8_t outputCodeByte_ = 0xB0;
    std::uint8_t loopBandwidthByte_ = 0x85;
    bool bitDecisionDetector_ = true;
    bool quickReact_ = true;
    bool berTesting_ = false;
    bool startupAutoTest_ = true;
    bool fspOn_ = false;
    std::uint16_t fspCount_ = 0;
    std::uint32_t lockBits_ = 0;
};

}  // namespace vcard
