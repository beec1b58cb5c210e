#pragma once

#include <cstdint>
#include <string_view>

namespace setup {

// The operator's text for a status code of the driver library: empty for 0
// (success), "UNK API ERROR" for a code without a text of its own. Validation
// reasons 10-24 share these numbers, so they read here too.
std::string_view ApiErrorText(std::int32_t code);

}  // namespace setup
