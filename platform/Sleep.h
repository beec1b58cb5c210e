/*
 * Blocks the calling thread for at least the given number of milliseconds.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace platform {

inline void Sleep(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
