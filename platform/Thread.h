#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Handles.h"

namespace platform {

class Event;

// Windows thread priorities, mapped to the nearest Linux nice values.
enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest, TimeCritical };

// A worker thread: its body runs once and is expected to return soon after
// StopRequested() turns true. Waiting on it (handle or Wait) ends when the
// body has returned. Destroying it asks it to stop and joins it, so a thread
// never outlives its object; a thread that was never let run does not run.
class ORVANE_PLATFORM_API Thread final : public KernelObject {
public:
    using Body = std::function<void(Thread& self)>;

    // startSuspended: the body waits for Resume().
    static std::shared_ptr<Thread> Create(Body body, bool startSuspended = false);

    ~Thread() override;

    void Resume();  // lets a suspended thread run; no effect afterwards
    void RequestStop() { stopRequested_.store(true, std::memory_order_release); }
    bool StopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
    bool Finished() const;

    // Applied at once (the system thread exists from creation, suspended or
    // not). False when the system refused (raising priority needs
    // privilege); PriorityErrorText says why.
    bool SetPriority(ThreadPriority priority);
    ThreadPriority Priority() const { return priority_.load(); }
    std::string PriorityErrorText() const;

    // For the threads of the frame data path (interrupt wait, data ready):
    // the highest priority the process may take. Real-time (first-in
    // first-out, kRealTimePriority) where permitted; else the strongest nice
    // value it may take, and the first such refusal in the process is
    // written to the platform log. True when real-time.
    bool RaiseToHighestAllowed();
    static constexpr int kRealTimePriority = 10;

    // Waits until the body has returned; a suspended thread times out.
    WaitResult Wait(std::uint32_t timeoutMs) override;
    void Join();  // a thread never let run is cancelled, not run
    ObjectKind Kind() const override { return ObjectKind::Thread; }

private:
    explicit Thread(Body body);
    void Run();
    bool ApplyPriority(ThreadPriority priority);

    Body body_;
    std::shared_ptr<Event> startGate_;      // set by Resume, or by destruction to cancel
    std::shared_ptr<Event> finishedEvent_;  // set when the body has returned
    std::thread thread_;
    std::mutex joinLock_;
    mutable std::mutex priorityLock_;  // guards applying a priority and its error text
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> resumed_{false};
    int threadId_ = 0;  // the system thread id, known before Create returns
    std::atomic<ThreadPriority> priority_{ThreadPriority::Normal};
    std::string priorityError_;
};

// Nice value that stands for a Windows priority.
ORVANE_PLATFORM_API int NiceValueFor(ThreadPriority priority);

// The calling thread's number: 0, 1, 2, ... in the order threads first ask,
// the same for the thread's whole life. For spreading per-thread state over
// a few slots; it lives here, in a library loaded with the process, because
// a module loaded and unloaded at run time must not keep thread-local state
// in threads that outlive it.
ORVANE_PLATFORM_API std::uint32_t ThreadOrdinal();

}  // namespace platform
