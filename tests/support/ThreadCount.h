#pragma once

// Threads of this process, for tests that check nothing outlives its owner.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace test {

// The kernel's ids of this process's threads now.
inline std::set<long> ThreadIds() {
    std::set<long> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(std::stol(entry.path().filename().string()));
    return ids;
}

inline std::size_t ThreadCount() { return ThreadIds().size(); }

// The threads started since this object was made that still run. A test
// process runs many tests, and a thread another test left behind may end at
// any time: counting all threads would take its end for one of ours.
// Thread ids are not reused until the kernel's id space wraps.
class StartedThreads {
  public:
    StartedThreads() : before_(ThreadIds()) {}
    std::size_t Count() const {
        const std::set<long> now = ThreadIds();
        return static_cast<std::size_t>(std::count_if(
            now.begin(), now.end(), [this](long id) { return before_.count(id) == 0; }));
    }

    // Waits up to `limit` for them to end; true when none is left.
    bool WaitUntilEnded(std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Count() != 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

  private:
    std::set<long> before_;
};

}  // namespace test
