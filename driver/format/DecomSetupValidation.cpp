/*
 * Runs the shared setup validation under the driver's own rules for number texts and the sub-frame
 * ID word. ValidateDecomSetupDriver passes in kDriverRules, whose two adapters unpack the record
 * for checks that take plain numbers. A failing check returns false and leaves its explanation in
 * the reason text.
 */
#include "driver/format/DecomSetupValidation.h"

#include "driver/library/NumberTexts.h"
#include "setup/SetupChecks.h"
#include "setup/SetupValidation.h"

namespace driver {

namespace {

// Numbers in the library's reason texts carry a set count of significant
// digits, as its log writes them.
std::string LogNumber(std::int64_t value, int digits) {
    return FormatNumber(static_cast<double>(value), digits, 0);
}

bool SfidWord(const setup::DecomSetupRecord& record, std::string& reason) {
    return ReportSfidBeyondFrame(record.WordsPerFrame, record.SubFrameIdWord, reason);
}

bool SfidPosition(const setup::DecomSetupRecord& record, std::string& reason) {
    // Only PatternLeads 1 counts as leading, and only direction 0 as counting up.
    return CheckSfidPosition(record.FspLength, record.CommonWordLength, record.SubFrameIdWord,
                             record.WordsPerFrame, record.FirstFrame, record.PatternLeads == 1,
                             record.SubframeDirection == 0, reason);
}

constexpr setup::DecomValidationRules kDriverRules{
    "Appear to have file corruption for simulator, setting defaults", LogNumber, SfidWord,
    SfidPosition};

}  // namespace

bool ReportSfidBeyondFrame(std::int64_t wordsPerFrame, std::int64_t sfidWord, std::string& reason) {
    // Equality passes: with 100 words per frame, word 100 is accepted and 101 refused.
    if (sfidWord <= wordsPerFrame) return true;
    reason = "SFID MUST be less than Words Per Minor Frame " + LogNumber(wordsPerFrame, 4);
    return false;
}

bool CheckSfidPosition(std::int64_t patternLength, std::int64_t commonWordLength,
                       std::int64_t sfidWord, std::int64_t wordsPerFrame, std::int64_t firstFrame,
                       bool patternLeads, bool countsUp, std::string& reason) {
    // Rejects an unusable word length before it goes into the sync pattern's word count.
    if (!setup::CheckCommonWordLength(commonWordLength, reason)) return false;
    const std::int64_t s = setup::SyncPatternWords(patternLength, commonWordLength);
    if (!patternLeads) {
        // A trailing pattern takes the last s words, so with 100 words and s = 2 the highest word
        // allowed is 98.
        if (sfidWord <= wordsPerFrame - s) return true;
        reason = "SfId Word Must be Less than " + LogNumber(wordsPerFrame - s, 4);
        return false;
    }
    const std::int64_t lowest = setup::LowestLeadingSfidWordForLoad(s, firstFrame, countsUp);
    if (sfidWord >= lowest) return true;
    // Counting up, the text names the value just below the limit: a lowest word of 4 reads
    // "Greater than 3".
    reason = "SfId Word Must be Greater than " + LogNumber(countsUp ? lowest - 1 : s, 4);
    return false;
}

bool ValidateDecomSetupDriver(std::int32_t cardKind, setup::DecomSetupRecord* record,
                              std::int32_t* code, std::string& reason) {
    // Cleared first so that text from an earlier call cannot survive a success.
    reason.clear();
    std::int32_t result = setup::kReasonAccepted;
    const bool valid = setup::ValidateDecomSetup(kDriverRules, cardKind, *record, result, reason);
    // The code pointer is optional and is filled on success as well as on refusal.
    if (code != nullptr) *code = result;
    return valid;
}

}  // namespace driver
