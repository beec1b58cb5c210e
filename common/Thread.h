#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/Handles.h"
#include "platform/Thread.h"

namespace common {

// Windows thread priority values, as the derived classes set them.
inline constexpr std::int32_t kThreadPriorityIdle = -15;
inline constexpr std::int32_t kThreadPriorityLowest = -2;
inline constexpr std::int32_t kThreadPriorityBelowNormal = -1;
inline constexpr std::int32_t kThreadPriorityNormal = 0;
inline constexpr std::int32_t kThreadPriorityAboveNormal = 1;
inline constexpr std::int32_t kThreadPriorityHighest = 2;
inline constexpr std::int32_t kThreadPriorityTimeCritical = 15;

// The platform priority for a Windows value; values Windows does not know run
// at normal priority.
platform::ThreadPriority PlatformThreadPriority(std::int32_t windowsPriority);

// Worker-thread base of the driver and bit-sync libraries: a derived class
// supplies Run, sets priority, and calls Start; Run executes once on its own
// thread. Stopping is cooperative: the owner sets the stop flag (and wakes the
// thread if it waits on something), Run polls StopRequested and returns.
//
// The thread never outlives the object: every derived class calls
// StopAndJoin first thing in its destructor (after waking the thread if it
// may be blocked). The base destructor joins as well, but by then the derived
// part is gone, so a Run still going at that point would run on a destroyed
// object.
class Thread {
  public:
    Thread() = default;
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Creates the thread on the first call, with the priority already applied
    // when Run begins, and clears the stop flag first. Later calls do nothing;
    // a failed creation is not retried.
    void Start();

    void RequestStop() { stop_.store(true, std::memory_order_release); }
    bool StopRequested() const { return stop_.load(std::memory_order_acquire); }

    bool Created() const { return created_; }
    bool Resumed() const { return resumed_; }
    std::int32_t Priority() const { return priority_; }
    // The thread's handle in the process-wide table; 0 before Start, after a
    // failed creation and once the object has ended its thread.
    platform::Handle ThreadHandle() const { return handle_; }

  protected:
    virtual void Run() = 0;

    // Taken at creation; set it before Start.
    void SetPriority(std::int32_t windowsPriority) { priority_ = windowsPriority; }
    // A thread of the frame data path: at creation it takes the highest
    // priority the process may (platform::Thread::RaiseToHighestAllowed)
    // instead of its Windows priority.
    void SetDataPathPriority() { dataPath_ = true; }

    // Sets the stop flag, closes the handle and waits until Run has returned.
    // Called from Run itself (the body destroying its own object) it does not
    // wait. Safe to call more than once.
    void StopAndJoin();

  private:
    std::atomic<bool> stop_{false};
    bool resumed_ = false;
    bool created_ = false;
    std::int32_t priority_ = kThreadPriorityNormal;
    bool dataPath_ = false;
    platform::Handle handle_ = 0;
    std::shared_ptr<platform::Thread> thread_;
};

}  // namespace common
