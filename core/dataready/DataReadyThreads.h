#pragma once

// The program's data-ready threads, one per started stream, behind the card
// client's stream-thread hooks, and the raw archive of every stream.

#include <array>
#include <functional>
#include <memory>

#include "core/cards/StatusArea.h"
#include "core/cards/StreamThreadHooks.h"
#include "core/dataready/DataReadyThread.h"

namespace core::cards {
class progcardclass;
}

namespace core::dataready {

class DataReadyThreads final : public cards::StreamThreadHooks, public DataReadyPort {
  public:
    DataReadyThreads();
    ~DataReadyThreads() override;
    // The card client whose streams the threads read; before any start.
    void Bind(cards::progcardclass* cards) { cards_ = cards; }

    void Start(int stream, cards::StreamBlock& block,
               std::optional<std::uint32_t> runFrom) override;
    void RequestStop(int stream) override;
    void Join(int stream) override;
    std::optional<std::uint32_t> RunPosition(int stream) override;
    void EndRun(int stream) override;
    void SetMinorFrameRate(int stream, double rate) override;
    // The stream's lost-frame count back to 0 (its status and dump windows).
    void ClearLostFrames(int stream);
    // A stream's frame dump window, handed every block its thread takes
    // from now on, across restarts, until detached (docs/screens/frame-dump.md).
    bool AttachBlockSink(int stream, BlockSink* sink);
    void DetachBlockSink(int stream, BlockSink* sink);

    // The archive files of every stream whose thread runs, emptied;
    // archiving starts off. A stream that starts while they are open opens
    // its own: emptied at its first start since the open, appended to at
    // every start after that.
    void OpenRawArchives();
    void CloseRawArchives();
    // Turning archiving on also resumes every archive a failed write
    // stopped (appended to; a stream not running resumes at its next start).
    void SetArchiving(bool on);
    bool Archiving() const { return flags_.archivingOn.load(); }
    bool ArchivesOpen() const { return archivesOpen_; }
    // A failed write stopped a stream's archive since the files were opened
    // or archiving was last turned on.
    bool ArchiveStopped() const;

    // Set by either close path: blocks are no longer copied.
    void Suspend() { flags_.suspended.store(true); }
    void SetUnderServer(bool underServer) { flags_.underServer = underServer; }

    // The stream's thread, running or ended; null before its first start.
    const dlldrdyclass* Thread(int stream) const;

    // The card client's side of every thread.
    bool FetchThreadStats(int stream, driver::ThreadStatsRecord& stats) override;
    void PublishIrigTime(int stream) override;
    // Under the server, who is told of each new block (the server link);
    // set before any stream starts.
    void SetDataReadySignal(std::function<void(int, double)> signal) {
        dataReadySignal_ = std::move(signal);
    }
    void SignalDataReady(int stream, double decodedTime) override {
        if (dataReadySignal_) dataReadySignal_(stream, decodedTime);
    }

  private:
    void OpenRawArchive(int stream);

    cards::progcardclass* cards_ = nullptr;
    std::function<void(int, double)> dataReadySignal_;
    DataReadyFlags flags_;
    bool archivesOpen_ = false;
    std::array<std::unique_ptr<dlldrdyclass>, cards::kMaxStreams> threads_;
    std::array<bool, cards::kMaxStreams> everStarted_{};
    // The stream's file was emptied since "Open Raw Archive": later opens append.
    std::array<bool, cards::kMaxStreams> archiveBegun_{};
};

}  // namespace core::dataready
