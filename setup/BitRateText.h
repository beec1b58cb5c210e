#pragma once

#include <cstdint>
#include <string>

namespace setup {

// A bit rate in megabits with its needless trailing zeros dropped:
// 1,024,000 gives "1.024 Mbps", 5,000,000 gives "5.0 Mbps".
std::string BitRateText(std::uint32_t bitRate);

}  // namespace setup
