#pragma once

// The ring of server message codes between the server-event thread, which
// queues each code it reads, and the two dispatchers (that thread itself and
// the main thread). An entry is full while non-zero: the producer stores the
// code before it moves the write index, and a dispatcher empties the entry
// it takes. Dispatchers take and dispatch under one lock, so each code is
// dispatched once and in the order it was queued, whichever thread runs it.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace core::server {

class ServerMessageRing {
  public:
    static constexpr std::uint32_t kEntries = 500;

    // Producer only. False (nothing queued) when the ring is full or the
    // code is 0, which marks an empty entry.
    bool Push(std::uint32_t code) {
        const std::uint32_t slot = writeIndex_.load(std::memory_order_relaxed);
        if (code == 0 || entries_[slot].load(std::memory_order_acquire) != 0) return false;
        entries_[slot].store(code, std::memory_order_release);
        writeIndex_.store((slot + 1) % kEntries, std::memory_order_release);
        return true;
    }

    // Producer only: every entry holds the code, so whatever is taken next is
    // that code; no further Push is expected.
    void Fill(std::uint32_t code) {
        for (auto& entry : entries_) entry.store(code, std::memory_order_release);
    }

    std::uint32_t WriteIndex() const { return writeIndex_.load(std::memory_order_acquire); }

    // Takes up to `count` queued codes in order and hands each to
    // `dispatch(code)`; a false answer stops after that code. Returns how many
    // were taken.
    template <class Dispatch>
    std::uint32_t Drain(std::uint32_t count, Dispatch&& dispatch) {
        std::lock_guard lock(readLock_);
        std::uint32_t taken = 0;
        while (taken < count) {
            const std::uint32_t code = entries_[readIndex_].exchange(0, std::memory_order_acq_rel);
            if (code == 0) break;
            readIndex_ = (readIndex_ + 1) % kEntries;
            ++taken;
            if (!dispatch(code)) break;
        }
        return taken;
    }

  private:
    std::array<std::atomic<std::uint32_t>, kEntries> entries_{};
    std::atomic<std::uint32_t> writeIndex_{0};
    std::mutex readLock_;
    std::uint32_t readIndex_ = 0;  // under readLock_
};

}  // namespace core::server
