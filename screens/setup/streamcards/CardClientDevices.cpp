/*
 * Carries out the setup pages' device operations by calling the bit synchronizer, Wend and IRIG
 * adapters. Setup returns the adapter's record for editing in place; a load then sends a setup
 * and, when it fails, turns the adapter's false into a text for the caller. The IRIG time seeds
 * take another path: they go through the card client, by stream number.
 */
#include "screens/setup/streamcards/CardClientDevices.h"

#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/WendAdapter.h"

namespace screens::streamcards {
namespace {

// The card client logs the card's own failure line; the page logs this one.
constexpr char kLoadFailed[] = "Load Setup Failed For Stream ";

}  // namespace

setup::BitsyncSetupRecord& CardClientBitsync::Setup() { return adapter_.Setup(); }
// The options block holds its flags as numbers; any value but 0 counts as set.
bool CardClientBitsync::HasLinkAnalysis() const { return adapter_.Options().HasLinkAnalysis != 0; }
bool CardClientBitsync::HasConfidenceSums() const {
    return adapter_.Options().HasConfidenceSums != 0;
}
bool CardClientBitsync::DensityView() const { return adapter_.Model4Or5(); }
bool CardClientBitsync::FspOption() const { return adapter_.FspOption() != 0; }
bool CardClientBitsync::FspEnabled() const { return adapter_.FspEnabled(); }
bool CardClientBitsync::LinkAnalysisReadable() const { return adapter_.NewerFirmware(); }

// Loads the record it is handed, not the one Setup() returns, so edits made there meanwhile do not
// enter this load. `failure` is written only when the load fails.
bool CardClientBitsync::LoadSetup(const setup::BitsyncSetupRecord& record,
                                  std::string& failure) {
    if (adapter_.LoadSetup(record)) return true;
    failure = "Load Bitsync Failed";
    return false;
}

bool CardClientBitsync::EnableFspSigQualMode(const std::uint32_t (&mode)[5]) {
    return adapter_.EnableFspSigQualMode(mode);
}
bool CardClientBitsync::DisableFspSigQualMode() { return adapter_.DisableFspSigQualMode(); }
bool CardClientBitsync::GetFspCount(std::uint16_t& count) { return adapter_.GetFspCount(count); }

// All the reads fill the same record one after another, so `out` is complete only when this
// returns; use it from another thread only after that.
void CardClientBitsync::ReadLinkAnalysis(setup::BitsyncOptionsRecord& out) {
    adapter_.GetOperationalStatus(out);
    adapter_.GetSignalVoltage(out);
    adapter_.GetOffsetFrequency(out);
    adapter_.GetLinkAnalysisBitCount(out);
    adapter_.GetBIT(out);
    adapter_.GetProgrammedBitRate(out);
    adapter_.GetEstimatedEsNo(out);
    adapter_.GetLinkAnalysisErrorCount(out);
    adapter_.GetLinkAnalysisStatus(out);
}

setup::WendSetupRecord& CardClientWend::Setup() { return adapter_.Setup(); }
bool CardClientWend::LoadSetup(std::string& failure) {
    if (adapter_.LoadSetup()) return true;
    failure = std::string("Wend ") + kLoadFailed;
    return false;
}
bool CardClientWend::SendResetCmd() { return adapter_.SendResetCmd(); }

setup::IrigSetupRecord& CardClientIrig::Setup() { return adapter_.Setup(); }
bool CardClientIrig::LoadSetup(std::string& failure) {
    if (adapter_.LoadSetup()) return true;
    // Streams count from 0 in the code and from 1 in the text: a failure on stream 0 reads "Irig
    // Load Setup Failed For Stream 1".
    failure = std::string("Irig ") + kLoadFailed + std::to_string(stream_ + 1);
    return false;
}
bool CardClientIrig::SeedReaderTime(double seconds) {
    // The card client is told whether this adapter has a generator, asked anew at each call, for
    // the reader's seed as well as the generator's.
    return cards_.SeedIrigTime(stream_, adapter_.HasGenerator(), seconds);
}
bool CardClientIrig::SeedGeneratorTime(double seconds) {
    return cards_.SeedIrigGenTime(stream_, adapter_.HasGenerator(), seconds);
}

}  // namespace screens::streamcards
