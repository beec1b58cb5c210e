/*
 * Carries reset, status and setup calls to the demodulator on channel position A's daughter card.
 * RunWendCall supplies the card; each body then checks its record pointer if it has one, answers
 * early in simulation, and only then touches the hardware. Status calls share one mutex and the
 * status kept by the daughter object, while an accepted setup goes on to program channel A's codes
 * through SetDecomCodes.
 */
#include "driver/exports/WendExports.h"

#include <mutex>

#include "driver/exports/CallGuards.h"
#include "driver/format/CompleteSetup.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/daughter/WendDemod.h"

namespace {

using namespace driver;

constexpr double kWendStatusFreshSeconds = 1.0;

// The age check, the read and the copy of the kept status make one step, so
// concurrent callers never see a half-written status nor read the card twice.
std::mutex gWendStatusLock;

// Dereferences without a test, so it may be used only where the channel-A daughter object is known
// to exist, as inside a RunWendCall body.
daughtercardclass& WendDaughter(decomcardclass& card) { return *card.Daughter(0); }

}  // namespace

namespace driver {

void ApplyWendCodes(decomcardclass& card, const setup::WendSetupRecord& setup) {
    if (gSimulateMode.load()) return;
    decomchannelclass* channelA = card.Channel(0);
    if (channelA == nullptr || !channelA->Usable()) return;
    SetDecomCodes(*channelA, static_cast<std::int32_t>(setup.InputCode),
                  static_cast<std::int32_t>(setup.OutputCode));
}


}  // namespace driver

extern "C" {

ORVANE_MODULE_EXPORT std::int32_t OrvaneSendWendResetCmd(std::int32_t card) {
    return RunWendCall("OrvaneSendWendResetCmd", card, [&](decomcardclass& c) -> std::int32_t {
        if (gSimulateMode.load()) return kStatusOk;
        return WendDaughter(c).SendWendResetCmd() ? kStatusOk : kStatusNoWend;
    });
}

ORVANE_MODULE_EXPORT std::int32_t OrvaneGetWendStatus(std::int32_t card,
                                                      setup::WendStatusRecord* status) {
    return RunWendCall("OrvaneGetWendStatus", card, [&](decomcardclass& c) -> std::int32_t {
        // Tested before the simulation flag, so a null record fails in simulation too.
        if (status == nullptr) return kStatusFailed;
        if (gSimulateMode.load()) return kStatusOk;
        daughtercardclass& daughter = WendDaughter(c);
        // One mutex serves all cards and stays held during the hardware read, so a slow read on
        // one card delays status callers of another.
        std::lock_guard lock(gWendStatusLock);
        // At an age of 0.4 s the kept copy is returned; at exactly 1.0 s the card is read again.
        if (daughter.SecondsSinceWendStatus() < kWendStatusFreshSeconds) {
            *status = daughter.LastWendStatus();
            return kStatusOk;
        }
        return daughter.ReadWendStatus(*status) ? kStatusOk : kStatusNoWend;
    });
}

ORVANE_MODULE_EXPORT std::int32_t OrvaneLoadWendSetup(std::int32_t card,
                                                      setup::WendSetupRecord* setup) {
    return RunWendCall("OrvaneLoadWendSetup", card, [&](decomcardclass& c) -> std::int32_t {
        if (setup == nullptr) return kStatusFailed;
        if (gSimulateMode.load()) return kStatusOk;
        // The send comes first: a refused setup leaves channel A's codes as they were, and an
        // accepted one is applied from the record as the send left it.
        if (!WendDaughter(c).SendCompleteWendSetup(*setup)) return kStatusNoWend;
        ApplyWendCodes(c, *setup);
        return kStatusOk;
    });
}

}  // extern "C"
