#include "vcard/PellResponder.h"

namespace vcard {

std::size_t PellResponder::CommandLength(std::uint8_t) { return 0; }

std::vector<std::uint8_t> PellResponder::Answer(int, const std::vector<std::uint8_t>&) {
    return {};
}

}  // namespace vcard
