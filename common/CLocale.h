#pragma once

#include <locale.h>

namespace common {

// The "C" locale as an object, for the C library's *_l functions: number
// text never depends on the process locale.
locale_t CLocale();

}  // namespace common
