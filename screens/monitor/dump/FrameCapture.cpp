/*
 * Copies records from the data-ready thread's blocks into the window's frame buffer and counts
 * those that do not fit. Both captures end in StoreRecords, which decides what fits: the serial
 * one gets there one record at a time, because a record's counter may pick its slot, the FPI one
 * with the whole block. The drop count and the last offset reach the GUI thread through two
 * atomics that TakeOverflow reads.
 */
#include "screens/monitor/dump/FrameCapture.h"

#include <algorithm>
#include <cstring>

#include "screens/monitor/analysis/PcmAnalysis.h"
#include "setup/FrameHeader.h"

namespace screens::dump {
namespace {

// The spot the system allows a record to start at the latest: one more
// word and it would not fit below 0xFFFF7.
constexpr std::int64_t kLastWord = 0xFFFF7;

std::uint32_t MinorFrameCounter(const std::uint8_t* record) {
    // Word 4 is the last of the five header words. It is copied out because the record need not be
    // aligned for a 16-bit read.
    std::uint16_t status;
    std::memcpy(&status, record + 2 * 4, sizeof status);
    return status & setup::kFrameCounterMask;
}

}  // namespace

CaptureOverflow FrameCaptureBase::TakeOverflow() {
    CaptureOverflow overflow;
    // The acquire pairs with the release in StoreRecords: a count seen here comes with an offset
    // at least as new as the last drop it counts.
    overflow.count = overflows_.exchange(0, std::memory_order_acquire);
    overflow.wordOffset = lastOverflow_.load(std::memory_order_relaxed);
    return overflow;
}

bool FrameCaptureBase::StoreRecord(const std::uint8_t* record, std::int64_t slot,
                                   std::int64_t recordWords) {
    StoreRecords(record, slot, 1, recordWords);
    return slot * recordWords <= kLastWord - recordWords;
}

void FrameCaptureBase::StoreRecords(const std::uint8_t* records, std::int64_t firstSlot,
                                    std::int64_t count, std::int64_t recordWords) {
    if (count <= 0 || recordWords <= 0 || firstSlot < 0) return;
    // Slot s fits while s x L <= kLastWord - L.
    const std::int64_t lastSlot = kLastWord >= recordWords ? (kLastWord - recordWords) / recordWords : -1;
    // With L = 105 the last slot is (1048567 - 105) / 105 = 9985, so 10 records from slot 9980 on
    // store 6 and count 4. An L too long for even one record makes lastSlot -1, and nothing is
    // stored.
    const std::int64_t fitting = std::clamp<std::int64_t>(lastSlot - firstSlot + 1, 0, count);
    if (fitting > 0) {
        buffer_.Store(static_cast<std::size_t>(firstSlot * recordWords), records,
                      static_cast<std::size_t>(fitting * recordWords));
    }
    if (fitting < count) {
        // Written before the count is raised, or the GUI thread could pair a new count with an old
        // offset.
        lastOverflow_.store((firstSlot + count - 1) * recordWords, std::memory_order_relaxed);
        overflows_.fetch_add(static_cast<std::uint32_t>(count - fitting), std::memory_order_release);
    }
}

void SerialFrameCapture::TakeBlock(const core::dataready::TakenBlock& block) noexcept {
    const std::int64_t recordWords = std::int64_t{block.wordsPerFrame} + kHeaderWords;
    if (block.bytes == nullptr || recordWords <= kHeaderWords) return;
    const std::int64_t n = block.shape.minorFramesPerMajor;
    const std::int32_t firstFrame = block.shape.firstFrame;
    bool storing = true;
    for (int i = 0; i < block.frames; ++i) {
        const std::uint8_t* record = block.bytes + i * recordWords * 2;
        const std::uint32_t counter = MinorFrameCounter(record);
        // The analysis sees every record of every block.
        if (analysis_ != nullptr) {
            analysis_->AnalyzePcmFrame(record, i, block.minorFrameRate, block.lostFrames,
                                       block.shape.framesPerInterrupt, firstFrame,
                                       static_cast<std::int32_t>(n), block.wordsPerFrame,
                                       block.commonWordLength, i == block.frames - 1);
        }
        if (!storing) {
            if (analysis_ == nullptr) break;
            continue;
        }
        std::int64_t slot = i;
        if (n > 1) {
            // Worked out in signed 64 bits, so a counter below firstFrame gives a negative slot
            // instead of wrapping. With firstFrame 1 and n 32, counter 1 goes to slot 0, while 0
            // and 33 give -1 and 32 and are left out.
            slot = std::int64_t{counter} - firstFrame;
            if (slot < 0 || slot >= n) continue;
        }
        if (!StoreRecord(record, slot, recordWords)) continue;
        // One major frame: the records of a block past n are not kept.
        if (i >= n) storing = false;
    }
}

void FpiFrameCapture::TakeBlock(const core::dataready::TakenBlock& block) noexcept {
    const std::int64_t recordWords = std::int64_t{block.wordsPerFrame} + kHeaderWords;
    if (block.bytes == nullptr || recordWords <= kHeaderWords) return;
    // The counter plays no part: record i goes to slot i. Slots past a shorter block keep what an
    // earlier one left there.
    StoreRecords(block.bytes, 0, block.frames, recordWords);
}

}  // namespace screens::dump
