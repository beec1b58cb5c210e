#pragma once

#include <cstdint>
#include <vector>

namespace common {

// A picture as the files are written from it: rows top to bottom, three
// bytes (red, green, blue) a pixel, no padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * 3) {}

    std::uint8_t* Pixel(int x, int y) { return &pixels[(std::size_t(y) * width + x) * 3]; }
    const std::uint8_t* Pixel(int x, int y) const {
        return &pixels[(std::size_t(y) * width + x) * 3];
    }
};

}  // namespace common
