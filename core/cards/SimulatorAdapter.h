#pragma once

// A stream's PCM simulator: its setup and user waves, the premodulation
// filters and deviation of the card's channel, and the held flag that keeps
// the simulator still while the stream's decommutator is loaded.

#include <array>
#include <cstdint>
#include <string>

#include "driver/exports/CardOpenRecord.h"
#include "setup/DecomSetupRecord.h"
#include "setup/SimSetupRecord.h"
#include "setup/UserDefWaveRecord.h"

namespace core::cards {

class progcardclass;

inline constexpr int kPremodFilters = 16;
inline constexpr double kMaxSecondDeviation = 6000.0;

class progsimulatorclass {
  public:
    progsimulatorclass(progcardclass& cards, int stream, std::int32_t cardWord);

    void InitFromOpenRecord(int stream, std::int32_t card, const driver::CardOpenRecord& record,
                            std::int32_t channel);
    bool ValidateSetup(std::string& text);
    // Makes the simulator produce the frame format the decommutator expects.
    void TrackDecomSetup(const setup::DecomSetupRecord& decom);
    bool GetUnderflow(bool& underflow);
    void SelectPremodFilter();
    bool LoadSetup();
    // Loads the setup with bit rate 0, so the simulator stays still. The load
    // goes from a copy: a refused record comes back from the driver as its
    // defaults, and the operator's setup must survive that.
    bool LoadHeldSetup();
    bool SetPremodFilterSelection(std::int32_t index);
    bool SetDeviation(std::int32_t value);
    // The deviation and filter a setup file held; the card gets them with the
    // next load.
    void SetFileSettings(std::int32_t deviation, std::int32_t filterIndex) {
        deviation_ = deviation;
        filterIndex_ = filterIndex;
    }

    setup::SimSetupRecord& Setup() { return setup_; }
    std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>& Waves() { return waves_; }
    std::array<std::string, setup::kSimDynamicWords>& WaveFileNames() { return waveFiles_; }
    bool Held() const { return held_ != 0; }
    void SetHeld(bool held) { held_ = held ? 1 : 0; }
    bool LoadingHeld() const { return loadingHeld_ != 0; }
    std::int32_t Deviation() const { return deviation_; }
    std::int32_t FilterIndex() const { return filterIndex_; }
    std::int32_t FilterCount() const { return filterCount_; }
    const std::array<double, kPremodFilters>& FilterCorners() const { return corners_; }
    double DeviationValue() const { return deviationValue_; }
    double SecondDeviationValue() const { return secondDeviationValue_; }
    bool Underflow() const { return underflow_ != 0; }

  private:
    bool LoadFrom(setup::SimSetupRecord& record, setup::UserDefWaveRecord* waves);

    progcardclass& cards_;
    std::int32_t cardWord_;
    int stream_;
    std::uint8_t loadingHeld_ = 0;
    std::uint8_t held_ = 1;
    setup::SimSetupRecord setup_{};
    std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords> waves_{};
    std::array<std::string, setup::kSimDynamicWords> waveFiles_;
    std::int32_t deviation_ = 150;
    std::int32_t filterIndex_ = 0;
    std::array<double, kPremodFilters> corners_{};
    double deviationValue_ = 150.0;
    double secondDeviationValue_ = 18'500.0;
    std::int32_t filterCount_ = kPremodFilters;
    std::uint8_t underflow_ = 0;
    // The held load's copies (kept here: the setup is 64 KB).
    setup::SimSetupRecord heldCopy_{};
    std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords> heldWaves_{};
};

// The filter count as the channel's EEPROM gives it, held to the table:
// 0 would index entry -1 and anything above 16 past the end.
std::int32_t UsableFilterCount(std::uint32_t eepromCount);

// The premodulation filter for a simulator bit rate and output code.
std::int32_t PremodFilterFor(const std::array<double, kPremodFilters>& corners, std::int32_t count,
                             std::uint32_t bitRate, std::uint32_t outputCode);

}  // namespace core::cards
