/*
 * Declares the simulator page's interface as a thin layer over one simulator adapter. The adapter
 * is only forward declared, so code that includes this header does not pull in the adapter's own
 * header.
 */
#pragma once

// The simulator page's operations over the stream's simulator adapter.

#include "screens/setup/streamcards/SimulatorCards.h"

namespace core::cards {
class progsimulatorclass;
}

namespace screens::streamcards {

// Holds no state but the reference, so several of these over one adapter would show and change the
// same setup.
class AdapterSimulatorCards : public SimulatorCards {
  public:
    explicit AdapterSimulatorCards(core::cards::progsimulatorclass& simulator)
        : simulator_(simulator) {}

    setup::SimSetupRecord& Setup() override;
    std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>& Waves() override;
    std::array<std::string, setup::kSimDynamicWords>& WaveFileNames() override;
    bool Stopped() const override;
    void SetStopped(bool stopped) override;
    bool ValidateSetup(std::string& text) override;
    bool LoadSetup() override;
    bool LoadHeldSetup() override;
    void TrackDecomSetup(const setup::DecomSetupRecord& decom) override;
    void SelectPremodFilter() override;
    bool SetPremodFilterSelection(std::int32_t index) override;
    bool SetDeviation(std::int32_t value) override;
    std::int32_t Deviation() const override;
    std::int32_t FilterIndex() const override;
    std::int32_t FilterCount() const override;
    const std::array<double, kSimPremodFilters>& FilterCorners() const override;
    double DeviationMinimum() const override;
    double DeviationMaximum() const override;

  private:
    // Not owned: the adapter must outlive this object, and the reference cannot be moved to
    // another adapter later.
    core::cards::progsimulatorclass& simulator_;
};

}  // namespace screens::streamcards
