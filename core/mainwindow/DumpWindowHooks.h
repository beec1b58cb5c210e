#pragma once

// The main window's side of the frame dump windows: the program as they see
// it (state, setups, the data-ready threads' counts and sink slots, options,
// the analysis window's kept place and CRC settings), the card client's
// hooks into them, and their live status values, computed on the update
// thread with the quick-status views and applied on the GUI thread
// (docs/screens/frame-dump.md).

#include <array>
#include <memory>

#include "core/cards/StatusArea.h"
#include "core/cards/StreamWindowHooks.h"
#include "screens/monitor/dump/DumpProgram.h"

class TOrvaneMainForm;

namespace core::cards {
class progcardclass;
}
namespace screens::dump {
class DumpWindowSet;
}

class DumpWindowHooks final : public screens::dump::DumpProgram, public core::cards::StreamWindowHooks {
  public:
    explicit DumpWindowHooks(TOrvaneMainForm& form);
    ~DumpWindowHooks() override;

    screens::dump::DumpWindowSet& Windows() { return *windows_; }

    // Update thread, in the poll's turn, while no refresh is pending.
    void ComputeLiveStatus(core::cards::progcardclass& cards);
    // GUI thread, with the strips' refresh.
    void ApplyLiveStatus();

    // DumpProgram
    int AppState() const override;
    bool ShuttingDown() const override;
    const setup::DecomSetupRecord* Decom(int stream) const override;
    bool AttachBlockSink(int stream, core::dataready::BlockSink* sink) override;
    void DetachBlockSink(int stream, core::dataready::BlockSink* sink) override;
    bool HasDataReadyThread(int stream) const override;
    std::uint32_t LostFrames(int stream) const override;
    std::uint32_t DataReadyCount(int stream) const override;
    void ResetLostFrames(int stream) override;
    const common::options::OptionsRecord& Options() const override;
    screens::dump::AnalysisPlace StoredAnalysis(int stream) const override;
    void StoreAnalysis(int stream, const screens::dump::AnalysisPlace& place) override;
    // Counted as a command of the main window: a close waits for it.
    void CommandRuns(bool runs) override;

    // StreamWindowHooks
    void ResetDumpGrids(int stream) override;
    void ZeroDumpBuffers(int stream) override;

  private:
    TOrvaneMainForm& form_;
    std::unique_ptr<screens::dump::DumpWindowSet> windows_;
    std::array<screens::dump::DumpLiveStatus, core::cards::kMaxStreams> live_{};
};
