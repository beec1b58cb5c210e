#pragma once

// What a stream's dump windows take from the program (the main window
// provides it): the state, the stream's setup, its data-ready thread's
// counts and sink slots, the options and the analysis window's stored
// place and CRC settings. GUI thread only.

#include <cstdint>

#include "core/dataready/BlockSink.h"
#include "screens/monitor/analysis/PcmAnalysis.h"
#include "setup/DecomSetupRecord.h"

namespace common::options {
struct OptionsRecord;
}

namespace screens::dump {

inline constexpr int kAppStateRunning = 6;

// The analysis window's place, visibility and CRC settings the main window
// keeps per stream between runs.
struct AnalysisPlace {
    std::int32_t x = 200;
    std::int32_t y = 200;
    bool visible = false;
    analysis::CrcSettings crc;
};

// Live values the update thread computes in its poll turn and the GUI
// thread hands the windows.
struct DumpLiveStatus {
    double dataValidValue = 0.0;
    double streamTime = -1.0;
    double minorFrameRate = 0.0;
};

class DumpProgram {
  public:
    virtual ~DumpProgram() = default;
    virtual int AppState() const = 0;
    virtual bool ShuttingDown() const = 0;
    // Null for a stream the cards do not have.
    virtual const setup::DecomSetupRecord* Decom(int stream) const = 0;
    virtual bool AttachBlockSink(int stream, core::dataready::BlockSink* sink) = 0;
    virtual void DetachBlockSink(int stream, core::dataready::BlockSink* sink) = 0;
    virtual bool HasDataReadyThread(int stream) const = 0;
    virtual std::uint32_t LostFrames(int stream) const = 0;
    virtual std::uint32_t DataReadyCount(int stream) const = 0;
    virtual void ResetLostFrames(int stream) = 0;
    virtual const common::options::OptionsRecord& Options() const = 0;
    virtual AnalysisPlace StoredAnalysis(int stream) const = 0;
    virtual void StoreAnalysis(int stream, const AnalysisPlace& place) = 0;
    // A window's handler enters (true) and leaves (false) a nested event
    // loop (a dialog, a box, a prompt): the program's close waits for it.
    virtual void CommandRuns(bool /*runs*/) {}
};

// A handler's nested event loop, counted for the program's close.
class NestedLoopScope {
  public:
    explicit NestedLoopScope(DumpProgram& program) : program_(program) { program_.CommandRuns(true); }
    ~NestedLoopScope() { program_.CommandRuns(false); }
    NestedLoopScope(const NestedLoopScope&) = delete;
    NestedLoopScope& operator=(const NestedLoopScope&) = delete;

  private:
    DumpProgram& program_;
};

}  // namespace screens::dump
