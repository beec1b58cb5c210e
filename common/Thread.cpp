#include "common/Thread.h"

namespace common {

platform::ThreadPriority PlatformThreadPriority(std::int32_t windowsPriority) {
    using platform::ThreadPriority;
    switch (windowsPriority) {
        case kThreadPriorityIdle:
            return ThreadPriority::Idle;
        case kThreadPriorityLowest:
            return ThreadPriority::Lowest;
        case kThreadPriorityBelowNormal:
            return ThreadPriority::BelowNormal;
        case kThreadPriorityAboveNormal:
            return ThreadPriority::AboveNormal;
        case kThreadPriorityHighest:
            return ThreadPriority::Highest;
        case kThreadPriorityTimeCritical:
            return ThreadPriority::TimeCritical;
        default:
            return ThreadPriority::Normal;
    }
}

Thread::~Thread() { StopAndJoin(); }

void Thread::Start() {
    if (created_) return;
    created_ = true;
    // Cleared before the thread exists, so Run never sees a stale request.
    stop_.store(false, std::memory_order_release);
    // Created suspended so that the priority holds from Run's first line.
    // Held here too: once resumed, Run may destroy this object.
    const auto thread = platform::Thread::Create([this](platform::Thread&) { Run(); }, true);
    if (!thread) return;
    thread_ = thread;
    // A refused priority (raising needs privilege) leaves the thread at normal.
    if (dataPath_) {
        thread->RaiseToHighestAllowed();
    } else {
        thread->SetPriority(PlatformThreadPriority(priority_));
    }
    handle_ = platform::AddHandle(thread);
    if (handle_ == platform::kInvalidHandle) handle_ = 0;
    resumed_ = true;
    thread->Resume();
}

void Thread::StopAndJoin() {
    RequestStop();
    if (handle_ != 0) platform::CloseHandle(handle_);
    handle_ = 0;
    if (!thread_) return;
    // Keep our reference until joined: someone waiting on the handle may hold
    // another one, so dropping ours would not wait.
    std::shared_ptr<platform::Thread> thread = std::move(thread_);
    thread->RequestStop();
    thread->Join();  // returns at once when called from the thread itself
}

}  // namespace common
