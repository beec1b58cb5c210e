#include "vcard/TarnResponder.h"

namespace vcard {

std::uint8_t TarnResponder::Read(std::uint32_t) { return 0; }

void TarnResponder::Write(std::uint32_t, std::uint8_t) {}

}  // namespace vcard
