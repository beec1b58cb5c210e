/*
 * Joins the card client to the data-ready threads in both directions. Start, stop and join
 * requests from the client go to the stream's thread, and a thread's request for statistics goes
 * back to the client. The client takes these hooks when it is built, so the readers are made first
 * and bound to it afterwards. The threads share one set of flags.
 */
#pragma once

// The program's data-ready threads as the card client starts and stops them,
// for the benches that run the real driver library: one `dlldrdyclass` a
// stream, reading the driver's statistics through the card client.

#include <array>
#include <memory>
#include <optional>

#include "core/cards/CardClient.h"
#include "core/dataready/DataReadyThread.h"

namespace bench {

template <int kStreams>
class LibraryReaders : public core::cards::StreamThreadHooks,
                       public core::dataready::DataReadyPort {
  public:
    // Each thread gets this object as its port, and flags_ is declared before threads_ so that it
    // outlives them.
    LibraryReaders() {
        for (auto& thread : threads_)
            thread = std::make_unique<core::dataready::dlldrdyclass>(*this, flags_);
    }
    void Bind(core::cards::progcardclass* cards) { cards_ = cards; }

    // The thread object is reused from run to run, so the earlier run is joined before its stream
    // is set up again. The archive flag is read here, so a later SetArchiving opens an archive
    // only at the next start.
    void Start(int stream, core::cards::StreamBlock& block,
               std::optional<std::uint32_t> runFrom) override {
        core::dataready::dlldrdyclass& thread = *threads_[stream];
        thread.Join();
        thread.InitStream(stream, block, runFrom);
        if (flags_.archivingOn.load()) thread.OpenRawArchive(core::dataready::ArchiveOpen::Empty);
        thread.Start();
    }
    void RequestStop(int stream) override { threads_[stream]->RequestStop(); }
    void Join(int stream) override { threads_[stream]->Join(); }
    void SetMinorFrameRate(int stream, double rate) override {
        threads_[stream]->SetFrameRate(rate);
    }
    std::optional<std::uint32_t> RunPosition(int stream) override {
        return threads_[stream]->RunPosition();
    }
    void EndRun(int stream) override { threads_[stream]->EndRun(); }

    bool FetchThreadStats(int stream, driver::ThreadStatsRecord& stats) override {
        // Fails until Bind has been called; after that the client refreshes the stream's live
        // statistics, which are then copied out.
        if (cards_ == nullptr || !cards_->GetThreadStats(stream)) return false;
        stats = cards_->Stream(stream)->live.threadStats;
        return true;
    }
    void PublishIrigTime(int) override {}
    void SignalDataReady(int, double) override {}

    void SetArchiving(bool on) { flags_.archivingOn.store(on); }
    core::dataready::dlldrdyclass& MutableThread(int stream) { return *threads_[stream]; }
    const core::dataready::dlldrdyclass& Thread(int stream) const { return *threads_[stream]; }

  private:
    core::cards::progcardclass* cards_ = nullptr;
    core::dataready::DataReadyFlags flags_;
    std::array<std::unique_ptr<core::dataready::dlldrdyclass>, kStreams> threads_;
};

}  // namespace bench
