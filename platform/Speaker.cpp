/*
 * Keeps a bounded log of beeps behind one mutex and, while waiting is on, holds the caller for the
 * length of the beep it has just recorded.
 */
#include "platform/Speaker.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

struct BeepLog {
    std::mutex mutex;
    std::deque<BeepRecord> beeps;
};

BeepLog& TheBeepLog() {
    static BeepLog* log = new BeepLog;  // beeps may sound while the process exits
    return *log;
}

// Guards no other data, so relaxed access is enough; a beep already sleeping doesn't notice a
// change.
std::atomic<bool> waiting{true};

}  // namespace

bool Beep(std::uint32_t frequencyHz, std::uint32_t durationMs) {
    {
        BeepLog& log = TheBeepLog();
        std::lock_guard lock(log.mutex);
        if (log.beeps.size() == kBeepRecordCapacity) log.beeps.pop_front();
        log.beeps.push_back({frequencyHz, durationMs});
    }
    // The log's lock is released by now, so other threads can record or read beeps during the
    // sleep.
    if (waiting.load(std::memory_order_relaxed) && durationMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    }
    return true;
}

std::vector<BeepRecord> RecordedBeeps() {
    BeepLog& log = TheBeepLog();
    std::lock_guard lock(log.mutex);
    return {log.beeps.begin(), log.beeps.end()};
}

void ClearRecordedBeeps() {
    BeepLog& log = TheBeepLog();
    std::lock_guard lock(log.mutex);
    log.beeps.clear();
}

void SetBeepWaiting(bool wait) { waiting.store(wait, std::memory_order_relaxed); }

}  // namespace platform
