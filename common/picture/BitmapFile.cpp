/*
 * Turns an RGB image into the bytes of a 24-bit bitmap: it sizes the buffer, copies the two packed
 * headers to its front, then places each row, flipped top to bottom and with red and blue swapped.
 */
#include "common/picture/BitmapFile.h"

#include <cstring>

namespace common {

std::vector<std::uint8_t> EncodeBitmap(const RgbImage& image) {
    // Rounds up to a multiple of four: width 5 gives 15, adding 3 makes 18, and clearing the low
    // two bits leaves 16.
    const std::size_t rowBytes = (std::size_t(image.width) * 3 + 3) & ~std::size_t{3};
    const std::size_t imageBytes = rowBytes * std::size_t(image.height);
    constexpr std::size_t kHeaders = sizeof(BitmapFileHeader) + sizeof(BitmapInfoHeader);

    BitmapFileHeader file{};
    file.type = 'B' | 'M' << 8;
    file.fileSize = static_cast<std::uint32_t>(kHeaders + imageBytes);
    file.pixelOffset = kHeaders;
    BitmapInfoHeader info{};
    info.headerSize = sizeof(BitmapInfoHeader);
    info.width = image.width;
    info.height = image.height;
    info.planes = 1;
    info.bitsPerPixel = 24;
    info.imageSize = static_cast<std::uint32_t>(imageBytes);

    std::vector<std::uint8_t> bytes(kHeaders + imageBytes);  // padding stays 0
    std::memcpy(bytes.data(), &file, sizeof file);
    std::memcpy(bytes.data() + sizeof file, &info, sizeof info);
    for (int y = 0; y < image.height; ++y) {
        // Image row 0 goes last: at height 3 it fills slot 2.
        std::uint8_t* row = bytes.data() + kHeaders + std::size_t(image.height - 1 - y) * rowBytes;
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* rgb = image.Pixel(x, y);
            row[x * 3] = rgb[2];
            row[x * 3 + 1] = rgb[1];
            row[x * 3 + 2] = rgb[0];
        }
    }
    return bytes;
}

}  // namespace common
