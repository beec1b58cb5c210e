#pragma once

// A card call the test holds: while the gate is held, a call that passes it
// waits until the test lets it go (at most 30 s, so that a build that waits
// for the call on the window thread fails instead of hanging). It keeps
// whether a call has waited and on which thread.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace screens::test {

class CallGate {
  public:
    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        released_.notify_all();
    }
    void Pass() {
        std::unique_lock lock(mutex_);
        if (!holding_) return;
        ++waiting_;
        entered_ = true;
        heldOn_ = std::this_thread::get_id();
        released_.wait_for(lock, std::chrono::seconds(30), [this] { return !holding_; });
        --waiting_;
    }
    // A call waits here now.
    bool Held() {
        std::lock_guard lock(mutex_);
        return waiting_ != 0;
    }
    // A call has waited here.
    bool Entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    std::thread::id HeldOn() {
        std::lock_guard lock(mutex_);
        return heldOn_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool holding_ = false;
    int waiting_ = 0;
    bool entered_ = false;
    std::thread::id heldOn_;
};

}  // namespace screens::test
