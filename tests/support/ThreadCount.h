#pragma once

// Threads of this process, for tests that check nothing outlives its owner.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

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

  private:
    std::set<long> before_;
};

}  // namespace test
