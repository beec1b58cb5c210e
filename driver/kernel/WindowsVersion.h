#pragma once

// The Windows version facts the library's decisions rest on. The library
// runs on a current Linux system, which it takes for the NT family at
// version 10.0 (as IsVistaOrLater already answers): the NT loader, the
// "anything else" operating-system kind.

#include <cstdint>

namespace driver {

inline constexpr std::uint32_t kPlatformWin32Windows = 1;  // Windows 95, 98, Me
inline constexpr std::uint32_t kPlatformWin32Nt = 2;

struct WindowsVersion {
    std::uint32_t platformId = kPlatformWin32Nt;
    std::uint32_t major = 10;
    std::uint32_t minor = 0;
};

inline WindowsVersion CurrentWindowsVersion() { return {}; }

// 2 for NT up to major version 4, 3 for 5, 4 for 6, 1 for anything else.
int OsKindOf(const WindowsVersion& version);

}  // namespace driver
