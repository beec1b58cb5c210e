// The card client's BERT operations. The tester is card 0's first channel;
// its settings and statistics live in stream 0's block.

#include <limits>

#include "common/ProgramLog.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardCall.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "driver/exports/BertExports.h"

namespace core::cards {
namespace {

constexpr std::int32_t kBertLogNumber = 1;

}  // namespace

// Unlike the setters below, a mode switch leaves the statistics as they are.
bool progcardclass::BertSwitchModes(std::uint8_t mode) {
    if (!CheckDllCall()) return false;
    if (CallSlot(table_.OrvaneDecomBertSwitchModes, 0, 0, mode) == 0) return true;
    common::LogInfo("Switch Modes Dll Error ", kBertLogNumber, false);
    return false;
}

// A generator or receiver setting: the call, its line on failure, then the
// statistics start again whatever the result.
#define ORVANE_BERT_SETTER(member, slot, text, ...)                         \
    bool progcardclass::member {                                            \
        if (!CheckDllCall()) return false;                                  \
        const bool done = CallSlot(table_.slot, card, 0, __VA_ARGS__) == 0; \
        if (!done) common::LogInfo(text, kBertLogNumber, false);            \
        ResetBertCounters();                                                \
        return done;                                                        \
    }

// Each line below expands to one progcardclass method that sends its values to the card given by
// the caller. When CheckDllCall refuses, the method returns false before the call, logs nothing
// itself and leaves the statistics alone. BertSetPolarity hands two values through the macro's
// variable arguments, the others one.
ORVANE_BERT_SETTER(BertSelectPattern(std::int32_t card, std::int32_t pattern),
                   OrvaneDecomBertSelectExtendedPattern, "BertSelectPattern Dll error ", pattern)
ORVANE_BERT_SETTER(BertSetClockRate(std::int32_t card, std::int32_t rate),
                   OrvaneDecomBertSetClockRate, "BertSetClockRate Dll error ", rate)
ORVANE_BERT_SETTER(BertSetOutputCode(std::int32_t card, std::int32_t code),
                   OrvaneDecomBertSetOutputCode, "BertSetOutputCode Dll error ", code)
ORVANE_BERT_SETTER(BertSetInputSource(std::int32_t card, std::int32_t source),
                   OrvaneDecomBertSetInputSource, "BertSetInputSource Dll error ", source)
ORVANE_BERT_SETTER(BertSetPolarity(std::int32_t card, std::uint8_t polarity, std::uint8_t second),
                   OrvaneDecomBertSetPolarity, "BertSetPolarity Dll error ", polarity, second)
ORVANE_BERT_SETTER(BertSetKnownError(std::int32_t card, std::uint8_t value),
                   OrvaneDecomBertSetKnownError, "BertSetKnownError Dll error ", value)

#undef ORVANE_BERT_SETTER

void progcardclass::ResetBertCounters() {
    // The statistics are those of stream 0's block whichever card a setter was called for; without
    // that block there is nothing to reset.
    StreamBlock* block = Stream(0);
    if (block == nullptr) return;
    setup::BertSettings& bert = block->bert;
    bert.AccumulatedErrors = 0;
    bert.AvgErrorCount = 0;
    bert.AvgClockCount = 0;
    bert.CurErrorCount = 0;
    bert.CurClockCount = 0;
    bert.NoSync = 0;
    bert.ClockOverflow = 0;
    // Start values for the comparisons in BertGetBitErrorRate: 1.0 stands for "no peak yet", and
    // the largest double makes the first ordinary reading the minimum.
    bert.PeakBer = 1.0;
    bert.MinBer = std::numeric_limits<double>::max();
}

// Takes one reading and folds it into the running statistics. Rate, errors and bits go through
// locals, so a failed read leaves the current values, peak, minimum and total unchanged. NoSync
// and ClockOverflow are handed over by address, so the call can write them in the block directly,
// whatever status it returns.
bool progcardclass::BertGetBitErrorRate(std::int32_t card) {
    if (!CheckDllCall()) return false;
    StreamBlock* block = Stream(0);
    if (block == nullptr) return false;
    setup::BertSettings& bert = block->bert;
    double rate = 0.0;
    std::uint32_t errors = 0;
    std::uint32_t bits = 0;
    const std::int32_t status = CallSlot(table_.OrvaneDecomBertGetBitErrorRate, card, 0, &rate,
                                         &errors, &bits, &bert.NoSync, &bert.ClockOverflow);
    if (status == driver::kStatusBertReadFailed) return false;  // no new reading yet
    if (status != 0) {
        common::LogInfo("BertGetBitErrorRate Dll error ", kBertLogNumber, false);
        return false;
    }
    bert.CurBer = rate;
    bert.CurErrorCount = errors;
    bert.CurClockCount = bits;
    // The reset value 1.0 has to go first, or no lower rate could become the peak. After a reset,
    // a reading of 0.001 takes the peak from 1.0 to 0 to 0.001 and the minimum to 0.001; a second
    // reading of 0.0005 then moves only the minimum.
    if (bert.PeakBer >= 1.0) bert.PeakBer = 0.0;
    if (bert.PeakBer < rate) bert.PeakBer = rate;
    if (bert.MinBer > rate) bert.MinBer = rate;
    bert.AccumulatedErrors += errors;
    return true;
}

// Sends stream 0's stored BERT settings to card 0, then has the stream's bit synchronizer load its
// setup again. True means the sequence was run, not that each step succeeded: the setters' results
// are not looked at, and a failed call shows only in its log line.
bool progcardclass::ApplyStreamBertSetup() {
    if (!options_.bertEnabled) return false;
    StreamBlock* block = Stream(0);
    if (block == nullptr) return false;
    BusyScope busy(*this);
    ResetBertCounters();
    // In simulate mode the cleared statistics are all there is to do; no setting is sent.
    if (SimulateMode()) return true;
    // A reference into the block is enough although every setter resets the counters, because
    // ResetBertCounters writes only statistics and none of the settings read here.
    const setup::BertSettings& bert = block->bert;
    BertSelectPattern(0, static_cast<std::int32_t>(bert.PatternIndex));
    BertSetClockRate(0, static_cast<std::int32_t>(bert.BitRate));
    BertSetOutputCode(0, static_cast<std::int32_t>(bert.OutputCode));
    BertSetInputSource(0, static_cast<std::int32_t>(bert.InputSource));
    BertSetPolarity(0, bert.DataPolarityNormal, bert.ClockPolarityNormal);
    BertSetKnownError(0, bert.KnownErrorMode);
    // One synchronizer at most is reloaded, and `bitsync` goes before `wend` when a block has
    // both. The status goes into a local that is then dropped; for `bitsync` the read also
    // refreshes what LastStatus returns.
    if (block->bitsync) {
        std::int32_t status = 0;
        block->bitsync->GetStatus(status);
        block->bitsync->LoadSetup();
    } else if (block->wend) {
        setup::WendStatusRecord status{};
        block->wend->GetStatus(status);
        block->wend->LoadSetup();
    }
    block->simulator->SelectPremodFilter();
    return true;
}

}  // namespace core::cards
