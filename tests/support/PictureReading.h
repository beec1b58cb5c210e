#pragma once

// Reads back the picture files the capture writes: JPEG through libjpeg,
// bitmaps through their header fields.

// clang-format off
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/picture/RgbImage.h"

namespace test {

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The decoded picture and how it was stored; an empty picture when the bytes
// are no JPEG.
struct JpegPicture {
    common::RgbImage image;
    int components = 0;
    bool progressive = false;
    int firstLuminanceStep = 0;  // the first quantisation step: 3 at quality 90
};

inline JpegPicture DecodeJpeg(const std::vector<std::uint8_t>& bytes) {
    JpegPicture picture;
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return picture;
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    picture.components = info.num_components;
    picture.progressive = jpeg_has_multiple_scans(&info);
    if (info.quant_tbl_ptrs[0]) picture.firstLuminanceStep = info.quant_tbl_ptrs[0]->quantval[0];
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture.image = common::RgbImage(int(info.output_width), int(info.output_height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = picture.image.Pixel(0, int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return picture;
}

// A little-endian field of a file.
template <class T>
T FieldAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    T value{};
    if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Red, green and blue of a pixel of a 24-bit bottom-up bitmap file.
inline std::vector<int> BitmapPixel(const std::vector<std::uint8_t>& bytes, int x, int y) {
    const auto offset = FieldAt<std::uint32_t>(bytes, 10);
    const auto width = FieldAt<std::int32_t>(bytes, 18);
    const auto height = FieldAt<std::int32_t>(bytes, 22);
    const std::size_t row = (std::size_t(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t at = offset + row * std::size_t(height - 1 - y) + std::size_t(x) * 3;
    if (at + 3 > bytes.size()) return {};
    return {bytes[at + 2], bytes[at + 1], bytes[at]};
}

}  // namespace test
