#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vcard {

// The Wend demodulator's side of the strobe link: takes its 14-byte setup
// (0x10 ...) and its reset (0x00 0x0A) and answers the status request
// (0x20 0x0A) with 15 bytes. Until a test chooses the status bytes, the
// reply reports a locked, present, good signal at the loaded setup's bit
// rate and FM index, at -55.6 dBm.
class WendResponder {
  public:
    static constexpr std::size_t kSetupBytes = 14;
    static constexpr std::size_t kStatusBytes = 15;
    using Status = std::array<std::uint8_t, kStatusBytes>;

    // Bytes of a command that starts with `first` when its length is fixed
    // (it may carry 0x0A inside); 0 when it ends at the first 0x0A.
    static std::size_t CommandLength(std::uint8_t first);
    // The reply to a whole command (empty: none).
    std::vector<std::uint8_t> Answer(const std::vector<std::uint8_t>& command);

    // From now on the status reply is exactly these bytes.
    void SetStatus(const Status& status);

  private:
    Status DefaultStatus() const;

    std::array<std::uint8_t, kSetupBytes> setup_{};
    bool statusChosen_ = false;
    Status status_{};
};

}  // namespace vcard
