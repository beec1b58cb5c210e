/*
 * Card operations on this object append a line to one shared list and then act on records it owns,
 * while public fields decide what they answer. A test sets those fields, runs the code that drives
 * the simulator, and compares the list it takes out with the calls it expects. Plain getters and
 * the stopped flag leave no line, so the list holds just the operations. The load calls also note
 * a bit rate, which shows what the last successful load carried.
 */
#pragma once

// A stream's simulator that keeps its setup in memory and records every card
// call in order. Loads succeed unless `loadSucceeds` is cleared; the check
// refuses with `refusal` when it is not empty.

#include <memory>
#include <string>
#include <vector>

#include "screens/setup/streamcards/SimulatorCards.h"

namespace screens::test {

class RecordingSimulator : public streamcards::SimulatorCards {
  public:
    RecordingSimulator()
        : setup_(std::make_unique<setup::SimSetupRecord>()),
          waves_(
              std::make_unique<std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>>()) {
        setup::SetSimSetupDefaults(*setup_, *waves_);
        // The corners rise in steps of 700, giving 200, 900, 1600 and so on, so each filter index
        // can be told apart by its corner.
        for (int i = 0; i < streamcards::kSimPremodFilters; ++i) corners[i] = 200.0 + 700.0 * i;
    }

    setup::SimSetupRecord& Setup() override { return *setup_; }
    std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>& Waves() override {
        return *waves_;
    }
    std::array<std::string, setup::kSimDynamicWords>& WaveFileNames() override { return files; }
    bool Stopped() const override { return stopped; }
    void SetStopped(bool value) override { stopped = value; }
    bool ValidateSetup(std::string& text) override {
        Call("ValidateSetup");
        // The text is overwritten on success too, so a caller's earlier message is replaced by the
        // empty refusal.
        text = refusal;
        return refusal.empty();
    }
    bool LoadSetup() override {
        Call("LoadSetup");
        // The rate is copied at the moment of the load, so later edits to the setup do not alter
        // it; a failed load keeps the earlier value.
        if (loadSucceeds) loadedRate = setup_->SimBitRate;
        return loadSucceeds;
    }
    bool LoadHeldSetup() override {
        Call("LoadHeldSetup");
        // Zero marks a held load, where an ordinary load leaves the setup's own bit rate.
        if (loadSucceeds) loadedRate = 0;
        return loadSucceeds;
    }
    void TrackDecomSetup(const setup::DecomSetupRecord& decom) override {
        Call("TrackDecomSetup");
        setup_->WordsPerMinorFrame = static_cast<std::uint32_t>(decom.WordsPerFrame);
        setup_->CommonWordLength = decom.CommonWordLength;
    }
    void SelectPremodFilter() override { Call("SelectPremodFilter"); }
    bool SetPremodFilterSelection(std::int32_t index) override {
        Call("SetPremodFilterSelection " + std::to_string(index));
        // The index is kept as given, not held to the filter count, so a test sees exactly what
        // its caller sent.
        filter = index;
        return true;
    }
    bool SetDeviation(std::int32_t value) override {
        Call("SetDeviation " + std::to_string(value));
        deviation = value;
        return true;
    }
    std::int32_t Deviation() const override { return deviation; }
    std::int32_t FilterIndex() const override { return filter; }
    std::int32_t FilterCount() const override { return streamcards::kSimPremodFilters; }
    const std::array<double, streamcards::kSimPremodFilters>& FilterCorners() const override {
        return corners;
    }
    double DeviationMinimum() const override { return deviationMinimum; }
    double DeviationMaximum() const override { return deviationMaximum; }

    // The swap leaves the list empty, so the next Take returns just the calls made in between.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    bool stopped = true;
    bool loadSucceeds = true;
    std::string refusal;
    std::uint32_t loadedRate = 0;
    std::int32_t deviation = 150;
    std::int32_t filter = 0;
    double deviationMinimum = 150.0;
    double deviationMaximum = 6000.0;
    std::array<double, streamcards::kSimPremodFilters> corners{};
    std::array<std::string, setup::kSimDynamicWords> files;
    std::vector<std::string> calls;

  private:
    void Call(const std::string& name) { calls.push_back(name); }

    std::unique_ptr<setup::SimSetupRecord> setup_;
    std::unique_ptr<std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>> waves_;
};

}  // namespace screens::test
