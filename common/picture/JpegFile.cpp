#include "common/picture/JpegFile.h"

// clang-format off
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <memory>

namespace common {
namespace {

// libjpeg's default error handler ends the process; this one jumps back.
struct Compression {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed;
    char message[JMSG_LENGTH_MAX] = {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

[[noreturn]] void JumpOnError(j_common_ptr info) {
    auto* compression = reinterpret_cast<Compression*>(info->client_data);
    (*info->err->format_message)(info, compression->message);
    std::longjmp(compression->failed, 1);
}

// No C++ object with a destructor may live in this frame: it is left by
// longjmp on failure.
bool Compress(const RgbImage& image, Compression& c) {
    c.info.err = jpeg_std_error(&c.errors);
    c.errors.error_exit = JumpOnError;
    c.info.client_data = &c;
    if (setjmp(c.failed)) {
        jpeg_destroy_compress(&c.info);
        return false;
    }
    jpeg_create_compress(&c.info);
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    c.info.image_width = static_cast<JDIMENSION>(image.width);
    c.info.image_height = static_cast<JDIMENSION>(image.height);
    c.info.input_components = 3;
    c.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, kJpegQuality, TRUE);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(image.Pixel(0, int(c.info.next_scanline)));
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    jpeg_destroy_compress(&c.info);
    return true;
}

}  // namespace

bool EncodeJpeg(const RgbImage& image, std::vector<std::uint8_t>& file, std::string& error) {
    if (image.width <= 0 || image.height <= 0) {
        error = "a picture of no pixels";
        return false;
    }
    auto c = std::make_unique<Compression>();
    const bool done = Compress(image, *c);
    if (done) {
        file.assign(c->buffer, c->buffer + c->size);
    } else {
        error = c->message;
    }
    std::free(c->buffer);
    return done;
}

}  // namespace common
