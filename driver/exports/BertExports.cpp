/*
 * C entry points that configure a channel's bit error rate test and read its results. Each one
 * hands a lambda to a guard, which supplies the card and channel objects, and returns a status
 * code. The setters share RunBertSetter, which turns a refusal into a failure status and clicks
 * the speaker on success. Settings live in the channel's BertState; where a helper has to act on a
 * stored setting, the setting is written first. The mode switch goes through the general channel
 * guard instead of the BERT one.
 */
#include "driver/exports/BertExports.h"

#include <type_traits>

#include "driver/units/BertChannel.h"
#include "driver/exports/CallGuards.h"
#include "driver/library/DebugLog.h"
#include "driver/sim/DecomSim.h"

namespace {

using namespace driver;

constexpr std::int32_t kSimulatedBertLogCode = 29;

// The BERT guard's frame for a setter: the setting, then the click and 0.
// A setting that answers false was refused: 27, without the click.
template <class Apply>
std::int32_t RunBertSetter(std::string_view traceName, std::int32_t card, std::uint8_t channel,
                           Apply&& apply) {
    return RunBertChannelCall(
        traceName, card, channel,
        [&](decomcardclass& c, decomchannelclass& ch, std::int32_t) -> std::int32_t {
            // Chosen at compile time from the lambda's return type; the call inside decltype is
            // never run, so the setting is applied once. Only an exact bool counts as an answer: a
            // lambda returning an int would take the other branch and its result would be dropped.
            if constexpr (std::is_same_v<decltype(apply(c, ch, ch.Bert())), bool>) {
                if (!apply(c, ch, ch.Bert())) return kStatusFailed;
            } else {
                apply(c, ch, ch.Bert());
            }
            // Reached only when the setting was accepted, so the click confirms success.
            SpeakerClick();
            return kStatusOk;
        });
}

// Shared by both pattern setters. SelectBertGeneratorPattern receives the channel but not the
// type, so it runs last, after the type has been stored and selected.
void ApplyPatternType(decomchannelclass& channel, std::int32_t type) {
    channel.Bert().patternType = type;
    SelectBertPatternType(channel, type);
    SelectBertGeneratorPattern(channel);
}

}  // namespace

extern "C" {

ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSwitchModes(std::int32_t card,
                                                             std::uint8_t channel,
                                                             std::uint8_t mode) {
    return RunChannelCall("ApiDecomBertSwitchModes", card, channel,
                          [&](decomcardclass& c, decomchannelclass& ch) -> std::int32_t {
                              // Checked before SwitchBertMode, so in simulation the request is
                              // logged and refused and no switch is attempted.
                              if (gSimulateMode.load()) {
                                  WriteLogText(
                                      "Card is being simulated, no simulation of Bert incorporated",
                                      kSimulatedBertLogCode);
                                  return kStatusNotBertMode;
                              }
                              // The result of the switch goes back as the status. This path does
                              // not use RunBertSetter, so it adds no click of its own.
                              return SwitchBertMode(c, &ch, mode);
                          });
}

ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSelectPattern(std::int32_t card,
                                                               std::uint8_t channel,
                                                               std::int32_t select) {
    return RunBertSetter("ApiDecomBertSelectPattern", card, channel,
                         [&](decomcardclass&, decomchannelclass& ch, BertState& bert) {
                             // patternSelect keeps the caller's number, while the type is reduced
                             // to 0 or 1: a select of 3 is stored as 3 and applies type 1.
                             bert.patternSelect = select;
                             ApplyPatternType(ch, select != 0 ? 1 : 0);
                         });
}

// Passes the type through unreduced, unlike OrvaneDecomBertSelectPattern, and does not write
// patternSelect itself. No range check is made at this level.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSelectExtendedPattern(std::int32_t card,
                                                                       std::uint8_t channel,
                                                                       std::int32_t type) {
    return RunBertSetter("ApiDecomBertSelectExtendedPattern", card, channel,
                         [&](decomcardclass&, decomchannelclass& ch, BertState&) {
                             ApplyPatternType(ch, type);
                         });
}

ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSetClockRate(std::int32_t card,
                                                              std::uint8_t channel,
                                                              std::int32_t rate) {
    return RunBertSetter("ApiDecomBertSetClockRate", card, channel,
                         [&](decomcardclass&, decomchannelclass& ch, BertState&) {
                             // The helper's answer is returned, not discarded, because
                             // RunBertSetter reads a bool false as a refusal and then reports
                             // kStatusFailed.
                             return SetBertClockRate(ch, rate);
                         });
}

ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSetOutputCode(std::int32_t card,
                                                               std::uint8_t channel,
                                                               std::int32_t code) {
    return RunBertSetter("ApiDecomBertSetOutputCode", card, channel,
                         [&](decomcardclass&, decomchannelclass& ch, BertState&) {
                             // Returned for the same reason as the clock rate: a bool false
                             // becomes kStatusFailed without a click.
                             return SetBertOutputCode(ch, code);
                         });
}

ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSetKnownError(std::int32_t card,
                                                               std::uint8_t channel,
                                                               std::uint8_t on) {
    return RunBertSetter("ApiDecomBertSetKnownError", card, channel,
                         [&](decomcardclass&, decomchannelclass& ch, BertState& bert) {
                             // Any non-zero byte turns insertion on. The state is written before
                             // the simulator is looked up, so the setting is kept for a channel
                             // that has none.
                             bert.knownError = on != 0;
                             // A channel without a simulator is not an error: the call still
                             // clicks and answers kStatusOk.
                             if (decomsimclass* sim = ChannelSimulator(ch))
                                 sim->SetKnownErrorInsertion(bert.knownError);
                         });
}

ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSetInputSource(std::int32_t card,
                                                                std::uint8_t channel,
                                                                std::int32_t source) {
    return RunBertSetter("ApiDecomBertSetInputSource", card, channel,
                         [&](decomcardclass& c, decomchannelclass& ch, BertState& bert) {
                             // Stored before the reload, which gets only the card and channel and
                             // so cannot be told the new source directly.
                             bert.inputSource = source;
                             ReloadForBertOnCard(c, ch);
                         });
}

ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertSetPolarity(std::int32_t card,
                                                             std::uint8_t channel,
                                                             std::uint8_t dataNormal,
                                                             std::uint8_t clockNormal) {
    return RunBertSetter("ApiDecomBertSetPolarity", card, channel,
                         [&](decomcardclass& c, decomchannelclass& ch, BertState& bert) {
                             // Both polarities are stored before the single reload, so the
                             // hardware is not reloaded with one new and one old value. Any
                             // non-zero argument means normal polarity.
                             bert.dataPolarityNormal = dataNormal != 0;
                             bert.clockPolarityNormal = clockNormal != 0;
                             ReloadForBertOnCard(c, ch);
                         });
}

// Reads the counters once and copies the channel's results out. It uses the BERT guard directly,
// not RunBertSetter, so a successful read makes no click here.
ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomBertGetBitErrorRate(
    std::int32_t card, std::uint8_t channel, double* rate, std::uint32_t* errors,
    std::uint32_t* bits, std::uint8_t* notValid, std::uint8_t* flag5) {
    return RunBertChannelCall(
        "ApiDecomBertGetBitErrorRate", card, channel,
        [&](decomcardclass&, decomchannelclass& ch, std::int32_t) -> std::int32_t {
            // All five pointers are required. One null fails the call before anything is read or
            // written, so the other outputs keep their values.
            if (rate == nullptr || errors == nullptr || bits == nullptr || notValid == nullptr ||
                flag5 == nullptr)
                return kStatusFailed;
            // The result is held back until the outputs are filled.
            const bool read = ReadBitErrorRate(ch);
            // Bound by reference to the channel's state, from which all five outputs are taken.
            const BertState& bert = ch.Bert();
            *rate = bert.bitErrorRate;
            *errors = bert.errorCount;
            *bits = bert.bitCount;
            *notValid = bert.notValid ? 1 : 0;
            *flag5 = bert.flag5 ? 1 : 0;
            // After a failed read the outputs have still been written, from whatever the state
            // holds. Callers must check the status before using the numbers; kStatusBertReadFailed
            // tells this case apart from a null pointer, which gives kStatusFailed.
            return read ? kStatusOk : kStatusBertReadFailed;
        });
}

}  // extern "C"
