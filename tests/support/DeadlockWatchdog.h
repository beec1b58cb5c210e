#pragma once

// Ends the test program with a message when a step does not return in time.
// A thread that deadlocked itself cannot be failed any other way: the test
// would hang until the test runner's own time-out, with nothing said.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace test {

class DeadlockWatchdog {
  public:
    DeadlockWatchdog(std::string step, std::chrono::seconds limit)
        : step_(std::move(step)), thread_([this, limit] { Watch(limit); }) {}
    ~DeadlockWatchdog() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    DeadlockWatchdog(const DeadlockWatchdog&) = delete;
    DeadlockWatchdog& operator=(const DeadlockWatchdog&) = delete;

  private:
    void Watch(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> hold(lock_);
        if (changed_.wait_for(hold, limit, [this] { return done_; })) return;
        std::fprintf(stderr, "DEADLOCK: %s did not return within %lld s\n", step_.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::abort();
    }

    std::string step_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

}  // namespace test
