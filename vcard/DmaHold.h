#pragma once

// Test interface: holds a card's DMA transfer once its bytes are in host
// memory, before the request that started it returns, so that a test sees
// what a reader of the buffer meets while the driver has moved a block but
// not yet counted or announced it. The held transfer keeps the stand-in's
// locks, so the hold is armed, asked about and let go without them. A
// transfer that finds no hold armed takes no lock.

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vcard {

class DmaHold {
  public:
    // The card's next transfer that completes waits until Release.
    void Arm() {
        std::lock_guard lock(mutex_);
        armed_.store(true);
    }
    // Lets a waiting transfer go on; the next one no longer waits.
    void Release() {
        std::lock_guard lock(mutex_);
        armed_.store(false);
        changed_.notify_all();
    }
    // Whether a transfer waits now.
    bool Holding() {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    // After each transfer that completed: waits while armed.
    void AfterTransfer() {
        if (!armed_.load()) return;
        std::unique_lock lock(mutex_);
        if (!armed_.load()) return;
        holding_ = true;
        changed_.wait(lock, [this] { return !armed_.load(); });
        holding_ = false;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> armed_{false};  // changed under the lock
    bool holding_ = false;
};

}  // namespace vcard
