#pragma once

// Threads of this process now, for tests that check nothing outlives its owner.

#include <cstddef>
#include <filesystem>

namespace test {

inline std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

}  // namespace test
