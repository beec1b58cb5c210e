// Linked into every test executable: gives this process's named objects a
// prefix of their own, so test processes running side by side never share an
// object that their libraries name alike. Child processes inherit the prefix
// and so share them with the test that started them.
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/SharedSegment.h"

namespace {

const bool kIsolated = [] {
    // ORVANE_TEST_OBJECT_PREFIX names the build tree (tests/CMakeLists.txt).
    const std::string prefix = ORVANE_TEST_OBJECT_PREFIX + std::to_string(::getpid()) + ".";
    return ::setenv(platform::kObjectPrefixVariable, prefix.c_str(), 0) == 0;
}();

}  // namespace
