#include "platform/Thread.h"

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Event.h"
#include "platform/UiHooks.h"

namespace platform {

namespace {

// Blocks the two termination signals in the calling thread while it lives.
class TerminationSignalsBlocked {
  public:
    TerminationSignalsBlocked() {
        sigset_t termination;
        sigemptyset(&termination);
        sigaddset(&termination, SIGTERM);
        sigaddset(&termination, SIGINT);
        pthread_sigmask(SIG_BLOCK, &termination, &previous_);
    }
    ~TerminationSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
    TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

  private:
    sigset_t previous_{};
};

}  // namespace

int NiceValueFor(ThreadPriority priority) {
    switch (priority) {
        case ThreadPriority::Idle: return 19;
        case ThreadPriority::Lowest: return 10;
        case ThreadPriority::BelowNormal: return 5;
        case ThreadPriority::Normal: return 0;
        case ThreadPriority::AboveNormal: return -5;
        case ThreadPriority::Highest: return -10;
        case ThreadPriority::TimeCritical: return -15;
    }
    return 0;
}

Thread::Thread(Body body)
    : body_(std::move(body)),
      startGate_(Event::Create(true, false)),
      finishedEvent_(Event::Create(true, false)) {}

std::shared_ptr<Thread> Thread::Create(Body body, bool startSuspended) {
    auto thread = std::shared_ptr<Thread>(new Thread(std::move(body)));
    if (!thread->startGate_ || !thread->finishedEvent_) return nullptr;
    auto idKnown = Event::Create(true, false);
    if (!idKnown) return nullptr;
    // SIGTERM and SIGINT are the main thread's: a thread made here starts
    // with them blocked, so one sent to the process stays pending, seen from
    // here (`sigpending`), until the main thread takes it.
    const TerminationSignalsBlocked blocked;
    thread->thread_ = std::thread([raw = thread.get(), idKnown] {
        {
            std::lock_guard lock(raw->priorityLock_);
            raw->threadId_ = static_cast<int>(syscall(SYS_gettid));
        }
        idKnown->Set();
        raw->Run();
    });
    idKnown->Wait(kInfinite);
    if (!startSuspended) thread->Resume();
    return thread;
}

Thread::~Thread() {
    RequestStop();
    startGate_->Set();  // a thread never resumed wakes, sees the stop and skips its body
    std::lock_guard lock(joinLock_);
    if (!thread_.joinable()) return;
    // The last owner may be the thread itself (it closed its own handle).
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void Thread::Resume() {
    resumed_.store(true, std::memory_order_release);
    startGate_->Set();
}

void Thread::Run() {
    // The body may drop the last reference to this object (and so destroy it)
    // before it returns: what runs after it lives on this stack.
    Body body = std::move(body_);
    std::shared_ptr<Event> finished = finishedEvent_;
    startGate_->Wait(kInfinite);
    if (resumed_.load(std::memory_order_acquire)) body(*this);
    finished->Set();
}

bool Thread::ApplyPriority(ThreadPriority priority) {
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), NiceValueFor(priority)) == 0) {
        priorityError_.clear();
        return true;
    }
    priorityError_ = std::string("thread priority refused: ") + std::strerror(errno);
    return false;
}

bool Thread::SetPriority(ThreadPriority priority) {
    std::lock_guard lock(priorityLock_);
    if (!ApplyPriority(priority)) return false;
    priority_.store(priority);
    return true;
}

bool Thread::RaiseToHighestAllowed() {
    static std::atomic<bool> refusalLogged{false};
    std::lock_guard lock(priorityLock_);
    const sched_param realTime{.sched_priority = kRealTimePriority};
    if (sched_setscheduler(threadId_, SCHED_FIFO, &realTime) == 0) {
        priorityError_.clear();
        priority_.store(ThreadPriority::TimeCritical);
        return true;
    }
    const std::string refusal = std::string("real-time priority refused: ") + std::strerror(errno);
    // The strongest nice value allowed: the process's limit decides, so try from the top.
    int nice = NiceValueFor(ThreadPriority::TimeCritical);
    while (nice < 0 && setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), nice) != 0) ++nice;
    if (nice == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), 0);
    priorityError_ = refusal;
    if (!refusalLogged.exchange(true))
        WritePlatformLog(refusal + "; data path threads run at nice " + std::to_string(nice));
    return false;
}

std::string Thread::PriorityErrorText() const {
    std::lock_guard lock(priorityLock_);
    return priorityError_;
}

bool Thread::Finished() const { return finishedEvent_->Wait(0) == WaitResult::Signalled; }

WaitResult Thread::Wait(std::uint32_t timeoutMs) { return finishedEvent_->Wait(timeoutMs); }

void Thread::Join() {
    if (!resumed_.load(std::memory_order_acquire)) {
        RequestStop();  // joining a thread never let run cancels it
        startGate_->Set();
    }
    std::lock_guard lock(joinLock_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::uint32_t ThreadOrdinal() {
    static std::atomic<std::uint32_t> next{0};
    thread_local const std::uint32_t ordinal = next.fetch_add(1, std::memory_order_relaxed);
    return ordinal;
}

}  // namespace platform
