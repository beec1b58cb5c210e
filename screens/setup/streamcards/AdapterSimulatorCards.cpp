/*
 * Answers the simulator page by calling the stream's simulator adapter and handing back its result
 * unchanged. Setup, Waves and WaveFileNames return references, so the page's edits land in the
 * adapter's records at once, and the load calls take no record because the adapter works from what
 * it holds. Nothing is cached here, so a getter gives the adapter's present value.
 */
#include "screens/setup/streamcards/AdapterSimulatorCards.h"

#include "core/cards/SimulatorAdapter.h"

namespace screens::streamcards {

// FilterCorners returns the adapter's array as one of kSimPremodFilters (16) doubles, so the
// page's count and the adapter's must stay equal; changing just one stops the build here.
static_assert(kSimPremodFilters == core::cards::kPremodFilters);

setup::SimSetupRecord& AdapterSimulatorCards::Setup() { return simulator_.Setup(); }

std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>& AdapterSimulatorCards::Waves() {
    return simulator_.Waves();
}

std::array<std::string, setup::kSimDynamicWords>& AdapterSimulatorCards::WaveFileNames() {
    return simulator_.WaveFileNames();
}

// The page's "stopped" is the adapter's "held"; no second flag is kept that could drift from it.
bool AdapterSimulatorCards::Stopped() const { return simulator_.Held(); }

void AdapterSimulatorCards::SetStopped(bool stopped) { simulator_.SetHeld(stopped); }

bool AdapterSimulatorCards::ValidateSetup(std::string& text) {
    return simulator_.ValidateSetup(text);
}

bool AdapterSimulatorCards::LoadSetup() { return simulator_.LoadSetup(); }

bool AdapterSimulatorCards::LoadHeldSetup() { return simulator_.LoadHeldSetup(); }

void AdapterSimulatorCards::TrackDecomSetup(const setup::DecomSetupRecord& decom) {
    simulator_.TrackDecomSetup(decom);
}

void AdapterSimulatorCards::SelectPremodFilter() { simulator_.SelectPremodFilter(); }

bool AdapterSimulatorCards::SetPremodFilterSelection(std::int32_t index) {
    return simulator_.SetPremodFilterSelection(index);
}

bool AdapterSimulatorCards::SetDeviation(std::int32_t value) {
    return simulator_.SetDeviation(value);
}

std::int32_t AdapterSimulatorCards::Deviation() const { return simulator_.Deviation(); }

std::int32_t AdapterSimulatorCards::FilterIndex() const { return simulator_.FilterIndex(); }

std::int32_t AdapterSimulatorCards::FilterCount() const { return simulator_.FilterCount(); }

const std::array<double, kSimPremodFilters>& AdapterSimulatorCards::FilterCorners() const {
    return simulator_.FilterCorners();
}

// The adapter's DeviationValue serves as the lower end of the range and SecondDeviationValue as
// the upper; the present setting comes from Deviation().
double AdapterSimulatorCards::DeviationMinimum() const { return simulator_.DeviationValue(); }

double AdapterSimulatorCards::DeviationMaximum() const { return simulator_.SecondDeviationValue(); }

}  // namespace screens::streamcards
