#include "vcard/WendResponder.h"

namespace vcard {

std::size_t WendResponder::CommandLength(std::uint8_t) { return 0; }

std::vector<std::uint8_t> WendResponder::Answer(const std::vector<std::uint8_t>&) { return {}; }

}  // namespace vcard
