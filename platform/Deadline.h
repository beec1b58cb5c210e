#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

#include "platform/WaitResult.h"

namespace platform {

// A time-out in ms turned into a point on the monotonic clock, so a wait that
// wakes early and waits again never stretches the caller's time-out.
class Deadline {
public:
    explicit Deadline(std::uint32_t timeoutMs)
        : infinite_(timeoutMs == kInfinite),
          end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {}

    bool Infinite() const { return infinite_; }
    bool Passed() const { return !infinite_ && std::chrono::steady_clock::now() >= end_; }

    // What is left, for a relative system wait; zero once passed.
    timespec Remaining() const {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            end_ - std::chrono::steady_clock::now());
        const std::int64_t ns = left.count() > 0 ? left.count() : 0;
        return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    }

    // The same end on the realtime clock, for the system calls that only take that.
    timespec RealtimeEnd() const {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const timespec left = Remaining();
        timespec end{now.tv_sec + left.tv_sec, now.tv_nsec + left.tv_nsec};
        if (end.tv_nsec >= 1'000'000'000) {
            end.tv_sec += 1;
            end.tv_nsec -= 1'000'000'000;
        }
        return end;
    }

private:
    bool infinite_;
    std::chrono::steady_clock::time_point end_;
};

}  // namespace platform
