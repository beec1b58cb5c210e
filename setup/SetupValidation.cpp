/*
 * Decides whether a decommutator or simulator setup may be used, repairing a few fields in place
 * and turning the first failed check into a reason number and a text. Both validators follow the
 * same path: set the reason to accepted, deal with corruption, then check sync pattern, frame
 * size, subframes and subframe-ID word in that order. The later steps rely on the earlier ones,
 * above all where the ID word becomes an array index. A false result with reason 0 means the
 * record was reset to defaults, so callers need both the return value and the reason.
 */
#include "setup/SetupValidation.h"

#include <algorithm>
#include <array>

#include "common/ProgramLog.h"
#include "setup/CardLimits.h"
#include "setup/RecordText.h"
#include "setup/SetupChecks.h"

namespace setup {

namespace {

constexpr std::int32_t kCorruptionLogCode = 255;

// Returns false so that a caller can store the reason and leave in one statement; the failed check
// has already been handed the text to fill.
bool Fail(std::int32_t failedReason, std::int32_t& reason) {
    reason = failedReason;
    return false;
}

// Codes 0 to 18 are accepted; 19 and above fall back to 0.
constexpr std::uint8_t kInputCodeCount = 19;
// Only these two methods change the course of the checks: none skips the subframe-ID placement and
// start-bit checks, and URC adds the length check of its own pattern.
constexpr std::uint32_t kSyncMethodNone = 0;
constexpr std::uint32_t kSyncMethodUrc = 3;

bool SubframeDirectionIsValid(const DecomSetupRecord& record) {
    return record.SubframeDirection == 0 || record.SubframeDirection == 1;
}

// Without subframes the major frame is one minor frame and the subframe-ID
// fields only have to stay out of the way.
void ApplyNoSubframes(DecomSetupRecord& record) {
    // A count of 1 still goes through the subframe count check. With a leading pattern and 256
    // words the ID word becomes 255, otherwise it becomes 0.
    record.NumSubframes = 1;
    record.FirstFrame = 0;
    record.LastFrame = 0;
    record.SubframeDirection = 0;
    record.SubFrameIdWord =
        static_cast<std::int16_t>(record.PatternLeads == 1 ? record.WordsPerFrame - 1 : 0);
}

// Puts a field back into its range; true when it had to.
bool Repair(std::uint32_t& field, std::uint32_t low, std::uint32_t high, std::uint32_t fallback) {
    if (field >= low && field <= high) {
        return false;
    }
    field = fallback;
    return true;
}

// Fields whose value out of range means the record was damaged, not edited.
bool RepairCorruption(SimSetupRecord& record) {
    bool corrupt = false;
    // The |= does not short-circuit, so one bad field does not keep the later ones from being
    // repaired. In ValidateSimSetup the fallbacks are then overwritten by the full defaults; what
    // counts there is the returned flag.
    corrupt |= Repair(record.BitOrder, 0, 1, 0);
    corrupt |= Repair(record.SubframeMode, 0, 3, 1);
    corrupt |= Repair(record.SubframeDirection, 0, 1, 0);
    corrupt |= Repair(record.PatternLeads, 0, 1, 1);
    corrupt |= Repair(record.SimBitRate, 10, 33000000, 100000);
    corrupt |= Repair(record.SimOutputCode, 0, 17, 0);
    for (SimDynamicWord& word : record.DynamicWords) {
        corrupt |= Repair(word.WaveForm, 0, kSimMaxWaveForm, 0);
    }
    return corrupt;
}

bool ProgramSfidWord(const DecomSetupRecord& record, std::string& text) {
    return CheckSfidWord(record.WordsPerFrame, record.SubFrameIdWord, text);
}

bool ProgramSfidPlacement(const DecomSetupRecord& record, std::string& text) {
    return CheckSfidWordPlacement(record.FspLength, record.CommonWordLength, record.SubFrameIdWord,
                                  record.WordsPerFrame, record.PatternLeads == 1,
                                  record.SubframeDirection == 0, text);
}

constexpr DecomValidationRules kProgramRules{
    "Appear to have file corruption for decom, setting defaults", WholeNumberText, ProgramSfidWord,
    ProgramSfidPlacement};

// The highest minor-frame number the subframe-ID counter reaches.
std::int64_t HighestFrame(const SimSetupRecord& record) {
    const std::int64_t first = record.FirstSubFrameNum;
    const std::int64_t count = record.NumSubframes;
    const std::int64_t last = record.SubframeDirection == 1 ? first - count + 1 : first + count - 1;
    return std::max(first, last);
}

}  // namespace

// The validators do not call this, so it has to run before ValidateDecomSetup if the
// frames-per-interrupt check is to see the value that will be loaded.
void ApplyMajorFrameMode(DecomSetupRecord& record) {
    if (record.bMajorFrameModeEnable != 0) {
        record.FramesPerInterrupt = static_cast<std::int16_t>(record.NumSubframes);
    }
}

bool ValidateDecomSetup(std::int32_t cardKind, DecomSetupRecord& record, std::int32_t& reason,
                        std::string& text) {
    return ValidateDecomSetup(kProgramRules, cardKind, record, reason, text);
}

bool ValidateDecomSetup(const DecomValidationRules& rules, std::int32_t cardKind,
                        DecomSetupRecord& record, std::int32_t& reason, std::string& text) {
    const NumberText number = rules.number;
    const std::int64_t blockLimit = LimitsForCardKind(cardKind).blockBytes;
    reason = kReasonAccepted;

    // This repair is silent: nothing is logged and validation carries on with code 0.
    if (record.PcmInputCode >= kInputCodeCount) {
        record.PcmInputCode = 0;
    }
    // The bad value is logged before it is overwritten. The return leaves the reason at accepted,
    // which tells a reset record from a rejected one.
    if (!SubframeDirectionIsValid(record)) {
        common::LogInfo("INVALID SUBFRAME DIRECTION, CORRECTING TO COUNTS UP",
                        static_cast<std::int32_t>(record.SubframeDirection), false);
        record.SubframeDirection = 0;
        common::LogInfo(rules.corruptionText, kCorruptionLogCode, false);
        SetDecomSetupDefaults(record);
        return false;
    }
    // This has to follow the direction test, because it sets the direction to 0 and would hide a
    // corrupt record. It has to precede the checks below, which read the count and ID word it
    // sets.
    if (record.eSyncMethod == kSyncMethodNone) {
        ApplyNoSubframes(record);
    }

    if (!CheckSyncPatternLength(record.FspLength, text, number) ||
        !CheckCommonWordLength(record.CommonWordLength, text) ||
        !CheckPatternTextEnds(IsTerminated(record.Fsp), sizeof record.Fsp, "Sync Pattern", text)) {
        return Fail(kReasonSyncPattern, reason);
    }
    if (!CheckWordsPerFrame(cardKind, record.WordsPerFrame, blockLimit, text, number)) {
        return Fail(kReasonWordsPerFrame, reason);
    }
    if (!CheckSubframeCount(cardKind, record.NumSubframes, text, number)) {
        return Fail(kReasonSubframeCount, reason);
    }
    if (!rules.sfidWord(record, text)) {
        return Fail(kReasonSfidBeyondFrame, reason);
    }
    // The || chain matters here: the word number is checked before it indexes Words, where word 3
    // is entry 2. Taking the larger of FirstFrame and LastFrame gives the highest frame number for
    // either direction, so 63 down to 0 is checked as 63.
    if (record.eSyncMethod != kSyncMethodNone) {
        if (!rules.sfidPlacement(record, text)) {
            return Fail(kReasonSfidPlacement, reason);
        }
        // A trailing pattern lets word 0 or below through the placement
        // check; its word length would lie outside the table.
        if (!CheckSfidWordNumber(record.WordsPerFrame, record.SubFrameIdWord, text) ||
            !CheckSfidStartBit(record.Words[record.SubFrameIdWord - 1].WordLen,
                               record.SubFrameIdStartBit,
                               std::max(record.FirstFrame, record.LastFrame), text, number)) {
            return Fail(kReasonSfidStartBit, reason);
        }
    }
    // The length counts only for the URC method, but the pattern text must be terminated whatever
    // the method.
    if ((record.eSyncMethod == kSyncMethodUrc &&
         !CheckUrcPatternLength(record.UrcFspLength, text, number)) ||
        !CheckPatternTextEnds(IsTerminated(record.UrcFsp), sizeof record.UrcFsp, "URC Sync Pattern",
                              text)) {
        return Fail(kReasonUrcPattern, reason);
    }
    std::int64_t maxFrames = 0;
    if (!CheckFramesPerInterrupt(record.WordsPerFrame, record.FramesPerInterrupt, blockLimit,
                                 maxFrames, text, number)) {
        // The check reports the most frames that fit through maxFrames. A larger value is lowered
        // to it, yet the call still fails with reason 17, so the caller learns that the record
        // changed. A failure at or below maxFrames leaves the field alone.
        if (record.FramesPerInterrupt > maxFrames) {
            record.FramesPerInterrupt = static_cast<std::int16_t>(maxFrames);
        }
        return Fail(kReasonFramesPerInterrupt, reason);
    }
    return true;
}

bool ValidateSimSetup(std::int32_t cardKind, SimSetupRecord& record, std::int32_t& reason,
                      std::string& text) {
    const std::int64_t blockLimit = LimitsForCardKind(cardKind).blockBytes;
    reason = kReasonAccepted;

    if (RepairCorruption(record)) {
        common::LogInfo("Appear to have file corruption for simulator, setting defaults",
                        kCorruptionLogCode, false);
        // SetSimSetupDefaults clears the waves it is given, so it gets a throwaway array and the
        // stream's own waves survive.
        std::array<UserDefWaveRecord, kSimDynamicWords> scratchWaves;
        SetSimSetupDefaults(record, scratchWaves);
        return false;
    }

    if (!CheckSyncPatternLength(record.FrameSyncLength, text) ||
        !CheckCommonWordLength(record.CommonWordLength, text) ||
        !CheckPatternTextEnds(IsTerminated(record.FrameSyncPattern), sizeof record.FrameSyncPattern,
                              "Sync Pattern", text)) {
        return Fail(kReasonSimSyncPattern, reason);
    }
    if (!CheckWordsPerFrame(cardKind, record.WordsPerMinorFrame, blockLimit, text)) {
        return Fail(kReasonSimWordsPerFrame, reason);
    }
    // Without subframes the remaining fields are not checked, so an accepted record may still hold
    // out-of-range subframe values.
    if (record.SubframeMode == 0) {
        return true;
    }
    if (!CheckSubframeCount(cardKind, record.NumSubframes, text)) {
        return Fail(kReasonSimSubframeCount, reason);
    }
    if (!CheckSfidWord(record.WordsPerMinorFrame, record.SfIdWordNum, text)) {
        return Fail(kReasonSimSfidBeyondFrame, reason);
    }
    // Checked as for a leading pattern counting up, whatever the record's own
    // flags say.
    if (!CheckSfidWordPlacement(record.FrameSyncLength, record.CommonWordLength, record.SfIdWordNum,
                                record.WordsPerMinorFrame, true, true, text)) {
        return Fail(kReasonSimSfidPlacement, reason);
    }
    // SfIdWordNum is unsigned, so 0 minus 1 would wrap to a huge index; the word number check must
    // stay ahead of the Words access.
    if (!CheckSfidWordNumber(record.WordsPerMinorFrame, record.SfIdWordNum, text) ||
        !CheckSfidStartBit(record.Words[record.SfIdWordNum - 1].SimWordLen, record.SfIdStartBit,
                           HighestFrame(record), text)) {
        return Fail(kReasonSimSfidStartBit, reason);
    }
    return true;
}

}  // namespace setup
