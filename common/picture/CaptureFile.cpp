/*
 * Names a capture picture, encodes it as JPEG or bitmap and puts it on disk. The encoding is
 * finished in memory before the writer is created, so a refused JPEG leaves a file of that name
 * alone.
 */
#include "common/picture/CaptureFile.h"

#include <cstdint>
#include <vector>

#include "common/AtomicFile.h"
#include "common/picture/BitmapFile.h"
#include "common/picture/JpegFile.h"
#include "platform/Paths.h"

namespace common {

std::string CaptureFileName(const std::string& name, bool jpeg) {
    const std::size_t separator = name.find_last_of("\\/:");
    const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t dot = name.rfind('.');
    // The dot must lie beyond the first character of the name: in "a.b\c" it is at 1 while the
    // name starts at 4, so the new extension is appended.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return (hasExtension ? name.substr(0, dot) : name) + (jpeg ? ".jpg" : ".bmp");
}

bool WriteCaptureFile(const std::string& name, bool jpeg, const RgbImage& image,
                      std::string* error) {
    const std::string path = platform::ResolveExistingPath(CaptureFileName(name, jpeg));
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (jpeg) {
        if (!EncodeJpeg(image, bytes, reason)) {
            if (error) *error = "JPEG of " + path + " refused: " + reason;
            return false;
        }
    } else {
        bytes = EncodeBitmap(image);
    }
    AtomicFileWriter writer(path);
    writer.Write(bytes.data(), bytes.size());
    if (!writer.Commit()) {
        if (error) *error = "could not write " + path;
        return false;
    }
    return true;
}

}  // namespace common
