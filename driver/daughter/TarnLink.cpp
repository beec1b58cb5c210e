/*
 * Keeps users of the Tarn byte link apart with one shared named mutex, and exchanges messages and
 * records with the client block attached to a Tarn object. CreateTarnIoMutex fills the shared
 * pointer and TarnIoLock copies it for each hold of the link. The block operations depend on
 * AttachClientBlock and answer false while no block is attached. clientLock_ guards the block
 * pointer, the link index, the events and the flags. Where a message is posted, its slot is
 * written before the event is set, so the woken side finds it complete.
 */
#include "driver/daughter/TarnLink.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "driver/library/DebugLog.h"
#include "driver/kernel/KernelDriverRequests.h"
#include "platform/Event.h"
#include "platform/Mutex.h"

namespace driver {

namespace {

constexpr std::uint32_t kCloseGraceMs = 100;

std::mutex gTarnIoMutexLock;
std::shared_ptr<platform::Mutex> gTarnIoMutex;

// Hands out a copy of the shared pointer, so a TarnIoLock keeps the mutex object alive for as long
// as it needs to release it.
std::shared_ptr<platform::Mutex> TarnIoMutex() {
    std::lock_guard lock(gTarnIoMutexLock);
    return gTarnIoMutex;
}

}  // namespace

void CreateTarnIoMutex() {
    std::lock_guard lock(gTarnIoMutexLock);
    // A failed creation leaves the pointer empty, so the next call tries again.
    if (gTarnIoMutex) return;
    gTarnIoMutex = platform::Mutex::CreateNamed(kTarnIoMutexName, false).mutex;
    if (!gTarnIoMutex) WriteLogText(std::string("Unable to create ") + kTarnIoMutexName, 0);
}

// held_ and owns_ differ only without a mutex: the lock then counts as held, but there is nothing
// for the destructor to release.
TarnIoLock::TarnIoLock(int cardIndex) : mutex_(TarnIoMutex()) {
    if (!mutex_) {
        held_ = true;
        return;
    }
    const platform::WaitResult result = mutex_->Wait(kTarnIoWaitMs);
    // An abandoned mutex still passes to the waiter, so it counts as owned and must be released
    // like a signalled one.
    owns_ = result == platform::WaitResult::Signalled || result == platform::WaitResult::Abandoned;
    held_ = owns_;
    if (!held_)
        WriteLogText("Unable to get " + std::string(kTarnIoMutexName) + " for card " +
                         std::to_string(cardIndex + 1),
                     cardIndex);
}

TarnIoLock::~TarnIoLock() {
    if (owns_) mutex_->Release();
}

tarnclass::tarnclass(int cardIndex, std::int32_t kind, P9080Bridge* bridge)
    : cardIndex_(cardIndex), kind_(kind), bridge_(bridge) {}

// The event handle is copied under the lock, and the lock is dropped before signalling, so the 100
// ms grace period does not block others on clientLock_.
tarnclass::~tarnclass() {
    std::unique_lock lock(clientLock_);
    if (!active_ || block_ == nullptr) return;
    block_->messages[link_] = {kTarnClientClose, static_cast<std::uint32_t>(cardIndex_), 0, 0};
    const platform::Handle event = events_[static_cast<std::size_t>(link_)];
    lock.unlock();
    platform::SetEvent(event);
    Sleep(kCloseGraceMs);
}

void tarnclass::Sleep(std::uint32_t milliseconds) const {
    if (bridge_ == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    // Through the kernel driver, as every other wait on the daughter link.
    SleepRecord sleep{milliseconds * 1000, 1};
    // The record carries milliseconds times 1000, so the 100 ms close grace goes out as 100,000.
    SendBridgeRequest(*bridge_, kIoctlSleep, sleep);
}

// An invalid link index detaches just as a null block does. This keeps the rule that active_
// implies a non-null block and a link_ of 0 or 1, on which the destructor relies when it indexes
// without checking.
void tarnclass::AttachClientBlock(TarnClientBlock* block, int link, platform::Handle firstEvent,
                                  platform::Handle secondEvent, bool active) {
    std::lock_guard lock(clientLock_);
    block_ = ValidLink(link) ? block : nullptr;
    link_ = ValidLink(link) ? link : 0;
    events_ = {firstEvent, secondEvent};
    active_ = block_ != nullptr && active;
}

bool tarnclass::HasClientBlock() const {
    std::lock_guard lock(clientLock_);
    return block_ != nullptr;
}

bool tarnclass::ClientLinkActive() const {
    std::lock_guard lock(clientLock_);
    return active_;
}

void tarnclass::SetLoadPending(bool pending) {
    std::lock_guard lock(clientLock_);
    loadPending_ = pending;
}

bool tarnclass::LoadPending() const {
    std::lock_guard lock(clientLock_);
    return loadPending_;
}

TarnClientParams tarnclass::LastClientParams() const {
    std::lock_guard lock(clientLock_);
    return lastParams_;
}

bool tarnclass::LoadBitsync(int link) {
    std::unique_lock lock(clientLock_);
    if (block_ == nullptr || !ValidLink(link)) return false;
    block_->messages[link] = {kTarnClientLoadBitsync, static_cast<std::uint32_t>(cardIndex_), 0, 0};
    const platform::Handle event = events_[link == 1 ? 1 : 0];
    // Cleared under the same lock that covers the post, so no LoadPending call sees the message
    // posted and the load still owed.
    loadPending_ = false;
    lock.unlock();
    platform::SetEvent(event);
    return true;
}

// On failure both `params` and the values kept from the last read stay as they were.
bool tarnclass::ReadClientParams(int link, TarnClientParams& params) {
    std::lock_guard lock(clientLock_);
    if (block_ == nullptr || !ValidLink(link)) return false;
    const TarnClientParamRecord& record = block_->clientParams[link];
    std::memcpy(&lastParams_.value, record.value, sizeof record.value);
    std::memcpy(&lastParams_.word, record.word, sizeof record.word);
    params = lastParams_;
    return true;
}

bool tarnclass::SetSysParams(int link, std::int32_t p1, std::int32_t p3, std::int32_t p4,
                             std::int32_t p5) {
    std::lock_guard lock(clientLock_);
    if (block_ == nullptr || !ValidLink(link)) return false;
    TarnSysParamRecord& record = block_->sysParams[link];
    record.p1 = p1;
    record.index = static_cast<std::uint8_t>(link);
    record.p3 = p3;
    record.p4 = p4;
    record.p5 = p5;
    return true;
}

bool tarnclass::SetFrameLockState(int link, std::int32_t state, std::uint8_t flagA,
                                  std::uint8_t flagB, std::int32_t value, std::uint64_t value64) {
    std::lock_guard lock(clientLock_);
    if (block_ == nullptr || !ValidLink(link)) return false;
    TarnFrameLockRecord& record = block_->frameLock[link];
    record.valueA = state;
    record.flagA = flagA;
    record.flagB = flagB;
    record.valueC = value;
    record.valueD = value64;
    record.filled = 1;
    return true;
}

bool tarnclass::ClientLockStatus(std::int32_t& value) {
    int link = 0;
    {
        // This scope ends before ReadClientParams, which takes clientLock_ itself; std::mutex is
        // not recursive, so holding it across the call would deadlock. If the block is detached in
        // between, ReadClientParams answers false.
        std::lock_guard lock(clientLock_);
        if (!active_) return false;
        link = link_;
    }
    TarnClientParams params;
    if (!ReadClientParams(link, params)) return false;
    value = params.word != 0 ? 2 : 1;
    return true;
}

}  // namespace driver
