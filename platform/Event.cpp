#include "platform/Event.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <new>

#include "platform/Futex.h"
#include "platform/RobustMutex.h"
#include "platform/SegmentHolds.h"
#include "platform/SharedSegment.h"

namespace platform {

// One thread blocked in an auto-reset wait. It holds `alive`, a robust lock,
// for as long as it waits: a setter that finds the lock's owner dead knows the
// waiter's process was killed and counts it no more.
struct EventWaiter {
    pthread_mutex_t alive;
    std::uint32_t inUse;
    std::uint32_t reserved;
};

// The state of one event, in a shared segment or in private memory. Every
// field but `sequence` changes under `guard`; waiters sleep on `sequence`, so
// a process that dies while waiting leaves nothing that blocks a setter.
struct EventState {
    static constexpr std::uint32_t kMagic = segment::kEventMagic;
    static constexpr std::uint32_t kVersion = 2;
    // Threads of every process that may block in one auto-reset wait at once.
    static constexpr std::size_t kMaxWaiters = 64;

    std::uint32_t magic;
    std::uint32_t version;
    pthread_mutex_t guard;
    std::uint32_t manualReset;
    std::uint32_t signalled;
    std::uint32_t waiting;  // auto-reset: entries of `waiters` in use
    std::uint32_t granted;  // auto-reset: sets handed to blocked threads, not yet taken
    std::atomic<std::uint32_t> sequence;  // moves on every set that wakes someone
    std::uint32_t reserved;
    EventWaiter waiters[kMaxWaiters];
};

// Every process that opens the event maps these bytes: the layout is fixed.
static_assert(sizeof(pthread_mutex_t) == 40);
static_assert(offsetof(EventWaiter, alive) == 0 && offsetof(EventWaiter, inUse) == 40);
static_assert(sizeof(EventWaiter) == 48);
static_assert(offsetof(EventState, magic) == 0 && offsetof(EventState, version) == 4);
static_assert(offsetof(EventState, guard) == 8 && offsetof(EventState, manualReset) == 48);
static_assert(offsetof(EventState, signalled) == 52 && offsetof(EventState, waiting) == 56);
static_assert(offsetof(EventState, granted) == 60 && offsetof(EventState, sequence) == 64);
static_assert(offsetof(EventState, waiters) == 72);
static_assert(sizeof(EventState) == 72 + EventState::kMaxWaiters * sizeof(EventWaiter));

namespace {

bool InitState(EventState& state, bool manualReset, bool initiallySet, bool processShared) {
    state.magic = EventState::kMagic;
    state.version = EventState::kVersion;
    state.manualReset = manualReset;
    state.signalled = initiallySet;
    state.waiting = 0;
    state.granted = 0;
    state.sequence.store(0, std::memory_order_relaxed);
    const RobustMutexOptions options{.processShared = processShared, .recursive = false};
    bool ok = InitRobustMutex(state.guard, options);
    for (EventWaiter& waiter : state.waiters) {
        waiter.inUse = 0;
        ok = ok && InitRobustMutex(waiter.alive, options);
    }
    return ok;
}

bool IsEventState(const std::shared_ptr<SharedSegment>& segment) {
    return segment && segment->Size() >= sizeof(EventState) &&
           static_cast<const EventState*>(segment->Data())->magic == EventState::kMagic &&
           static_cast<const EventState*>(segment->Data())->version == EventState::kVersion;
}

// Frees the entries of waiters whose process died while they waited; a set
// already handed to one of them is used up, as it would be on Windows.
void ForgetDeadWaiters(EventState& s) {
    for (EventWaiter& waiter : s.waiters) {
        if (!waiter.inUse) continue;
        const int tried = pthread_mutex_trylock(&waiter.alive);
        if (tried == EBUSY) continue;  // its thread still waits
        if (tried == EOWNERDEAD) pthread_mutex_consistent(&waiter.alive);
        if (tried == 0 || tried == EOWNERDEAD) pthread_mutex_unlock(&waiter.alive);
        waiter.inUse = 0;
        --s.waiting;
    }
    if (s.granted > s.waiting) s.granted = s.waiting;
}

// Whether a live thread waits that no set has been handed to yet.
bool BlockedWaiterWithoutASet(EventState& s) {
    if (s.waiting <= s.granted) return false;
    ForgetDeadWaiters(s);
    return s.waiting > s.granted;
}

EventWaiter* FreeEntry(EventState& s) {
    for (EventWaiter& waiter : s.waiters) {
        if (!waiter.inUse) return &waiter;
    }
    return nullptr;
}

// Enters the calling thread as a blocked waiter; null when the table is full.
EventWaiter* EnterWaiter(EventState& s) {
    EventWaiter* waiter = FreeEntry(s);
    if (waiter == nullptr) {
        ForgetDeadWaiters(s);
        waiter = FreeEntry(s);
        if (waiter == nullptr) return nullptr;
    }
    // Free entries are unlocked: this succeeds at once.
    int locked = pthread_mutex_trylock(&waiter->alive);
    if (locked == EOWNERDEAD) locked = pthread_mutex_consistent(&waiter->alive);
    if (locked != 0) return nullptr;
    waiter->inUse = 1;
    ++s.waiting;
    return waiter;
}

void LeaveWaiter(EventState& s, EventWaiter& waiter) {
    waiter.inUse = 0;
    --s.waiting;
    pthread_mutex_unlock(&waiter.alive);
}

void DestroyState(EventState& state) {
    pthread_mutex_destroy(&state.guard);
    for (EventWaiter& waiter : state.waiters) pthread_mutex_destroy(&waiter.alive);
}

}  // namespace

Event::Event(std::shared_ptr<SharedSegment> segment, std::unique_ptr<EventState> local)
    : segment_(std::move(segment)),
      local_(std::move(local)),
      state_(segment_ ? static_cast<EventState*>(segment_->Data()) : local_.get()),
      processShared_(segment_ != nullptr) {}

Event::~Event() {
    if (local_) DestroyState(*local_);
}

std::shared_ptr<Event> Event::Create(bool manualReset, bool initiallySet) {
    auto state = std::make_unique<EventState>();
    if (!InitState(*state, manualReset, initiallySet, false)) return nullptr;
    return std::shared_ptr<Event>(new Event(nullptr, std::move(state)));
}

Event::CreateResult Event::CreateNamed(const std::string& name, bool manualReset,
                                       bool initiallySet) {
    if (name.empty()) return {Create(manualReset, initiallySet), false};
    auto created = SharedSegment::CreateOrOpen(
        PosixObjectName(name, ".event"), sizeof(EventState), SegmentMakers::ThisLibrary,
        [&](void* data, std::size_t) {
            InitState(*new (data) EventState, manualReset, initiallySet, true);
        });
    if (!IsEventState(created.segment)) return {};
    return {std::shared_ptr<Event>(new Event(created.segment, nullptr)), created.alreadyExisted};
}

std::shared_ptr<Event> Event::OpenNamed(const std::string& name) {
    auto segment = SharedSegment::Open(PosixObjectName(name, ".event"), SegmentMakers::ThisLibrary);
    if (!IsEventState(segment)) return nullptr;
    return std::shared_ptr<Event>(new Event(segment, nullptr));
}

void Event::Set() {
    EventState& s = *state_;
    int wake = 0;
    {
        RobustGuard guard(s.guard);
        if (s.manualReset) {
            s.signalled = 1;
            wake = futex::kWakeAll;
        } else if (BlockedWaiterWithoutASet(s)) {
            ++s.granted;  // hand this set to one blocked waiter
            wake = 1;
        } else {
            s.signalled = 1;
        }
        if (wake) s.sequence.fetch_add(1, std::memory_order_release);
    }
    if (wake) futex::Wake(s.sequence, wake, processShared_);
}

void Event::Reset() {
    RobustGuard guard(state_->guard);
    state_->signalled = 0;
}

WaitResult Event::Wait(std::uint32_t timeoutMs) {
    EventState& s = *state_;
    const Deadline deadline(timeoutMs);
    RobustGuard guard(s.guard);
    if (s.manualReset) {
        // A set while we sleep counts even if a reset follows before we look.
        const std::uint32_t seen = s.sequence.load(std::memory_order_acquire);
        while (!s.signalled && s.sequence.load(std::memory_order_acquire) == seen) {
            if (deadline.Passed()) return WaitResult::Timeout;
            guard.Unlock();
            futex::WaitWhileEqual(s.sequence, seen, deadline, processShared_);
            guard.Lock();
        }
        return WaitResult::Signalled;
    }
    if (s.signalled) {
        s.signalled = 0;
        return WaitResult::Signalled;
    }
    if (deadline.Passed()) return WaitResult::Timeout;  // a poll never blocks
    EventWaiter* const waiter = EnterWaiter(s);
    if (waiter == nullptr) return WaitResult::Failed;
    for (;;) {
        if (s.granted > 0) {
            --s.granted;
            LeaveWaiter(s, *waiter);
            return WaitResult::Signalled;
        }
        if (deadline.Passed()) {
            LeaveWaiter(s, *waiter);
            return WaitResult::Timeout;
        }
        const std::uint32_t seen = s.sequence.load(std::memory_order_acquire);
        guard.Unlock();
        futex::WaitWhileEqual(s.sequence, seen, deadline, processShared_);
        guard.Lock();
    }
}

Handle CreateEventHandle(bool manualReset, bool initiallySet, const std::string& name,
                         bool* alreadyExisted) {
    auto created = Event::CreateNamed(name, manualReset, initiallySet);
    if (alreadyExisted) *alreadyExisted = created.alreadyExisted;
    return created.event ? AddHandle(created.event) : kInvalidHandle;
}

Handle OpenEventHandle(const std::string& name) {
    auto event = Event::OpenNamed(name);
    return event ? AddHandle(event) : kInvalidHandle;
}

bool SetEvent(Handle handle) {
    auto event = ResolveHandleAs<Event>(handle);
    if (!event) return false;
    event->Set();
    return true;
}

bool ResetEvent(Handle handle) {
    auto event = ResolveHandleAs<Event>(handle);
    if (!event) return false;
    event->Reset();
    return true;
}

}  // namespace platform
