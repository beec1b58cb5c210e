#pragma once

// `dlldrdyclass`: one stream's data-ready thread. It waits for the driver's
// signal that the stream's channel buffer holds a new block, copies the
// block into the stream's frame copy area, decodes its first time tag,
// appends the copy to the raw archive when archiving is on, hands it to the
// stream's visible frame dump windows, and counts lost frames and missed
// blocks. The driver's buffer holds one block only and the
// next interrupt overwrites it, so everything after the copy works on the
// copy.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/dataready/BlockSink.h"
#include "core/dataready/LostFrameCounter.h"
#include "core/dataready/RawArchive.h"
#include "driver/card/ThreadStatsRecord.h"
#include "platform/Handles.h"

namespace platform {
class Thread;
}

namespace core::cards {
class CopyTimeTag;
struct StreamBlock;
}

namespace core::dataready {

// The driver's channel buffer; no block is copied past it whatever the
// setup says.
inline constexpr std::uint32_t kDriverBufferBytes = 131'072;
// The wait on the frame event, which bounds how long a stop takes.
inline constexpr std::uint32_t kFrameWaitMs = 10;
// Under the server, about one second without data publishes the IRIG time.
inline constexpr int kTimeoutsBeforeIrig = 100;
// Copies of one wake-up's block while newer blocks keep landing during the
// copy; then the wake-up gives up (the newest block's event brings it back).
inline constexpr int kCopyAttempts = 3;

// What the thread asks of the card client.
class DataReadyPort {
  public:
    virtual ~DataReadyPort() = default;
    virtual bool FetchThreadStats(int stream, driver::ThreadStatsRecord& stats) = 0;
    // Under the server: the stream's IRIG time now, published to the server.
    virtual void PublishIrigTime(int stream) = 0;
    // Under the server: a new block is in the copy area.
    virtual void SignalDataReady(int stream, double decodedTime) = 0;
};

// Flags the program sets and every data-ready thread reads.
struct DataReadyFlags {
    std::atomic<bool> archivingOn{false};
    std::atomic<bool> suspended{false};
    bool underServer = false;
};

class dlldrdyclass {
  public:
    dlldrdyclass(DataReadyPort& port, const DataReadyFlags& flags);
    ~dlldrdyclass();
    dlldrdyclass(const dlldrdyclass&) = delete;
    dlldrdyclass& operator=(const dlldrdyclass&) = delete;

    // Takes the buffers, event and setup of the stream's block; clears the
    // counts, one block of the copy area and its published time tag. The
    // counts begin at `runFrom`, the driver's frame count where the
    // stream's run stands (LostFrameCounter::Start). Before Start only.
    void InitStream(int stream, cards::StreamBlock& block, std::optional<std::uint32_t> runFrom);
    void Start();
    void RequestStop();
    // Waits for the thread's end; its archive file is closed by then.
    void Join();
    // Once the thread has ended: where the run stands for a reader that
    // takes it over (LostFrameCounter::RunPosition).
    std::optional<std::uint32_t> RunPosition() const { return counter_.RunPosition(); }
    // Once the thread has ended and the stream stops: what the driver moved
    // after the last block taken is counted missed.
    void EndRun();

    void SetFrameRate(double minorFramesPerSecond) {
        counter_.SetFrameRate(minorFramesPerSecond);
        minorFrameRate_.store(minorFramesPerSecond, std::memory_order_relaxed);
    }
    // The stream's frame dump windows (docs/screens/frame-dump.md): attached
    // while shown, handed every block taken. Detach waits for a hand-off in
    // progress; the thread never waits for a window.
    bool AttachSink(BlockSink* sink) { return sinks_.Attach(sink); }
    void DetachSink(BlockSink* sink) { sinks_.Detach(sink); }
    void ResetLostFrames() { counter_.ResetLostFrames(); }
    bool OpenRawArchive(ArchiveOpen how) { return archive_.Open(stream_, how); }
    void CloseRawArchive() { archive_.Close(); }
    bool RawArchiveOpen() const { return archive_.IsOpen(); }
    // A write failed and stopped this stream's archive (kept until the next
    // open, or until forgotten).
    bool RawArchiveWriteFailed() const { return archive_.WriteFailed(); }
    void ForgetRawArchiveWriteFailure() { archive_.ForgetWriteFailure(); }

    bool Running() const { return thread_ != nullptr; }
    int Stream() const { return stream_; }
    std::uint32_t BlockBytes() const { return blockBytes_; }
    const LostFrameCounter& Counter() const { return counter_; }
    double DecodedTime() const { return decodedTime_.load(std::memory_order_relaxed); }

  private:
    void Execute(platform::Thread& self);
    // The block whose announcement woke the thread: copied, archived,
    // handed to the sinks, counted and, under the server, announced.
    void TakeAnnouncedBlock(driver::ThreadStatsRecord& stats);
    // False when no block was taken (the one in the driver's buffer was
    // read already, or kept changing under the copy): nothing is copied,
    // archived, counted or announced.
    bool RawBufToFramedBuf(driver::ThreadStatsRecord& stats);
    // The driver's block into the staging buffer, with `stats` fetched
    // after the copy naming it; false as above.
    bool TakeBlock(driver::ThreadStatsRecord& stats);

    DataReadyPort& port_;
    const DataReadyFlags& flags_;
    int stream_ = 0;
    const std::uint8_t* driverBuffer_ = nullptr;
    std::uint8_t* copyArea_ = nullptr;
    cards::CopyTimeTag* copyTimeTag_ = nullptr;
    // The thread's own copy of the driver's block, made once: only a block
    // whose count held still over its copy reaches the copy area, the
    // archive and the counts.
    std::unique_ptr<std::uint8_t[]> staging_;
    platform::Handle frameEvent_ = platform::kInvalidHandle;
    std::uint32_t blockBytes_ = 0;
    int framesInBlock_ = 0;
    LostFrameCounter counter_;
    RawArchive archive_;
    BlockSinkSlots sinks_;
    // What every sink is told of a block besides its bytes; set at InitStream.
    TakenBlock taken_;
    std::atomic<double> minorFrameRate_{0.0};
    std::atomic<double> decodedTime_{-1.0};
    std::shared_ptr<platform::Thread> thread_;
};

}  // namespace core::dataready
