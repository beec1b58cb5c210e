/*
 * Answers the dump windows' questions about the program from plain public fields, which a test
 * sets beforehand and reads afterwards. The stream number is ignored throughout, so one setup
 * record, one analysis place and one set of sink slots serve whichever stream is asked for. A sink
 * attached through the interface lands in sinkSlots, where the test can reach it, while the
 * counters keep track of attaches, detaches and resets.
 */
#pragma once

// The program as a stream's dump windows see it, with a data-ready thread's
// sink sinkSlots that the test feeds itself (on its own thread where it wants).

#include <atomic>
#include <memory>

#include "common/options/OptionsRecord.h"
#include "core/dataready/BlockSink.h"
#include "screens/monitor/dump/DumpProgram.h"

namespace test {

class FakeDumpProgram final : public screens::dump::DumpProgram {
  public:
    FakeDumpProgram() : decom_(std::make_unique<setup::DecomSetupRecord>()) {
        // The defaults fill the whole record, so they come before the small frame set here: 8
        // words, minor frames 0 to 3, two per interrupt.
        setup::SetDecomSetupDefaults(*decom_);
        decom_->WordsPerFrame = 8;
        decom_->CommonWordLength = 16;
        decom_->NumSubframes = 4;
        decom_->FirstFrame = 0;
        decom_->LastFrame = 3;
        decom_->FramesPerInterrupt = 2;
        decom_->SubFrameIdWord = 3;
    }

    int AppState() const override { return appState; }
    bool ShuttingDown() const override { return shuttingDown; }
    const setup::DecomSetupRecord* Decom(int) const override { return decom_.get(); }
    bool AttachBlockSink(int, core::dataready::BlockSink* sink) override {
        // Counts the attempt before the slots answer, so a refused attach is counted too.
        ++attaches;
        return sinkSlots.Attach(sink);
    }
    void DetachBlockSink(int, core::dataready::BlockSink* sink) override {
        ++detaches;
        sinkSlots.Detach(sink);
    }
    bool HasDataReadyThread(int) const override { return true; }
    std::uint32_t LostFrames(int) const override { return lostFrames; }
    std::uint32_t DataReadyCount(int) const override { return 7; }
    void ResetLostFrames(int) override {
        lostFrames = 0;
        ++lostFrameResets;
    }
    const common::options::OptionsRecord& Options() const override { return options; }
    screens::dump::AnalysisPlace StoredAnalysis(int) const override { return place; }
    void StoreAnalysis(int, const screens::dump::AnalysisPlace& stored) override { place = stored; }
    // A depth rather than a flag: it is back at 0 only when each true has been matched by a false.
    void CommandRuns(bool runs) override { commandDepth += runs ? 1 : -1; }

    // Gives the same record that Decom(int) hands out as const, so a test can change the setup
    // under an open window.
    setup::DecomSetupRecord& Decom() { return *decom_; }

    int appState = 6;
    bool shuttingDown = false;
    // Atomic so that another thread may change it during a read; the plain counters beside it have
    // no such protection.
    std::atomic<std::uint32_t> lostFrames{5};
    int lostFrameResets = 0;
    int attaches = 0;
    int detaches = 0;
    int commandDepth = 0;
    common::options::OptionsRecord options;
    screens::dump::AnalysisPlace place;
    core::dataready::BlockSinkSlots sinkSlots;

  private:
    std::unique_ptr<setup::DecomSetupRecord> decom_;
};

}  // namespace test
