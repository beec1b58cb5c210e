#pragma once

#include <unistd.h>

#include <string>

namespace platform::test {

// Named objects are visible machine-wide: tests that run in parallel must
// not meet each other's objects.
inline std::string UniqueName(const std::string& base) {
    return "OrvaneTest " + base + " " + std::to_string(getpid());
}

}  // namespace platform::test
