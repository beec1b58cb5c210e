/*
 * Gives C callers access to a channel's IRIG reader and generator. A call passes through
 * RunIrigCall, which runs the channel guard, looks up the unit and hands it to a lambda whose
 * result becomes the status. Setup loads and track mode changes first write the unit's own setup
 * record and then have the unit send itself complete, so the record must be updated before the
 * send. Simulation is decided inside each body, after the guard and the unit lookup.
 */
#include "driver/exports/IrigExports.h"

#include <string>

#include "common/Clock.h"
#include "driver/exports/CallGuards.h"
#include "driver/library/DebugLog.h"
#include "driver/units/IrigUnit.h"
#include "driver/sim/SimDataThread.h"

namespace {

using namespace driver;

// The modes are unsigned, so one upper limit is enough: a caller's -1 arrives as 4294967295 and is
// refused like 3.
constexpr std::uint32_t kHighestTrackMode = 2;

// An empty reason writes nothing, so such a failure shows in the status alone. Card indexes start
// at 0 and the log counts from 1: index 0 is logged as 1.
void LogFailure(const decomirigclass& irig, const std::string& reason) {
    if (!reason.empty()) WriteLogText(reason, irig.CardIndex() + 1);
}

// Runs the body on the channel's IRIG unit; 27 when the channel has none.
template <class Body>
std::int32_t RunIrigCall(std::string_view traceName, std::int32_t card, std::uint8_t channel,
                         Body&& body) {
    return RunChannelCall(traceName, card, channel,
                          [&](decomcardclass&, decomchannelclass& ch) -> std::int32_t {
                              // Looked up inside the guarded body, where the channel reference
                              // exists; the bodies below can therefore use the unit without a null
                              // test.
                              decomirigclass* irig = ChannelIrig(ch);
                              if (irig == nullptr) return kStatusFailed;
                              return body(*irig);
                          });
}

// Stores a changed track mode and reprograms the unit with it.
std::int32_t ChangeTrackMode(decomirigclass& irig, std::uint32_t& field, std::uint32_t mode) {
    // Refused before the field is touched, so the setup keeps its old mode and nothing is sent.
    if (mode > kHighestTrackMode) {
        WriteLogText("Invalid IRIG track mode", irig.CardIndex() + 1);
        return kStatusFailed;
    }
    // Stays true when the mode is unchanged, so repeating the current mode answers 0 without a
    // send.
    bool done = true;
    if (mode != field) {
        // The field is a reference into the unit's setup, so this store must come before the send
        // that reads the setup. With the field at 0, mode 2 stores 2 and sends.
        field = mode;
        std::string reason;
        // The simulation test comes first and short-circuits, so a simulated unit keeps the new
        // mode without a send.
        done = gSimulateMode.load() || irig.SendCompleteIrigSetup(reason);
        if (!done && !gSimulateMode.load()) LogFailure(irig, reason);
    }
    SpeakerClick();
    return StatusOf(done);
}

}  // namespace

extern "C" {

std::int32_t OrvaneDecomIrigGetStatus(std::int32_t card, std::uint8_t channel,
                                      std::int32_t* status) {
    return RunIrigCall("ApiDecomIrigGetStatus", card, channel,
                       [&](decomirigclass& irig) -> std::int32_t {
                           if (status == nullptr) return kStatusFailed;
                           if (gSimulateMode.load()) {
                               *status = kIrigStatusRunning;
                               return kStatusOk;
                           }
                           *status = 0;
                           // The read goes to a local and is copied out on success; after a failed
                           // read the caller finds the 0 stored above, not a partial value.
                           std::int32_t value = 0;
                           if (!irig.ReadStatus(value)) return kStatusFailed;
                           *status = value;
                           return kStatusOk;
                       });
}

std::int32_t OrvaneDecomIrigGetNowTime(std::int32_t card, std::uint8_t channel,
                                       double* secondsOfYear) {
    return RunIrigCall("ApiDecomIrigGetNowTime", card, channel,
                       [&](decomirigclass& irig) -> std::int32_t {
                           if (secondsOfYear == nullptr) return kStatusFailed;
                           if (gSimulateMode.load()) {
                               *secondsOfYear = common::LocalTimeOfYearSeconds();
                               return kStatusOk;
                           }
                           *secondsOfYear = 0;
                           // Tested after the caller's time was zeroed, so a unit without card
                           // registers answers 27 and leaves 0 there.
                           if (!irig.Registers().HasCard()) return kStatusFailed;
                           return StatusOf(irig.GetIrigNowTime(*secondsOfYear));
                       });
}

std::int32_t OrvaneDecomIrigLoadSetup(std::int32_t card, std::uint8_t channel,
                                      setup::IrigSetupRecord* record) {
    return RunIrigCall("ApiDecomIrigLoadSetup", card, channel,
                       [&](decomirigclass& irig) -> std::int32_t {
                           if (record == nullptr) return kStatusFailed;
                           // The send takes no record argument: it works from the unit's own
                           // setup, which must hold the caller's values first.
                           irig.Setup() = *record;
                           // The simulator thread belongs to the card and is retimed from channel
                           // 0 alone; loads on other channels leave its timing as it is.
                           if (gSimulateMode.load() && channel == 0) RetimeSimulatorThread(card);
                           std::string reason;
                           // Runs in simulation too, unlike the send in ChangeTrackMode; there its
                           // result is neither logged nor reported.
                           const bool done = irig.SendCompleteIrigSetup(reason);
                           if (!done && !gSimulateMode.load()) LogFailure(irig, reason);
                           // The copy back below does not depend on the send's result, so after a
                           // failure the caller still receives the setup the unit now holds.
                           SpeakerClick();
                           *record = irig.Setup();
                           return StatusOf(done || gSimulateMode.load());
                       });
}

std::int32_t OrvaneDecomIrigSeedTime(std::int32_t card, std::uint8_t channel,
                                     double secondsOfYear) {
    return RunIrigCall("ApiDecomIrigSeedTime", card, channel,
                       [&](decomirigclass& irig) -> std::int32_t {
                           std::string reason;
                           const bool done = irig.SeedIrigReaderTime(secondsOfYear, reason);
                           if (!done && !gSimulateMode.load()) LogFailure(irig, reason);
                           SpeakerClick();
                           return StatusOf(done || gSimulateMode.load());
                       });
}

std::int32_t OrvaneDecomIrigSeedGenTime(std::int32_t card, std::uint8_t channel,
                                        double secondsOfYear) {
    return RunIrigCall("ApiDecomIrigSeedGenTime", card, channel,
                       [&](decomirigclass& irig) -> std::int32_t {
                           // This seed hands back no reason text, so outside simulation a failure
                           // shows as 27 without a log line from here.
                           const bool done = irig.SeedIrigGeneratorTime(secondsOfYear);
                           SpeakerClick();
                           return StatusOf(done || gSimulateMode.load());
                       });
}

std::int32_t OrvaneDecomIrigSetTrackMode(std::int32_t card, std::uint8_t channel,
                                         std::uint32_t mode) {
    return RunIrigCall("ApiDecomIrigSetTrackMode", card, channel,
                       [&](decomirigclass& irig) -> std::int32_t {
                           // Passing the field by reference lets reader and generator share one
                           // routine; the choice of field is the sole difference between the two
                           // exports.
                           return ChangeTrackMode(irig, irig.Setup().ReaderTrackMode, mode);
                       });
}

std::int32_t OrvaneDecomIrigSetGenTrackMode(std::int32_t card, std::uint8_t channel,
                                            std::uint32_t mode) {
    return RunIrigCall("ApiDecomIrigSetGenTrackMode", card, channel,
                       [&](decomirigclass& irig) -> std::int32_t {
                           return ChangeTrackMode(irig, irig.Setup().GeneratorTrackMode, mode);
                       });
}

}  // extern "C"
