#pragma once

// What the simulator page does to its stream's PCM simulator: the setup and
// user waves it edits, the run state it shows, the loads, and the filter and
// deviation that act on the card at once. The program's is the stream's
// simulator adapter (AdapterSimulatorCards); tests record the calls.

#include <array>
#include <cstdint>
#include <string>

#include "setup/DecomSetupRecord.h"
#include "setup/SimSetupRecord.h"
#include "setup/UserDefWaveRecord.h"

namespace screens::streamcards {

inline constexpr int kSimPremodFilters = 16;

class SimulatorCards {
  public:
    virtual ~SimulatorCards() = default;

    virtual setup::SimSetupRecord& Setup() = 0;
    virtual std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>& Waves() = 0;
    virtual std::array<std::string, setup::kSimDynamicWords>& WaveFileNames() = 0;

    // The simulator stands still (it was loaded with bit rate 0); a load of
    // the stream's decommutator keeps it so.
    virtual bool Stopped() const = 0;
    virtual void SetStopped(bool stopped) = 0;

    // The driver library's check; `text` says why a setup is refused.
    virtual bool ValidateSetup(std::string& text) = 0;
    // The setup, waves, filter and deviation to the card: running, or held
    // still with bit rate 0 (the setup keeps its rate).
    virtual bool LoadSetup() = 0;
    virtual bool LoadHeldSetup() = 0;
    virtual void TrackDecomSetup(const setup::DecomSetupRecord& decom) = 0;

    // These act on the card at once.
    virtual void SelectPremodFilter() = 0;
    virtual bool SetPremodFilterSelection(std::int32_t index) = 0;
    virtual bool SetDeviation(std::int32_t value) = 0;

    virtual std::int32_t Deviation() const = 0;
    virtual std::int32_t FilterIndex() const = 0;
    virtual std::int32_t FilterCount() const = 0;
    virtual const std::array<double, kSimPremodFilters>& FilterCorners() const = 0;
    // The deviation's range from the card's EEPROM.
    virtual double DeviationMinimum() const = 0;
    virtual double DeviationMaximum() const = 0;
};

}  // namespace screens::streamcards
