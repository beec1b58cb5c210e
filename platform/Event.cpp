#include "platform/Event.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <new>

#include "platform/Futex.h"
#include "platform/RobustMutex.h"
#include "platform/SegmentHolds.h"
#include "platform/SharedSegment.h"
#include "platform/Spin.h"

namespace platform {

// One thread blocked in an auto-reset wait. It holds `alive`, a robust lock,
// for as long as it waits: a setter that finds the lock's owner dead knows the
// waiter's process was killed and counts it no more.
struct EventWaiter {
    pthread_mutex_t alive;
    std::uint32_t inUse;
    std::uint32_t reserved;
};

// The state of one event, in a shared segment or in private memory.
// `signalled`, `waiting`, `sequence` and `sleepers` are read without `guard`
// so that a set with nobody blocked and a wait that finds the event set take
// no lock and make no system call; the waiter table and `granted` change
// under `guard`. Waiters sleep on `sequence`, so a process that dies while
// waiting leaves nothing that blocks a setter.
struct EventState {
    static constexpr std::uint32_t kMagic = segment::kEventMagic;
    static constexpr std::uint32_t kVersion = 3;
    // Threads of every process that may block in one auto-reset wait at once.
    static constexpr std::size_t kMaxWaiters = 64;

    std::uint32_t magic;
    std::uint32_t version;
    pthread_mutex_t guard;
    std::uint32_t manualReset;
    std::atomic<std::uint32_t> signalled;
    std::atomic<std::uint32_t> waiting;   // auto-reset: entries of `waiters` in use
    std::uint32_t granted;                // auto-reset: sets handed to blocked threads, not yet taken
    std::atomic<std::uint32_t> sequence;  // moves on every set that wakes someone
    std::atomic<std::uint32_t> sleepers;  // manual-reset: threads asleep (or about to be) on `sequence`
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
static_assert(offsetof(EventState, sleepers) == 68 && offsetof(EventState, waiters) == 72);
static_assert(sizeof(EventState) == 72 + EventState::kMaxWaiters * sizeof(EventWaiter));

namespace {

// How long a wait may spin before it sleeps: a set that comes this soon
// costs neither side a system call. A sleep costs the waiter its sleep and
// wake-up and the setter a wake system call, a futex round trip in all
// (15-24 us on this kind of host): a shorter spin leaves a waiter whose sets
// come a little further apart (a consumer of a stream of small blocks)
// asleep at every set, and the setter, the data path, paying each wake-up.
// None with a single processor, where the setter cannot run while we spin.
std::atomic<std::uint32_t> gSpinNanoseconds{sysconf(_SC_NPROCESSORS_ONLN) > 1 ? 20'000u : 0u};

bool InitState(EventState& state, bool manualReset, bool initiallySet, bool processShared) {
    state.magic = EventState::kMagic;
    state.version = EventState::kVersion;
    state.manualReset = manualReset;
    state.signalled.store(initiallySet, std::memory_order_relaxed);
    state.waiting.store(0, std::memory_order_relaxed);
    state.granted = 0;
    state.sequence.store(0, std::memory_order_relaxed);
    state.sleepers.store(0, std::memory_order_relaxed);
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

// An auto-reset event's set, taken by exactly one waiter.
bool TakeSet(EventState& s) {
    std::uint32_t set = 1;
    return s.signalled.load(std::memory_order_relaxed) != 0 &&
           s.signalled.compare_exchange_strong(set, 0, std::memory_order_acquire);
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
        s.waiting.fetch_sub(1);
    }
    s.granted = std::min(s.granted, s.waiting.load(std::memory_order_relaxed));
}

// Whether a live thread waits that no set has been handed to yet.
bool BlockedWaiterWithoutASet(EventState& s) {
    if (s.waiting.load(std::memory_order_relaxed) <= s.granted) return false;
    ForgetDeadWaiters(s);
    return s.waiting.load(std::memory_order_relaxed) > s.granted;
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
    // Before the waiter looks at `signalled` again: a setter that then finds
    // no waiter has stored its set where this waiter looks (Set).
    s.waiting.fetch_add(1);
    return waiter;
}

void LeaveWaiter(EventState& s, EventWaiter& waiter) {
    waiter.inUse = 0;
    s.waiting.fetch_sub(1);
    pthread_mutex_unlock(&waiter.alive);
}

void DestroyState(EventState& state) {
    pthread_mutex_destroy(&state.guard);
    for (EventWaiter& waiter : state.waiters) pthread_mutex_destroy(&waiter.alive);
}

// Hands a set to one blocked waiter, or leaves the event set when none
// without a set is left. `stored`: this set already stands in `signalled`,
// where a waiter that entered meanwhile may have taken it.
void SetWithWaiters(EventState& s, bool stored, bool processShared) {
    {
        RobustGuard guard(s.guard);
        if (!BlockedWaiterWithoutASet(s)) {
            if (!stored) s.signalled.store(1);
            return;
        }
        // Taken by a waiter or a spinner already: it was used up there.
        if (stored && s.signalled.exchange(0) == 0) return;
        ++s.granted;
        s.sequence.fetch_add(1, std::memory_order_release);
    }
    futex::Wake(s.sequence, 1, processShared);
}

}  // namespace

// The spin adapts per event: a set that comes within it restores the whole
// limit, and it halves while sets do not come within it. (Were it only to
// double on success, a spin that had shrunk below half the sets' spacing
// would fail more often than not and could only shrink: a waiter whose sets
// come a little apart would then sleep at every set for good.) A setter that
// shares our processor cannot run while we spin, so there every spin fails:
// once the spin is down to nothing, only every kProbeEvery-th wait tries a
// short one (a sixteenth of the limit) to find out whether spinning pays
// again.
template <class Done>
bool Event::Spin(const Deadline& deadline, Done&& done) {
    constexpr std::uint32_t kProbeEvery = 16;
    const std::uint32_t limit = gSpinNanoseconds.load(std::memory_order_relaxed);
    const std::uint32_t probe = limit / 16;
    std::uint32_t budget = std::min(spinNanoseconds_.load(std::memory_order_relaxed), limit);
    if (budget < probe) {
        if (waitsSinceProbe_.fetch_add(1, std::memory_order_relaxed) % kProbeEvery != 0)
            return false;
        budget = probe;
    }
    if (!deadline.Infinite()) {
        const timespec left = deadline.Remaining();
        if (left.tv_sec == 0) budget = std::min(budget, static_cast<std::uint32_t>(left.tv_nsec));
    }
    if (budget == 0) return false;
    const bool got = SpinUntil(budget, done);
    spinNanoseconds_.store(got ? limit : budget / 2, std::memory_order_relaxed);
    return got;
}

void SetEventSpinNanoseconds(std::uint32_t nanoseconds) {
    gSpinNanoseconds.store(nanoseconds, std::memory_order_relaxed);
}

std::uint32_t EventSpinNanoseconds() { return gSpinNanoseconds.load(std::memory_order_relaxed); }

Event::Event(std::shared_ptr<SharedSegment> segment, std::unique_ptr<EventState> local)
    : segment_(std::move(segment)),
      local_(std::move(local)),
      state_(segment_ ? static_cast<EventState*>(segment_->Data()) : local_.get()),
      processShared_(segment_ != nullptr),
      spinNanoseconds_(gSpinNanoseconds.load(std::memory_order_relaxed)) {}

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
    if (s.manualReset) {
        s.signalled.store(1);
        s.sequence.fetch_add(1);
        // A sleeper counts itself before it sleeps on `sequence`: none counted, none to wake.
        if (s.sleepers.load() != 0) futex::Wake(s.sequence, futex::kWakeAll, processShared_);
        return;
    }
    if (s.waiting.load() != 0) return SetWithWaiters(s, false, processShared_);
    // Nobody blocked: the set stands for the next wait. A waiter that entered
    // the table before this store was seen looks again after entering, so one
    // of the two sees the other (both orders sequentially consistent).
    s.signalled.store(1);
    if (s.waiting.load() != 0) SetWithWaiters(s, true, processShared_);
}

void Event::Reset() { state_->signalled.store(0); }

WaitResult Event::Wait(std::uint32_t timeoutMs) {
    EventState& s = *state_;
    if (s.manualReset) {
        // A set while we wait counts even if a reset follows before we look.
        const std::uint32_t seen = s.sequence.load(std::memory_order_acquire);
        auto released = [&] {
            return s.signalled.load(std::memory_order_acquire) != 0 ||
                   s.sequence.load(std::memory_order_acquire) != seen;
        };
        if (released()) return WaitResult::Signalled;
        if (timeoutMs == 0) return WaitResult::Timeout;
        const Deadline deadline(timeoutMs);
        if (Spin(deadline, released)) return WaitResult::Signalled;
        while (!released()) {
            if (deadline.Passed()) return WaitResult::Timeout;
            s.sleepers.fetch_add(1);
            futex::WaitWhileEqual(s.sequence, seen, deadline, processShared_);
            s.sleepers.fetch_sub(1);
        }
        return WaitResult::Signalled;
    }
    if (TakeSet(s)) return WaitResult::Signalled;
    if (timeoutMs == 0) return WaitResult::Timeout;  // a poll never blocks
    const Deadline deadline(timeoutMs);
    if (Spin(deadline, [&] { return TakeSet(s); })) return WaitResult::Signalled;
    RobustGuard guard(s.guard);
    EventWaiter* const waiter = EnterWaiter(s);
    if (waiter == nullptr) return TakeSet(s) ? WaitResult::Signalled : WaitResult::Failed;
    // Sequentially consistent after counting ourselves in (EnterWaiter).
    if (s.signalled.exchange(0) != 0) {
        LeaveWaiter(s, *waiter);
        return WaitResult::Signalled;
    }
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
