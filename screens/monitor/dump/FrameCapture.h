#pragma once

// What the stream's data-ready thread runs for a dump window with each
// block (docs/screens/frame-dump.md): the serial window places each record
// by its minor-frame counter and feeds its analysis engine every record
// (`CaptureSerialFrames`); the FPI window keeps the block's records as
// delivered (`CaptureFrames`). Neither waits, allocates nor touches a
// widget; a record whose slot lies beyond the buffer is counted for the GUI
// thread to report.

#include <atomic>
#include <cstdint>

#include "core/dataready/BlockSink.h"
#include "screens/monitor/dump/DumpFrameBuffer.h"

namespace screens::analysis {
class PcmAnalysis;
}

namespace screens::dump {

inline constexpr std::int32_t kHeaderWords = 5;

// A record that did not fit: how many since the last look, and the word
// offset (s x L) of the last one.
struct CaptureOverflow {
    std::uint32_t count = 0;
    std::int64_t wordOffset = 0;
};

class FrameCaptureBase : public core::dataready::BlockSink {
  public:
    explicit FrameCaptureBase(DumpFrameBuffer& buffer) : buffer_(buffer) {}
    // The window owns its serial or FPI capture through this base.
    virtual ~FrameCaptureBase() = default;
    // GUI thread: the records dropped since the last call.
    CaptureOverflow TakeOverflow();

  protected:
    // Copies the record's L words to slot s; false (counted) when the slot
    // lies beyond the buffer.
    bool StoreRecord(const std::uint8_t* record, std::int64_t slot, std::int64_t recordWords);
    // `count` records that follow each other into as many slots from
    // `firstSlot` on, with one store; those beyond the buffer are counted.
    void StoreRecords(const std::uint8_t* records, std::int64_t firstSlot, std::int64_t count,
                      std::int64_t recordWords);

    DumpFrameBuffer& buffer_;

  private:
    std::atomic<std::uint32_t> overflows_{0};
    std::atomic<std::int64_t> lastOverflow_{0};
};

class SerialFrameCapture final : public FrameCaptureBase {
  public:
    // `analysis` is fed every record of every block; it decides itself
    // whether its window is open.
    SerialFrameCapture(DumpFrameBuffer& buffer, analysis::PcmAnalysis* analysis)
        : FrameCaptureBase(buffer), analysis_(analysis) {}
    void TakeBlock(const core::dataready::TakenBlock& block) noexcept override;

  private:
    analysis::PcmAnalysis* analysis_;
};

class FpiFrameCapture final : public FrameCaptureBase {
  public:
    using FrameCaptureBase::FrameCaptureBase;
    void TakeBlock(const core::dataready::TakenBlock& block) noexcept override;
};

}  // namespace screens::dump
