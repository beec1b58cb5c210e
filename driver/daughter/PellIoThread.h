#pragma once

// The Pell bit synchronizer's I/O thread: once enabled it wakes every
// 100 ms; every third pass it reads the quality word (and the FSP status
// while FSP is on), every fifth pass, when a getter asked for status, it runs
// one step of the status rotation. Each poll holds the card's "PellIO_"
// mutex, waited for at most 100 ms.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "common/Thread.h"

namespace driver {

class pellbitsyncclass;

inline constexpr std::uint32_t kPellPassMs = 100;
inline constexpr std::uint32_t kPellIdleMs = 10;
inline constexpr std::uint32_t kPellIoWaitMs = 100;
inline constexpr std::uint32_t kPellQualityPasses = 3;
inline constexpr std::uint32_t kPellStatusPasses = 5;
// The priority the thread runs at: below the frame paths, above idle work.
inline constexpr std::int32_t kPellIoPriority = common::kThreadPriorityBelowNormal;

class pellextfuncthread final : public common::Thread {
  public:
    // `owner` outlives the thread (it stops and joins it first thing when it goes).
    pellextfuncthread(pellbitsyncclass& owner, int stream, int channel);
    ~pellextfuncthread() override;

    void Enable() { enabled_.store(true, std::memory_order_release); }
    void WantStatus() {
        statusWanted_.store(true, std::memory_order_release);
        Enable();
    }
    bool Enabled() const { return enabled_.load(std::memory_order_acquire); }
    bool StatusWanted() const { return statusWanted_.load(std::memory_order_acquire); }
    bool Heartbeat() const { return heartbeat_.load(std::memory_order_relaxed); }
    std::uint32_t Passes() const { return passes_.load(std::memory_order_relaxed); }
    std::uint32_t FailedWaits() const { return failedWaits_.load(std::memory_order_relaxed); }
    int Stream() const { return stream_; }
    int ChannelNumber() const { return channel_; }

    // Sets the stop flag and wakes the thread from its pause.
    void Stop();

    // The work of pass `pass` (counted from 1) after its pause.
    void Pass(std::uint32_t pass);

  protected:
    void Run() override;

  private:
    // Sleeps `ms` or until stopped; false when stopping or detaching.
    bool Pause(std::uint32_t ms);
    bool TakeIoMutex();
    void CountFailedWait();

    pellbitsyncclass& owner_;
    int stream_;
    int channel_;
    std::atomic<bool> enabled_{false};
    std::atomic<bool> statusWanted_{false};
    std::atomic<bool> heartbeat_{false};
    std::atomic<std::uint32_t> passes_{0};
    std::atomic<std::uint32_t> failedWaits_{0};
    std::mutex wakeLock_;
    std::condition_variable wake_;
};

}  // namespace driver
