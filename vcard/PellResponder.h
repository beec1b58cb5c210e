#pragma once

#include <cstdint>
#include <vector>

namespace vcard {

// The Pell bit synchronizer's side of the strobe link: takes setup commands
// and answers its status requests.
class PellResponder {
  public:
    // Bytes of a command that starts with `first` when its length is fixed
    // (it may carry 0x0A inside); 0 when it ends at the first 0x0A.
    static std::size_t CommandLength(std::uint8_t first);
    // The reply to a whole command (empty: none).
    std::vector<std::uint8_t> Answer(int kind, const std::vector<std::uint8_t>& command);
};

}  // namespace vcard
