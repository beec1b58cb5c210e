#pragma once

// Waits for a condition another thread brings about: true once `done`
// holds, false when it still does not after `limit`. The limit only ends a
// test that would otherwise hang; no test measures time with it.

#include <chrono>
#include <functional>
#include <thread>

namespace test {

inline bool Eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace test
