#include "platform/Mutex.h"

#include <pthread.h>
#include <unistd.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/RobustMutex.h"
#include "platform/SegmentHolds.h"
#include "platform/SharedSegment.h"

namespace platform {

// The Windows mutex is a robust, recursive pthread mutex held for exactly as
// long as the Windows mutex is owned: the kernel then reports a dead owner.
struct MutexState {
    static constexpr std::uint32_t kMagic = segment::kMutexMagic;
    static constexpr std::uint32_t kVersion = 1;

    std::uint32_t magic;
    std::uint32_t version;
    pthread_mutex_t mutex;
};

// Every process that opens the mutex maps these bytes: the layout is fixed.
static_assert(offsetof(MutexState, magic) == 0 && offsetof(MutexState, version) == 4);
static_assert(offsetof(MutexState, mutex) == 8 && sizeof(MutexState) == 48);

namespace {

bool InitState(MutexState& state, bool processShared) {
    state.magic = MutexState::kMagic;
    state.version = MutexState::kVersion;
    return InitRobustMutex(state.mutex, {.processShared = processShared, .recursive = true});
}

bool IsMutexState(const std::shared_ptr<SharedSegment>& segment) {
    return segment && segment->Size() >= sizeof(MutexState) &&
           static_cast<const MutexState*>(segment->Data())->magic == MutexState::kMagic &&
           static_cast<const MutexState*>(segment->Data())->version == MutexState::kVersion;
}

// A robust mutex that a thread of ours owns sits in that thread's robust
// list, which the C library and the kernel walk later: its memory must stay
// mapped until the process ends, or the owner's exit would touch freed memory.
int OwnerThreadId(const pthread_mutex_t& mutex) {
    return mutex.__data.__owner & 0x3FFFFFFF;  // robust mutexes keep the owner's thread id
}

bool OwnedInThisProcess(const pthread_mutex_t& mutex) {
    const int owner = OwnerThreadId(mutex);
    return owner != 0 && access(("/proc/self/task/" + std::to_string(owner)).c_str(), F_OK) == 0;
}

// The bytes stay, the name goes at once, as the object's would on Windows.
void KeepForProcessLifetime(std::shared_ptr<SharedSegment> segment, std::unique_ptr<MutexState> local) {
    if (segment) segment->ReleaseNameKeepBytes();
    static std::mutex keptLock;
    static auto* keptSegments = new std::vector<std::shared_ptr<SharedSegment>>;
    static auto* keptStates = new std::vector<std::unique_ptr<MutexState>>;
    std::lock_guard lock(keptLock);
    if (segment) keptSegments->push_back(std::move(segment));
    if (local) keptStates->push_back(std::move(local));
}

}  // namespace

Mutex::Mutex(std::shared_ptr<SharedSegment> segment, std::unique_ptr<MutexState> local)
    : segment_(std::move(segment)),
      local_(std::move(local)),
      state_(segment_ ? static_cast<MutexState*>(segment_->Data()) : local_.get()) {}

Mutex::~Mutex() {
    if (OwnedInThisProcess(state_->mutex)) {
        KeepForProcessLifetime(std::move(segment_), std::move(local_));
    } else if (local_) {
        pthread_mutex_destroy(&local_->mutex);
    }
}

std::shared_ptr<Mutex> Mutex::Create(bool initialOwner) {
    auto state = std::make_unique<MutexState>();
    if (!InitState(*state, false)) return nullptr;
    auto mutex = std::shared_ptr<Mutex>(new Mutex(nullptr, std::move(state)));
    if (initialOwner) mutex->Wait(kInfinite);
    return mutex;
}

Mutex::CreateResult Mutex::CreateNamed(const std::string& name, bool initialOwner) {
    if (name.empty()) return {Create(initialOwner), false};
    auto created = SharedSegment::CreateOrOpen(
        PosixObjectName(name, ".mutex"), sizeof(MutexState), SegmentMakers::ThisLibrary,
        [](void* data, std::size_t) { InitState(*new (data) MutexState, true); });
    if (!IsMutexState(created.segment)) return {};
    auto mutex = std::shared_ptr<Mutex>(new Mutex(created.segment, nullptr));
    if (initialOwner && !created.alreadyExisted) mutex->Wait(kInfinite);
    return {mutex, created.alreadyExisted};
}

std::shared_ptr<Mutex> Mutex::OpenNamed(const std::string& name) {
    auto segment = SharedSegment::Open(PosixObjectName(name, ".mutex"), SegmentMakers::ThisLibrary);
    if (!IsMutexState(segment)) return nullptr;
    return std::shared_ptr<Mutex>(new Mutex(segment, nullptr));
}

std::shared_ptr<Mutex> Mutex::ProcessLocal(const std::string& name) {
    static std::mutex tableLock;
    static auto* table = new std::map<std::string, std::weak_ptr<Mutex>>;
    std::lock_guard lock(tableLock);
    std::erase_if(*table, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<Mutex>& entry = (*table)[name];
    auto mutex = entry.lock();
    if (!mutex) {
        mutex = Create(false);
        entry = mutex;
    }
    return mutex;
}

WaitResult Mutex::Wait(std::uint32_t timeoutMs) {
    return LockRobustMutex(state_->mutex, Deadline(timeoutMs));
}

bool Mutex::Release() {
    // Only the owner may release; asking first keeps a wrong thread from
    // ever reaching the unlock.
    if (OwnerThreadId(state_->mutex) != static_cast<int>(gettid())) return false;
    return pthread_mutex_unlock(&state_->mutex) == 0;
}

Handle CreateMutexHandle(bool initialOwner, const std::string& name, bool* alreadyExisted) {
    auto created = Mutex::CreateNamed(name, initialOwner);
    if (alreadyExisted) *alreadyExisted = created.alreadyExisted;
    return created.mutex ? AddHandle(created.mutex) : kInvalidHandle;
}

Handle OpenMutexHandle(const std::string& name) {
    auto mutex = Mutex::OpenNamed(name);
    return mutex ? AddHandle(mutex) : kInvalidHandle;
}

bool ReleaseMutex(Handle handle) {
    auto mutex = ResolveHandleAs<Mutex>(handle);
    return mutex && mutex->Release();
}

}  // namespace platform
