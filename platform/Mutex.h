#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Handles.h"

namespace platform {

struct MutexState;
class SharedSegment;

// Windows mutex semantics: owned by a thread, recursive for its owner,
// released only by its owner; when the owner ends (or its process dies)
// holding it, the next wait gets it with WaitResult::Abandoned. A named mutex
// is shared with every process that opens the same name.
class ORVANE_PLATFORM_API Mutex final : public KernelObject {
public:
    struct CreateResult {
        std::shared_ptr<Mutex> mutex;  // null on failure
        bool alreadyExisted = false;
    };

    // initialOwner is honoured only when the mutex is new (as on Windows).
    static std::shared_ptr<Mutex> Create(bool initialOwner);
    static CreateResult CreateNamed(const std::string& name, bool initialOwner);
    static std::shared_ptr<Mutex> OpenNamed(const std::string& name);  // null when none exists

    // A mutex known by its name in this process only (every module of it),
    // with no object in shared memory, so a process that dies leaves nothing
    // behind. Calls with one name get one mutex while anybody keeps it.
    static std::shared_ptr<Mutex> ProcessLocal(const std::string& name);

    ~Mutex() override;

    WaitResult Wait(std::uint32_t timeoutMs) override;
    bool Release();  // false when the calling thread does not own it
    ObjectKind Kind() const override { return ObjectKind::Mutex; }

private:
    Mutex(std::shared_ptr<SharedSegment> segment, std::unique_ptr<MutexState> local);

    std::shared_ptr<SharedSegment> segment_;
    std::unique_ptr<MutexState> local_;
    MutexState* state_;
};

ORVANE_PLATFORM_API Handle CreateMutexHandle(bool initialOwner, const std::string& name = {},
                                             bool* alreadyExisted = nullptr);
ORVANE_PLATFORM_API Handle OpenMutexHandle(const std::string& name);
ORVANE_PLATFORM_API bool ReleaseMutex(Handle mutex);

}  // namespace platform
