#pragma once

// The picture file of a window capture: its name and its writing.

#include <string>

#include "common/picture/RgbImage.h"

namespace common {

// The given name with its own extension replaced by ".jpg" (JPEG) or ".bmp":
// "dump7.bmp" becomes "dump7.jpg", a name without one gets it appended, and
// dots in folders ("C:\data.v2\dump7") or at the start of the name
// (".hidden") are no extension.
std::string CaptureFileName(const std::string& name, bool jpeg);

// Writes the picture under CaptureFileName (a system path, resolved under the
// root), replacing a file of that name whole or leaving it as it was. False,
// with the reason in `error`, when it could not be written.
bool WriteCaptureFile(const std::string& name, bool jpeg, const RgbImage& image,
                      std::string* error = nullptr);

}  // namespace common
