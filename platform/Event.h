#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Deadline.h"
#include "platform/Handles.h"

namespace platform {

struct EventState;
class SharedSegment;

// Windows event semantics. Auto-reset: a set releases exactly one waiting
// thread, or stays set until one waits. Manual-reset: a set releases every
// waiter and stays set until reset. A named event is shared with every
// process that opens the same name.
class ORVANE_PLATFORM_API Event final : public KernelObject {
public:
    struct CreateResult {
        std::shared_ptr<Event> event;  // null on failure
        bool alreadyExisted = false;   // a named event that existed keeps its kind and state
    };

    static std::shared_ptr<Event> Create(bool manualReset, bool initiallySet);
    static CreateResult CreateNamed(const std::string& name, bool manualReset, bool initiallySet);
    static std::shared_ptr<Event> OpenNamed(const std::string& name);  // null when none exists

    ~Event() override;

    void Set();
    void Reset();
    WaitResult Wait(std::uint32_t timeoutMs) override;
    ObjectKind Kind() const override { return ObjectKind::Event; }

private:
    Event(std::shared_ptr<SharedSegment> segment, std::unique_ptr<EventState> local);
    template <class Done>
    bool Spin(const Deadline& deadline, Done&& done);

    std::shared_ptr<SharedSegment> segment_;  // named: the state lives here
    std::unique_ptr<EventState> local_;       // unnamed: the state lives here
    EventState* state_;
    bool processShared_;
    std::atomic<std::uint32_t> spinNanoseconds_;  // this process's spin on this event, adapting
    std::atomic<std::uint32_t> waitsSinceProbe_{0};
};

// How long a wait that finds its event not set spins before it sleeps
// (process-wide; 0: sleep at once). A set that comes within it wakes the
// waiter without a system call on either side. Default 20 us, 0 with one
// processor. Each event adapts its spin within it: it shrinks to nothing
// while sets do not come within it (then a rare short spin probes).
ORVANE_PLATFORM_API void SetEventSpinNanoseconds(std::uint32_t nanoseconds);
ORVANE_PLATFORM_API std::uint32_t EventSpinNanoseconds();

// The Windows-style calls on handles. Name empty: an unnamed event.
ORVANE_PLATFORM_API Handle CreateEventHandle(bool manualReset, bool initiallySet,
                                             const std::string& name = {},
                                             bool* alreadyExisted = nullptr);
ORVANE_PLATFORM_API Handle OpenEventHandle(const std::string& name);
ORVANE_PLATFORM_API bool SetEvent(Handle event);
ORVANE_PLATFORM_API bool ResetEvent(Handle event);

}  // namespace platform
