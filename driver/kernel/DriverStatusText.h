#pragma once

#include <cstdint>
#include <string_view>

namespace driver {

// The text of a kernel driver status code, or "Unrecognized error code".
std::string_view DriverStatusText(std::uint32_t code);

}  // namespace driver
