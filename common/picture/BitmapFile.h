#pragma once

// The Windows bitmap file: a file header, an information header and the
// rows bottom-up, 24 bits a pixel in blue-green-red order, each row padded
// to a multiple of four bytes. This is the form every Windows viewer reads.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/picture/RgbImage.h"

namespace common {

static_assert(std::endian::native == std::endian::little, "the headers are written as they lie");

#pragma pack(push, 1)
struct BitmapFileHeader {
    std::uint16_t type;  // "BM"
    std::uint32_t fileSize;
    std::uint16_t reserved1;
    std::uint16_t reserved2;
    std::uint32_t pixelOffset;  // from the start of the file
};

struct BitmapInfoHeader {
    std::uint32_t headerSize;  // 40
    std::int32_t width;
    std::int32_t height;   // positive: the rows run bottom-up
    std::uint16_t planes;  // 1
    std::uint16_t bitsPerPixel;
    std::uint32_t compression;  // 0: none
    std::uint32_t imageSize;
    std::int32_t xPixelsPerMeter;
    std::int32_t yPixelsPerMeter;
    std::uint32_t coloursUsed;
    std::uint32_t coloursImportant;
};
#pragma pack(pop)

static_assert(sizeof(BitmapFileHeader) == 14);
static_assert(offsetof(BitmapFileHeader, type) == 0);
static_assert(offsetof(BitmapFileHeader, fileSize) == 2);
static_assert(offsetof(BitmapFileHeader, reserved1) == 6);
static_assert(offsetof(BitmapFileHeader, reserved2) == 8);
static_assert(offsetof(BitmapFileHeader, pixelOffset) == 10);

static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(offsetof(BitmapInfoHeader, headerSize) == 0);
static_assert(offsetof(BitmapInfoHeader, width) == 4);
static_assert(offsetof(BitmapInfoHeader, height) == 8);
static_assert(offsetof(BitmapInfoHeader, planes) == 12);
static_assert(offsetof(BitmapInfoHeader, bitsPerPixel) == 14);
static_assert(offsetof(BitmapInfoHeader, compression) == 16);
static_assert(offsetof(BitmapInfoHeader, imageSize) == 20);
static_assert(offsetof(BitmapInfoHeader, xPixelsPerMeter) == 24);
static_assert(offsetof(BitmapInfoHeader, yPixelsPerMeter) == 28);
static_assert(offsetof(BitmapInfoHeader, coloursUsed) == 32);
static_assert(offsetof(BitmapInfoHeader, coloursImportant) == 36);

// The whole file.
std::vector<std::uint8_t> EncodeBitmap(const RgbImage& image);

}  // namespace common
