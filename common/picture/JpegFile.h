#pragma once

// JPEG through libjpeg with the settings the program's pictures have always
// had: quality 90, baseline, 24-bit colour.

#include <cstdint>
#include <string>
#include <vector>

#include "common/picture/RgbImage.h"

namespace common {

inline constexpr int kJpegQuality = 90;

// The whole file; false, with libjpeg's reason in `error`, when it refused.
bool EncodeJpeg(const RgbImage& image, std::vector<std::uint8_t>& file, std::string& error);

}  // namespace common
