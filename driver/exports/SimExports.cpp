/*
 * Checks simulator setups, loads them and drives the simulator's register controls for C callers.
 * A load is checked, copied into the simulator object and then takes one of two paths: to the
 * card's data thread in simulation, or to the hardware otherwise. While the object's record
 * changes, the data thread is held, since Reload hands it pointers into that same object. The
 * register controls share RunSimRegisterCall, which answers for simulation before it looks for a
 * simulator.
 */
#include "driver/exports/SimExports.h"

#include <algorithm>
#include <string>

#include "driver/exports/CallGuards.h"
#include "driver/library/DebugLog.h"
#include "driver/format/DecomSetupLoad.h"
#include "driver/sim/DecomSim.h"
#include "driver/library/NumberTexts.h"
#include "driver/sim/SimDataThread.h"
#include "driver/sim/SimFormat.h"

namespace {

using namespace driver;

constexpr std::int32_t kInvalidSetupLogCode = 255;
constexpr std::uint32_t kSimHeldBitRate = 0;

// The data thread that plays this channel in simulation; none otherwise.
simdatathread* DataThreadOf(const decomchannelclass& channel) {
    // The data thread plays channel 0 alone, so other channels get null even in simulation.
    // Callers must also expect null from the lookup itself and test for it.
    if (!gSimulateMode.load() || channel.Channel() != 0) return nullptr;
    return SimulatorThread(channel.CardIndex());
}

// Keeps the channel's data thread off the simulator's record while it changes.
class DataThreadHold {
  public:
    // A null thread makes the hold do nothing, so callers can create one without asking whether a
    // thread plays the channel.
    explicit DataThreadHold(simdatathread* thread) : thread_(thread) {
        if (thread_ != nullptr) thread_->Hold();
    }
    // Runs on any exit from the enclosing scope, an exception included, so the thread cannot stay
    // held by mistake.
    ~DataThreadHold() {
        if (thread_ != nullptr) thread_->ReleaseHold();
    }
    // A copy would release the same hold a second time.
    DataThreadHold(const DataThreadHold&) = delete;
    DataThreadHold& operator=(const DataThreadHold&) = delete;

  private:
    // Borrowed: the hold neither creates nor deletes the thread, which must outlive it.
    simdatathread* thread_;
};

// The check's answer as a status: a corrupt record comes back as the
// defaults with code 0, which must not read as success.
std::int32_t ValidationStatus(bool valid, std::int32_t code) {
    // Invalid with code 19 answers 19, invalid with code 0 answers 27, and valid answers 0
    // whatever the code holds.
    if (valid) return kStatusOk;
    return code != 0 ? code : kStatusFailed;
}

// A held simulator is loaded stopped, at bit rate 0, whatever rate the
// record carries: that rate is no fault of the record, so neither rate test
// judges it (the check's flag spares the corruption test, and its range
// refusal, which comes last, is the held state), and every other check holds.
bool CheckForLoad(std::int32_t kind, setup::SimSetupRecord* record, bool held, std::int32_t& code,
                  std::string& text) {
    // Overwrites the caller's rate before the check, so the record that is loaded and copied back
    // carries 0.
    if (held) record->SimBitRate = kSimHeldBitRate;
    if (ValidateSimSetupDriver(kind, record, held, &code, text)) return true;
    // Without a hold any refusal stands; with one, any reason except the bit rate does. Forgiving
    // the rate is sound because its range test runs last: reaching it means the other checks have
    // passed.
    if (!held || code != kReasonSimBitRate) return false;
    // Cleared so that the forgiven refusal does not reach the caller as a reason.
    code = 0;
    text.clear();
    return true;
}

// Common path of both load exports. The simulator's own setup is not touched until the check has
// passed, and the caller's record then receives whatever the load left in it.
std::int32_t LoadSimSetup(decomcardclass& card, decomchannelclass& channel,
                          setup::SimSetupRecord* record, setup::UserDefWaveRecord* waves,
                          bool held) {
    decomsimclass* sim = ChannelSimulator(channel);
    if (record == nullptr || sim == nullptr) return kStatusFailed;
    std::int32_t code = 0;
    std::string text;
    if (!CheckForLoad(DaughterDeviceKind(card, channel.Channel()), record, held, code, text)) {
        // The card is logged counting from 1 but the channel from 0: the first channel of the
        // first card reads as card 1, channel 0.
        WriteLogText("Simulator card " + FormatNumber(card.CardIndex() + 1, 1, 0) + " channel " +
                         FormatNumber(channel.Channel(), 2, 0) + " has invalid setup " + text,
                     kInvalidSetupLogCode);
        return ValidationStatus(false, code);
    }

    simdatathread* thread = DataThreadOf(channel);
    // Remains true in simulation, where nothing is sent that could fail.
    bool loaded = true;
    {
        // The hold spans the copy in, the reload and the copy back. Narrowing it would let the
        // thread run on a half-written record.
        const DataThreadHold hold(thread);
        sim->Setup() = *record;
        // The caller's array must have room for kSimDynamicWords waves, as that many are read here
        // and written back below. Null leaves the simulator's waves alone.
        if (waves != nullptr) std::copy_n(waves, setup::kSimDynamicWords, sim->UserWaves().begin());
        // Three cases: a data thread is reloaded; a real card is programmed; a simulated channel
        // without a thread just keeps the stored record and answers success.
        if (thread != nullptr) {
            thread->Reload(&sim->Setup(), waves != nullptr ? sim->UserWaves().data() : nullptr);
        } else if (!gSimulateMode.load()) {
            std::string message;
            loaded = sim->SendCompleteSimSetup(message);
            // Depends on the text, not on the result, so a message from a successful send is
            // logged as well.
            if (!message.empty()) WriteLogText(message, card.CardIndex() + 1);
        }
        *record = sim->Setup();
        if (waves != nullptr) std::copy_n(sim->UserWaves().begin(), setup::kSimDynamicWords, waves);
    }
    return StatusOf(loaded);
}

// body(decomsimclass&) for the register controls, which answer 0 untouched
// in simulation.
template <class Body>
std::int32_t RunSimRegisterCall(std::string_view traceName, std::int32_t card, std::uint8_t channel,
                                Body&& body) {
    return RunChannelCall(traceName, card, channel, [&](decomcardclass&, decomchannelclass& ch) {
        // Comes before the simulator lookup, so in simulation a channel without a simulator also
        // answers 0 here, not 27.
        if (gSimulateMode.load()) return kStatusOk;
        decomsimclass* sim = ChannelSimulator(ch);
        if (sim == nullptr) return kStatusFailed;
        return body(*sim);
    });
}

}  // namespace

extern "C" {

std::int32_t OrvaneDecomSimValidateSetupParams(std::int32_t card, std::uint8_t channel,
                                               setup::SimSetupRecord* record) {
    return RunChannelCall("ApiDecomSimValidateSetupParams", card, channel,
                          [&](decomcardclass& c, decomchannelclass&) {
                              if (record == nullptr) return kStatusFailed;
                              std::int32_t code = 0;
                              std::string text;
                              // The false means not held: the bit rate is judged here, unlike in a
                              // held load. Corrections are made directly in the caller's record.
                              const bool valid = ValidateSimSetupDriver(
                                  DaughterDeviceKind(c, channel), record, false, &code, text);
                              return ValidationStatus(valid, code);
                          });
}

std::int32_t OrvaneDecomSimGetUnderflow(std::int32_t card, std::uint8_t channel) {
    return RunSimRegisterCall("ApiDecomSimGetUnderflow", card, channel, [](decomsimclass& sim) {
        bool underflow = false;
        // A failed read answers 27, which keeps it apart from a real underflow, 25.
        if (!sim.ReadUnderflow(underflow)) return kStatusFailed;
        return underflow ? kStatusSimUnderflow : kStatusOk;
    });
}

std::int32_t OrvaneDecomSimResetStartData(std::int32_t card, std::uint8_t channel) {
    return RunSimRegisterCall("ApiDecomSimResetStartData", card, channel, [](decomsimclass& sim) {
        // The register test short-circuits, so the reset is not attempted on a simulator without
        // registers.
        return StatusOf(sim.HasRegisters() && sim.ResetStartData());
    });
}

std::int32_t OrvaneDecomSimLoadSetup(std::int32_t card, std::uint8_t channel,
                                     setup::SimSetupRecord* record) {
    return RunChannelCall("ApiDecomSimLoadSetup", card, channel,
                          [&](decomcardclass& c, decomchannelclass& ch) {
                              // Null waves keep the simulator's present ones, and without a hold
                              // the record's bit rate must pass the check.
                              return LoadSimSetup(c, ch, record, nullptr, false);
                          });
}

std::int32_t OrvaneDecomSimLoadSetup2(std::int32_t card, std::uint8_t channel,
                                      setup::SimSetupRecord* record,
                                      setup::UserDefWaveRecord* waves, std::uint8_t hold) {
    return RunChannelCall("ApiDecomSimLoadSetup2", card, channel,
                          [&](decomcardclass& c, decomchannelclass& ch) {
                              return LoadSimSetup(c, ch, record, waves, hold != 0);
                          });
}

std::int32_t OrvaneDecomSimLoadWordValuesOnly(std::int32_t card, std::uint8_t channel,
                                              setup::SimSetupRecord* record) {
    return RunChannelCall("ApiDecomSimLoadWordValuesOnly", card, channel,
                          [&](decomcardclass&, decomchannelclass& ch) {
                              decomsimclass* sim = ChannelSimulator(ch);
                              if (record == nullptr || sim == nullptr) return kStatusFailed;
                              simdatathread* thread = DataThreadOf(ch);
                              bool loaded = true;
                              {
                                  const DataThreadHold hold(thread);
                                  // The object takes the whole record, but on a real card just the
                                  // word values are sent; other changed settings stay in the
                                  // object without being programmed by this call.
                                  sim->Setup() = *record;
                                  if (thread != nullptr)
                                      thread->Reload(&sim->Setup(), nullptr);
                                  else if (!gSimulateMode.load())
                                      loaded = sim->SendWordValues();
                                  *record = sim->Setup();
                              }
                              // In simulation this is success once record and simulator exist,
                              // because the flag changes only on the hardware path.
                              return StatusOf(loaded);
                          });
}

std::int32_t OrvaneDecomSimSetPremodFilterSelection(std::int32_t card, std::uint8_t channel,
                                                    std::int32_t* selection) {
    // Handled apart because RunSimRegisterCall would answer 0 in simulation before looking at the
    // argument. This way a null pointer gives 27 in both modes, and the channel guard still runs.
    if (selection == nullptr)
        return RunChannelCall("ApiDecomSimSetPremodFilterSelection", card, channel,
                              [](decomcardclass&, decomchannelclass&) { return kStatusFailed; });
    return RunSimRegisterCall("ApiDecomSimSetPremodFilterSelection", card, channel,
                              [selection](decomsimclass& sim) {
                                  // The pointer is read on the hardware path alone; in simulation
                                  // the caller's selection is neither read nor changed.
                                  return StatusOf(sim.SetPremodFilterSelection(*selection));
                              });
}

std::int32_t OrvaneDecomSimSetDeviation(std::int32_t card, std::uint8_t channel,
                                        std::int32_t* deviation) {
    // Same split as for the filter selection: a missing deviation must fail in simulation too,
    // which the register path would not do.
    if (deviation == nullptr)
        return RunChannelCall("ApiDecomSimSetDeviation", card, channel,
                              [](decomcardclass&, decomchannelclass&) { return kStatusFailed; });
    return RunSimRegisterCall(
        "ApiDecomSimSetDeviation", card, channel,
        [deviation](decomsimclass& sim) { return StatusOf(sim.SetDeviation(*deviation)); });
}

}  // extern "C"
