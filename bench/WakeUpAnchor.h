#pragma once

// The anchor of the data path's wake-up and loss figures: a bare thread at
// the data path's priority (raised the same way) that does nothing but wait
// 10 ms at a time on a futex nobody wakes, as a data-ready thread waits out a
// stream without data. It shows, in the same moments as the threads
// measured, what one wake-up costs on this host (CPU time per wait) and how
// long the host kept a thread that was due from running (each wait's
// lateness): a stall longer than a block's period costs a block whatever
// the data path does.

#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "FutexAnchor.h"
#include "platform/Thread.h"

namespace bench {

class WakeUpAnchor {
  public:
    static constexpr std::int64_t kWaitNs = 10'000'000;

    WakeUpAnchor() {
        thread_ = platform::Thread::Create([this](platform::Thread& self) { Run(self); }, true);
        thread_->RaiseToHighestAllowed();
        thread_->Resume();
    }
    ~WakeUpAnchor() { Stop(); }

    void Stop() {
        if (!thread_) return;
        thread_->RequestStop();
        thread_->Join();
        thread_.reset();
    }

    std::int64_t Waits() const { return waits_.load(); }
    double CpuMicrosecondsPerWait() const {
        const std::int64_t waits = waits_.load();
        return waits > 0 ? cpuNs_.load() * 1e-3 / waits : 0.0;
    }
    // Waits that ended later than `lateNs` past their 10 ms.
    std::int64_t WaitsLateBy(std::int64_t lateNs) const {
        std::int64_t count = 0;
        for (std::size_t ms = static_cast<std::size_t>(std::max<std::int64_t>(lateNs / 1'000'000, 0));
             ms < lateByMs_.size(); ++ms)
            count += lateByMs_[ms].load();
        return count;
    }
    double MaxLateMilliseconds() const { return maxLateNs_.load() * 1e-6; }
    // Blocks of `periodNs` each that fit in the stalls: what a card makes
    // while a thread as late as the anchor cannot take it.
    std::int64_t PeriodsInStalls(std::int64_t periodNs) const {
        std::int64_t periods = 0;
        for (std::size_t ms = 0; ms < lateByMs_.size(); ++ms)
            periods += lateByMs_[ms].load() * (static_cast<std::int64_t>(ms) * 1'000'000 / periodNs);
        return periods;
    }

  private:
    static std::int64_t Now(clockid_t clock) {
        timespec now{};
        ::clock_gettime(clock, &now);
        return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    }

    void Run(platform::Thread& self) {
        std::atomic<std::uint32_t> never{0};
        const timespec wait{0, kWaitNs};
        const std::int64_t cpuStart = Now(CLOCK_THREAD_CPUTIME_ID);
        while (!self.StopRequested()) {
            const std::int64_t start = Now(CLOCK_MONOTONIC);
            FutexCall(never, FUTEX_WAIT, 0, &wait, false);
            const std::int64_t late = Now(CLOCK_MONOTONIC) - start - kWaitNs;
            const auto ms = static_cast<std::size_t>(std::clamp<std::int64_t>(
                late / 1'000'000, 0, static_cast<std::int64_t>(lateByMs_.size()) - 1));
            lateByMs_[ms].fetch_add(1, std::memory_order_relaxed);
            if (late > maxLateNs_.load(std::memory_order_relaxed)) maxLateNs_.store(late);
            waits_.fetch_add(1, std::memory_order_relaxed);
            cpuNs_.store(Now(CLOCK_THREAD_CPUTIME_ID) - cpuStart, std::memory_order_relaxed);
        }
    }

    std::array<std::atomic<std::int64_t>, 1000> lateByMs_{};  // the last bucket: a second or more
    std::atomic<std::int64_t> maxLateNs_{0};
    std::atomic<std::int64_t> waits_{0};
    std::atomic<std::int64_t> cpuNs_{0};
    std::shared_ptr<platform::Thread> thread_;
};

}  // namespace bench
