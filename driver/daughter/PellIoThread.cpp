/*
 * Polls the bit synchronizer in the background and leaves the results in the owner's cache. Run
 * alternates a pause with a call of Pass, which picks the requests from the pass number and holds
 * the I/O mutex around each group. Other threads steer it through atomic flags, and the condition
 * variable serves to cut a pause short on a stop.
 */
#include "driver/daughter/PellIoThread.h"

#include <chrono>

#include "driver/library/DebugLog.h"
#include "driver/library/LibraryFlags.h"
#include "driver/daughter/PellBitsync.h"
#include "platform/Mutex.h"

namespace driver {

namespace {

constexpr int kMaxStreams = 8;
constexpr std::uint32_t kFailedWaitsPerLine = 1000;

}  // namespace

pellextfuncthread::pellextfuncthread(pellbitsyncclass& owner, int stream, int channel)
    : owner_(owner), stream_(stream), channel_(channel) {
    SetPriority(kPellIoPriority);
}

// The join must happen here, while the members that Run uses still exist; stopping first spares it
// a full pause.
pellextfuncthread::~pellextfuncthread() {
    Stop();
    StopAndJoin();
}

void pellextfuncthread::Stop() {
    RequestStop();
    // Under the lock, so that a pause between its check and its wait still wakes.
    std::lock_guard lock(wakeLock_);
    wake_.notify_all();
}

bool pellextfuncthread::Pause(std::uint32_t ms) {
    std::unique_lock lock(wakeLock_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return StopRequested(); });
    // Detaching does not notify the condition variable, so it is noticed when the pause runs out.
    return !StopRequested() && !gDetaching.load();
}

bool pellextfuncthread::TakeIoMutex() {
    const platform::WaitResult result = owner_.IoMutex().Wait(kPellIoWaitMs);
    // An abandoned mutex is still acquired by the waiter, so it counts as taken and must be
    // released like any other.
    if (result == platform::WaitResult::Signalled || result == platform::WaitResult::Abandoned)
        return true;
    CountFailedWait();
    return false;
}

void pellextfuncthread::CountFailedWait() {
    const std::uint32_t failed = failedWaits_.fetch_add(1) + 1;
    if (failed % kFailedWaitsPerLine == 0)
        WriteLogText("Pell I/O is taking too long",
                     static_cast<std::int32_t>(failed / kFailedWaitsPerLine));
}

void pellextfuncthread::Pass(std::uint32_t pass) {
    // The flag is tested before the mutex, so nobody waits when no status is wanted. After a
    // failed wait it stays set for another try five passes later; a successful step clears it, so
    // one request buys one step.
    if (pass % kPellStatusPasses == 0 && StatusWanted() && TakeIoMutex()) {
        owner_.RunStatusStep();
        statusWanted_.store(false, std::memory_order_release);
        owner_.IoMutex().Release();
    }
    if (pass % kPellQualityPasses == 0 && TakeIoMutex()) {
        owner_.Request(PellRequest::Quality);
        if (!gDetaching.load() && owner_.FspOnCached()) owner_.Request(PellRequest::FspStatus);
        owner_.IoMutex().Release();
    }
    heartbeat_.store(!heartbeat_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    passes_.store(pass, std::memory_order_relaxed);
}

void pellextfuncthread::Run() {
    if (StopRequested()) return;
    std::uint32_t pass = 0;
    while (!gDetaching.load()) {
        // A stream number outside 0-7 leaves the thread idling even when enabled.
        if (stream_ >= 0 && stream_ < kMaxStreams && Enabled()) {
            if (!Pause(kPellPassMs)) break;
            Pass(++pass);
        } else if (!Pause(kPellIdleMs)) {
            break;
        }
    }
    if (gDetaching.load() && !StopRequested()) SpeakerClick();
}

}  // namespace driver
