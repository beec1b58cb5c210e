/*
 * Holds one stream's bit synchronizer state and passes its work to the card client under the
 * stream's number. GetStatus, GetFspCount and the reads built on GuardedRead share the flag
 * `busy_`: the first to set it makes the card call, and one that finds it set returns without
 * waiting. Setup loads and the FSP mode switches do not take that flag. Setup changes go through
 * TakeSetup, which puts the former record back when the load fails.
 */
#include "core/cards/BitsyncAdapter.h"

#include <algorithm>

#include "core/cards/CardClient.h"

namespace core::cards {

// The firmware word is held to 3 to 11 and the flag is set above 3: a word of 2 counts as 3 and
// gives 0, while 4 gives 1.
progbitsyncclass::progbitsyncclass(progcardclass& cards, int stream, std::int32_t cardWord,
                                   std::int32_t model, std::int32_t firmwareWord, bool kind1Or3,
                                   std::uint8_t option1, std::uint8_t option2)
    : cards_(cards),
      cardWord_(cardWord),
      model_(model),
      model4Or5_(model == 4 || model == 5 ? 1 : 0),
      stream_(stream),
      newerFirmware_(std::clamp(firmwareWord, 3, 11) > 3 ? 1 : 0) {
    // The defaults go in first, so that the three flags set after them stand.
    setup::SetBitsyncOptionsDefaults(options_);
    options_.AdapterFlag = kind1Or3 ? 0 : 1;
    options_.HasLinkAnalysis = option1;
    options_.HasConfidenceSums = option2;
    setup::SetBitsyncSetupDefaults(static_cast<std::uint32_t>(model), setup_);
}

bool progbitsyncclass::GetStatus(std::int32_t& status) {
    if (busy_.exchange(1) != 0) return true;
    std::int32_t value = 0;
    const bool done = cards_.GetBitsyncStatus(stream_, value);
    // Stored even when the call fails, so LastStatus and the caller then see whatever the call
    // left in `value`, which starts at 0.
    lastStatus_ = value;
    status = value;
    busy_.store(0);
    return done;
}

bool progbitsyncclass::LoadSetup() { return TakeSetup(setup_); }

// The new record is in `setup_` before the card answers, so Setup() already shows it while the
// load runs.
bool progbitsyncclass::TakeSetup(setup::BitsyncSetupRecord record) {
    const setup::BitsyncSetupRecord previous = setup_;
    setup_ = record;
    setup_.QuickReactMode = cards_.BitsyncQuickReact();
    if (LoadSetup(setup_)) return true;
    setup_ = previous;
    // Must follow the restore: the read writes into `setup_`, and the other order would overwrite
    // what the card reported with the former record.
    ReadSetupFromCard();
    return false;
}

bool progbitsyncclass::LoadSetup(const setup::BitsyncSetupRecord& record) {
    setup::BitsyncSetupRecord sent = record;
    sent.QuickReactMode = cards_.BitsyncQuickReact();
    const bool loaded = cards_.LoadBitsyncSetup(stream_, sent);
    // The count starts again even when the load failed.
    fspCount_ = 0;
    return loaded;
}

bool progbitsyncclass::ReadSetupFromCard() { return cards_.ReadTarnBitsyncSetup(stream_, setup_); }

bool progbitsyncclass::EnableFspSigQualMode(const std::uint32_t (&mode)[5]) {
    const bool enabled = cards_.EnableFspSigQualMode(stream_, mode);
    fspEnabled_ = enabled ? 1 : 0;
    fspCount_ = 0;
    return enabled;
}

bool progbitsyncclass::DisableFspSigQualMode() {
    const bool done = cards_.DisableFspSigQualMode(stream_);
    // Cleared whatever the card answered, so GetFspCount gives 0 from then on without a card call.
    fspEnabled_ = 0;
    fspCount_ = 0;
    return done;
}

bool progbitsyncclass::GetFspCount(std::uint16_t& count) {
    if (fspEnabled_ == 0) {
        count = 0;
        return true;
    }
    // While another read runs, the caller gets the last count kept and success; a card read that
    // fails gives that same count but returns false.
    if (busy_.exchange(1) != 0) {
        count = fspCount_;
        return true;
    }
    std::uint16_t value = 0;
    const bool done = cards_.GetFspCount(stream_, value);
    if (done) fspCount_ = value;
    count = fspCount_;
    busy_.store(0);
    return done;
}

// Runs one of the card client's reads on the shared `options_` and copies the whole block out, so
// `out` also carries what earlier reads of other kinds left there. The copy is made even when the
// read fails, and before `busy_` is released, so that no other guarded read changes the block
// halfway through.
bool progbitsyncclass::GuardedRead(Read read, setup::BitsyncOptionsRecord& out) {
    if (busy_.exchange(1) != 0) return true;
    const bool done = (cards_.*read)(stream_, options_);
    out = options_;
    busy_.store(0);
    return done;
}

bool progbitsyncclass::GetProgrammedBitRate(setup::BitsyncOptionsRecord& out) {
    return GuardedRead(&progcardclass::GetBitsyncProgrammedBitRate, out);
}
bool progbitsyncclass::GetConfidenceLevel(setup::BitsyncOptionsRecord& out) {
    return GuardedRead(&progcardclass::GetBitsyncConfidenceLevel, out);
}
bool progbitsyncclass::GetOperationalStatus(setup::BitsyncOptionsRecord& out) {
    return GuardedRead(&progcardclass::GetBitsyncOperationalStatus, out);
}
bool progbitsyncclass::GetLinkAnalysisStatus(setup::BitsyncOptionsRecord& out) {
    return GuardedRead(&progcardclass::GetLinkAnalysisStatus, out);
}
bool progbitsyncclass::GetBIT(setup::BitsyncOptionsRecord& out) {
    return GuardedRead(&progcardclass::GetBitsyncBIT, out);
}
bool progbitsyncclass::GetLinkAnalysisBitCount(setup::BitsyncOptionsRecord& out) {
    return GuardedRead(&progcardclass::GetLinkAnalysisBitCount, out);
}
bool progbitsyncclass::GetLinkAnalysisErrorCount(setup::BitsyncOptionsRecord& out) {
    return GuardedRead(&progcardclass::GetLinkAnalysisErrorCount, out);
}
bool progbitsyncclass::GetOffsetFrequency(setup::BitsyncOptionsRecord& out) {
    return GuardedRead(&progcardclass::GetOffsetFrequency, out);
}
bool progbitsyncclass::GetSignalVoltage(setup::BitsyncOptionsRecord& out) {
    return GuardedRead(&progcardclass::GetSignalVoltage, out);
}
bool progbitsyncclass::GetEstimatedEsNo(setup::BitsyncOptionsRecord& out) {
    return GuardedRead(&progcardclass::GetEstimatedEsNo, out);
}

}  // namespace core::cards
