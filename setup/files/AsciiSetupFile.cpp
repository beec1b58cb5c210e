/*
 * Saves a stream's setup as sections of keyed text and loads it back. Plain fields go through
 * tables shared by both directions, while the per-word tables are stored as runs: an entry is
 * written only where the settings change from the word before. A section counts as present when
 * its FileVersion key can be read. Loading works on a copy of the caller's setup, takes the
 * decommutator and simulator first, validates both, then goes on to the optional sections, and
 * hands the copy back only on success.
 */
#include "setup/files/AsciiSetupFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/FileNames.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "setup/SetupValidation.h"
#include "setup/files/ProfileFields.h"

namespace setup {
namespace {

using FK = FieldKind;
constexpr std::int32_t kSectionLogCode = 1;
// Ceiling for simulator word lengths, in bits; LoadSimWords cuts longer ones to it. The
// decommutator loader has its own 3-16 test and does not use this constant.
constexpr std::uint32_t kMaxWordLength = 16;

// One table drives both saving and loading, so a row added here takes effect in both directions.
// WordsPerFrame and CommonWordLength have to be in it, because LoadDecomWords relies on them once
// the plain fields are in. The Words table is stored separately as runs.
constexpr ProfileField kDecomFields[] = {
    ORVANE_PROFILE_FIELD(DecomSetupRecord, WordsPerFrame, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, CommonWordLength, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, PcmInputCode, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, BitOrder, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, SubFrameIdWord, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, SubFrameIdStartBit, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, FirstFrame, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, LastFrame, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, FspRadix, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, Fsp, FK::kText),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, FspLength, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, PatternLeads, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, bBurstEnable, FK::kBool),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, bMajorFrameModeEnable, FK::kBool),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, iChkFrm, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, iVfyFrm, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, eDataPolarity, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, bFACEnable, FK::kBool),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, eSyncMethod, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, bForceSync, FK::kBool),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, FrameSyncTolerance, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, bGMode, FK::kBool),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, eClockPolarity, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, FramesPerInterrupt, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, eInputSource, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, UrcFspRadix, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, UrcFsp, FK::kText),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, UrcFspLength, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, UrcTolerance, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, eWordAlignment, FK::kInteger),
    ORVANE_PROFILE_FIELD(DecomSetupRecord, eBitWindow, FK::kInteger),
};

// The per-word keys of the decommutator; "MsbFirst" holds LsbFirst.
struct WordKey {
    std::string_view key;
    FK kind;
    // Byte offset inside DecomWordEntry. Save and load touch a single byte at it, so a kBool key
    // must name a one-byte member. Integer keys do not go through the offset: both directions use
    // WordLen directly, so a second integer key would need code of its own.
    std::size_t offset;
};
constexpr std::array<WordKey, 6> kDecomWordKeys = {{
    {"LeftAlign", FK::kBool, offsetof(DecomWordEntry, LeftAlign)},
    {"Reject", FK::kBool, offsetof(DecomWordEntry, Reject)},
    {"MSlave", FK::kBool, offsetof(DecomWordEntry, MSlave)},
    {"MsbFirst", FK::kBool, offsetof(DecomWordEntry, LsbFirst)},
    {"WordLen", FK::kInteger, offsetof(DecomWordEntry, WordLen)},
    {"bCrc", FK::kBool, offsetof(DecomWordEntry, bCrc)},
}};

// WordsPerMinorFrame has to be here because LoadSimWords takes the end of its runs from it. The FM
// deviation and premodulation filter are members of StreamSetup rather than of this record, so the
// section functions handle them by hand.
constexpr ProfileField kSimFields[] = {
    ORVANE_PROFILE_FIELD(SimSetupRecord, BitOrder, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, SubframeMode, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, SubframeDirection, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, PatternLeads, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, TrackDecom, FK::kBool),
    ORVANE_PROFILE_FIELD(SimSetupRecord, SimBitRate, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, SimOutputCode, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, SfIdWordNum, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, SfIdStartBit, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, CommonWordLength, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, WordsPerMinorFrame, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, NumSubframes, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, FsPatternRadix, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, FrameSyncPattern, FK::kText),
    ORVANE_PROFILE_FIELD(SimSetupRecord, FrameSyncLength, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, FirstSubFrameNum, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, FacEnable, FK::kBool),
    ORVANE_PROFILE_FIELD(SimSetupRecord, ExtClockEnable, FK::kBool),
    ORVANE_PROFILE_FIELD(SimSetupRecord, Convolution, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimSetupRecord, SwapG1G2, FK::kBool),
    ORVANE_PROFILE_FIELD(SimSetupRecord, InvertG1, FK::kBool),
    ORVANE_PROFILE_FIELD(SimSetupRecord, DiffEncodingEnable, FK::kBool),
    ORVANE_PROFILE_FIELD(SimSetupRecord, CommonWordValue, FK::kInteger),
};

// Describes a single entry of DynamicWords. The caller passes the address of one entry and a
// prefix with its number, so entry 3 uses keys that begin with "SimDynamicWord_3_".
constexpr ProfileField kDynamicWordFields[] = {
    ORVANE_PROFILE_FIELD(SimDynamicWord, WordNum, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimDynamicWord, WordInterval, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimDynamicWord, WaveForm, FK::kInteger),
};

// Used like the dynamic word table, once per entry of UniqueWords, with prefixes such as
// "SimUniqueWord_0_".
constexpr ProfileField kUniqueWordFields[] = {
    ORVANE_PROFILE_FIELD(SimUniqueWord, StartFrame, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimUniqueWord, FrameInterval, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimUniqueWord, StartWord, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimUniqueWord, WordInterval, FK::kInteger),
    ORVANE_PROFILE_FIELD(SimUniqueWord, WordValue, FK::kInteger),
};

constexpr ProfileField kBitsyncFields[] = {
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, Model, FK::kInteger),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, InputSource, FK::kInteger),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, InputCode, FK::kInteger),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, OutputCode, FK::kInteger),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, LoopBandwidth, FK::kInteger),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, BitRate, FK::kInteger),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, BitDecisionDetector, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, QuickReactMode, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, Do90DegClkOut, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, StartupAutoTestEnabled, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, Pattern15Bit, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, NrzlDcOutputDisabledAtSymbolUnlock, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, NrzlDcOutputDisabledAtEsNo5Db, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, PcmEncoderOutputDisabledAtSymbolUnlock, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, PcmEncoderOutputDisabledAtEsNo5Db, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, BerTestingEnabled, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, ExtBerMode, FK::kBool),
    ORVANE_PROFILE_FIELD(BitsyncSetupRecord, KnownErrorMode, FK::kBool),
};

constexpr ProfileField kIrigFields[] = {
    ORVANE_PROFILE_FIELD(IrigSetupRecord, SourceFormat, FK::kInteger),
    ORVANE_PROFILE_FIELD(IrigSetupRecord, SourceExternal, FK::kBool),
    ORVANE_PROFILE_FIELD(IrigSetupRecord, FlywheelEnabled, FK::kBool),
    ORVANE_PROFILE_FIELD(IrigSetupRecord, GeneratorFormat, FK::kInteger),
    ORVANE_PROFILE_FIELD(IrigSetupRecord, ReaderTrackMode, FK::kInteger),
    ORVANE_PROFILE_FIELD(IrigSetupRecord, GeneratorTrackMode, FK::kInteger),
};

// Spare23 and the Spare37 bytes have no row, so the text form does not carry them. Spare0 to
// Spare4 do have rows and survive a save and load.
constexpr ProfileField kWendFields[] = {
    ORVANE_PROFILE_FIELD(WendSetupRecord, Model, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, BitsyncLoopBw, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, BitRate, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, DemodType, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, FmDemodIndex, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, ClockPolarityInverted, FK::kBool),
    ORVANE_PROFILE_FIELD(WendSetupRecord, DataPolarityInverted, FK::kBool),
    ORVANE_PROFILE_FIELD(WendSetupRecord, DerandomizerOn, FK::kBool),
    ORVANE_PROFILE_FIELD(WendSetupRecord, InputCode, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, OutputCode, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, Spare0, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, Spare1, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, Spare2, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, Spare3, FK::kInteger),
    ORVANE_PROFILE_FIELD(WendSetupRecord, Spare4, FK::kInteger),
};

// The number is appended without padding or separator: "ChangeIndex" and 12 give "ChangeIndex12".
// Save and load both build their keys here, so a change of form would make existing files
// unreadable.
std::string Numbered(std::string_view key, std::int64_t number) {
    return std::string(key) + std::to_string(number);
}

// Tests only whether the key can be read; the version text is dropped and not compared with
// anything. The section loaders call this first, so a section without the key is refused before
// its record is touched.
bool HasVersion(const common::ProfileSnapshot& file, const std::string& section) {
    std::string version;
    return file.ReadString(section, "FileVersion", version);
}

// The entries a run fills: up to the frame's word count, never past the table.
int RunEnd(std::int64_t wordsPerFrame, int tableSize) {
    // Clamping is done in 64 bits, before the narrowing to int, so a large unsigned 32-bit count
    // cannot turn negative on the way. A count of 0 gives an end of 0, and then no entry is saved
    // or filled.
    return static_cast<int>(std::clamp<std::int64_t>(wordsPerFrame, 0, tableSize));
}

// "NumChanges", held to the table: a file cannot hold more changes than words.
std::int32_t ChangeCount(const common::ProfileSnapshot& file, const std::string& section,
                         int tableSize) {
    std::int32_t count = 0;
    file.ReadInt(section, "NumChanges", count);
    // A count equal to the table size is accepted, as every word may differ from the one before. A
    // bad count does not stop the load: -5 is reported and becomes 0, so no change is read.
    if (count < 0 || count > tableSize) {
        ReportRefusedValue(file, section, "NumChanges", "out of range, held to the table");
        count = std::clamp(count, 0, tableSize);
    }
    return count;
}

// The word index of change k; false (with a line) when it lies outside the
// table, so the change is skipped.
bool ChangeIndexInTable(const common::ProfileSnapshot& file, const std::string& section,
                        const std::string& key, std::int32_t index, int tableSize) {
    // The upper bound is exclusive. Callers use the index on the word table straight after this
    // test, so it has to come before that access.
    if (index >= 0 && index < tableSize) return true;
    ReportRefusedValue(file, section, key, "word index outside the table, change refused");
    return false;
}

// Each change sets the entries from its index to the end, a later change
// overriding an earlier one from its own index on. Applied from the last
// change back, every entry is written once (a file of a change per word would
// otherwise cost the square of the words), and the file's order still decides.
template <class Values, class Apply>
void ApplyRuns(const std::vector<std::pair<int, Values>>& runs, int end, Apply apply) {
    // Take runs A at 0, B at 10 and C at 5 with an end of 20. Going backwards, C fills 5-19 and
    // lowers the limit to 5, B finds nothing left, and A fills 0-4. Applying them forwards would
    // give the same table. Entries before the lowest start are not written and keep what they had.
    int limit = end;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        for (int i = run->first; i < limit; ++i) apply(i, run->second);
        // The minimum matters when indexes are out of order or lie past the end: a run starting at
        // 30 with a limit of 20 must not raise the limit again.
        limit = std::min(limit, run->first);
    }
}

// iWdNum is left out on purpose: the loader sets it to the word's own index, so comparing it would
// make each word look like a new change. A setting added to kDecomWordKeys has to be compared here
// too, or a change in that setting alone would not be saved.
bool SameDecomSettings(const DecomWordEntry& a, const DecomWordEntry& b) {
    return a.LeftAlign == b.LeftAlign && a.LsbFirst == b.LsbFirst && a.MSlave == b.MSlave &&
           a.Reject == b.Reject && a.WordLen == b.WordLen && a.bCrc == b.bCrc;
}

// Writes one group of keys per run. Word lengths 8, 8, 10, 10, 8 with equal flags give NumChanges
// 3, ChangeIndex0 = 0, ChangeIndex1 = 2 and ChangeIndex2 = 4, with the lengths under WordLen0,
// WordLen2 and WordLen4. ChangeIndex is numbered by change, the other keys by word.
void SaveDecomWords(common::ProfileWriteBatch& file, const std::string& section,
                    const DecomSetupRecord& record) {
    const int end = RunEnd(record.WordsPerFrame, kDecomWordEntries);
    std::int32_t changes = 0;
    for (int w = 0; w < end; ++w) {
        // This count and the skip in the loop below must use the same condition, or NumChanges
        // would disagree with the number of ChangeIndex keys. Word 0 is tested first, so there is
        // no look at a word before the table.
        changes += (w == 0 || !SameDecomSettings(record.Words[w], record.Words[w - 1])) ? 1 : 0;
    }
    file.WriteInt(section, "NumChanges", changes);
    std::int32_t k = 0;
    for (int w = 0; w < end; ++w) {
        if (w != 0 && SameDecomSettings(record.Words[w], record.Words[w - 1])) continue;
        // k advances only for words that are written, which keeps the ChangeIndex numbers without
        // gaps; the loader stops at the first number it cannot read.
        file.WriteInt(section, Numbered("ChangeIndex", k++), w);
        const auto* entry = reinterpret_cast<const std::uint8_t*>(&record.Words[w]);
        for (const WordKey& key : kDecomWordKeys) {
            const std::string name = Numbered(key.key, w);
            if (key.kind == FK::kBool) {
                file.WriteBool(section, name, entry[key.offset] != 0);
            } else {
                file.WriteInt(section, name, static_cast<std::int32_t>(record.Words[w].WordLen));
            }
        }
    }
}

// Rebuilds the word table in two steps: it collects the changes as full sets of settings, then
// lets ApplyRuns spread them over the frame. WordsPerFrame and CommonWordLength must already be
// loaded into the record.
void LoadDecomWords(const common::ProfileSnapshot& file, const std::string& section,
                    DecomSetupRecord& record) {
    const std::int32_t changes = ChangeCount(file, section, kDecomWordEntries);
    // Only reports the excess. The cut itself is made by RunEnd below, and WordsPerFrame keeps its
    // value for the validation that follows a file load.
    if (record.WordsPerFrame > kDecomWordEntries) {
        ReportRefusedValue(file, section, "WordsPerFrame", "beyond the word table, runs cut");
    }
    const int end = RunEnd(record.WordsPerFrame, kDecomWordEntries);
    // The first change starts from its own entry; later ones from the change
    // before, whose values their missing keys keep.
    DecomWordEntry current{};
    bool first = true;
    std::vector<std::pair<int, DecomWordEntry>> runs;
    for (std::int32_t k = 0; k < changes; ++k) {
        const std::string indexKey = Numbered("ChangeIndex", k);
        std::int32_t w = 0;
        // An unreadable ChangeIndex ends the list, but the changes collected so far are still
        // applied. An index outside the table drops only that one change, and the settings carried
        // in current stay as they were.
        if (!file.ReadInt(section, indexKey, w)) break;
        if (!ChangeIndexInTable(file, section, indexKey, w, kDecomWordEntries)) continue;
        if (first) current = record.Words[w];
        first = false;
        auto* bytes = reinterpret_cast<std::uint8_t*>(&current);
        for (const WordKey& key : kDecomWordKeys) {
            const std::string name = Numbered(key.key, w);
            if (key.kind == FK::kBool) {
                bool value = false;
                // When the key cannot be read the byte is left alone, so the flag carries over
                // from the change before.
                if (file.ReadBool(section, name, value)) bytes[key.offset] = value ? 1 : 0;
            } else {
                std::int32_t value = 0;
                // Goes on to the next key, not the next change: without a readable length the
                // change keeps the one already in current.
                if (!file.ReadInt(section, name, value)) continue;
                // A length outside 3-16 is replaced by the common one rather than clamped: with a
                // common length of 8, both 2 and 20 become 8.
                current.WordLen = (value >= 3 && value <= 16) ? static_cast<std::uint32_t>(value)
                                                              : record.CommonWordLength;
            }
        }
        // Stores a copy, since current goes on to be altered by the next change. An index past the
        // frame's end is stored too; it fills nothing, but its settings still pass on to later
        // changes.
        runs.emplace_back(w, current);
    }
    ApplyRuns(runs, end, [&](int i, const DecomWordEntry& values) {
        DecomWordEntry& entry = record.Words[i];
        // The number comes from the position and not from the run, because the run's values began
        // as a copy of another word's entry.
        entry.iWdNum = static_cast<std::uint32_t>(i);
        entry.WordLen = values.WordLen;
        entry.LsbFirst = values.LsbFirst;
        entry.LeftAlign = values.LeftAlign;
        entry.MSlave = values.MSlave;
        entry.Reject = values.Reject;
        entry.bCrc = values.bCrc;
    });
}

// Stores runs in the same layout as the decommutator's words, with both the length and the value
// written for each change. Lengths 8, 8, 8 with values 1, 1, 5 give changes at words 0 and 2.
void SaveSimWords(common::ProfileWriteBatch& file, const std::string& section,
                  const SimSetupRecord& record) {
    const int end = RunEnd(record.WordsPerMinorFrame, kSimWordEntries);
    // Shared by the counting and the writing loop so that the two cannot disagree. The test for
    // word 0 comes first and keeps w - 1 from going below the table.
    auto starts = [&](int w) {
        return w == 0 || record.Words[w].SimWordLen != record.Words[w - 1].SimWordLen ||
               record.Words[w].SimValue != record.Words[w - 1].SimValue;
    };
    std::int32_t changes = 0;
    for (int w = 0; w < end; ++w) changes += starts(w) ? 1 : 0;
    file.WriteInt(section, "NumChanges", changes);
    std::int32_t k = 0;
    for (int w = 0; w < end; ++w) {
        if (!starts(w)) continue;
        file.WriteInt(section, Numbered("ChangeIndex", k++), w);
        file.WriteInt(section, Numbered("SimWordLen", w), record.Words[w].SimWordLen);
        file.WriteInt(section, Numbered("SimValue", w), record.Words[w].SimValue);
    }
}

// Unlike the decommutator's loader, nothing is inherited here: a change needs both its length and
// its value. The first one that lacks either ends the list, and the complete changes before it are
// still applied.
void LoadSimWords(const common::ProfileSnapshot& file, const std::string& section,
                  SimSetupRecord& record) {
    const std::int32_t changes = ChangeCount(file, section, kSimWordEntries);
    const int end = RunEnd(record.WordsPerMinorFrame, kSimWordEntries);
    std::vector<std::pair<int, SimWordEntry>> runs;
    for (std::int32_t k = 0; k < changes; ++k) {
        const std::string indexKey = Numbered("ChangeIndex", k);
        std::int32_t w = 0;
        if (!file.ReadInt(section, indexKey, w)) {
            common::LogInfo("LoadSimulatorFileInfoWithSection, changeindex failed", k, false);
            break;
        }
        // Only this change is passed over; the keys that follow are named after the word index, so
        // they are not looked up for an index outside the table.
        if (!ChangeIndexInTable(file, section, indexKey, w, kSimWordEntries)) continue;
        std::uint16_t length = 0;
        if (!file.ReadUShort(section, Numbered("SimWordLen", w), 10, length)) {
            common::LogInfo("LoadSimulatorFileInfoWithSection, wordlen failed", k, false);
            break;
        }
        // A length that is too long is cut and logged, and the change is kept: 20 becomes 16. This
        // also keeps the later cast to a signed 16-bit number in range.
        if (length > kMaxWordLength) {
            common::LogInfo("LoadSimulatorFileInfoWithSection, wordlen failed for numbits", k,
                            false);
            length = kMaxWordLength;
        }
        std::uint16_t value = 0;
        if (!file.ReadUShort(section, Numbered("SimValue", w), 10, value)) {
            common::LogInfo("LoadSimulatorFileInfoWithSection, value failed", k, false);
            break;
        }
        // Reached only when both numbers were read, so a half-read change does not get into the
        // table.
        runs.emplace_back(w, SimWordEntry{static_cast<std::int16_t>(length), value});
    }
    // Replaces whole entries, which suits SimWordEntry because a change carries both of its
    // values. Words at or past the frame's end are left untouched.
    ApplyRuns(runs, end, [&](int i, const SimWordEntry& values) { record.Words[i] = values; });
}

std::string WaveKey(int i) { return Numbered("UserDef_", i); }

// The warning and line of a later section that could not be read.
void ReportSkippedSection(std::string_view text) {
    common::LogWarning(text, kSectionLogCode, false);
}

// The validation a record-form load also applies; a refusal sounds the error
// beep, as there.
bool Validated(StreamSetup& setup) {
    // Stops at the first refusal: when the decommutator fails, the simulator is not examined, and
    // the logged reason and text belong to the decommutator.
    std::int32_t reason = 0;
    std::string text;
    if (ValidateDecomSetup(0, setup.decom, reason, text) &&
        ValidateSimSetup(0, setup.simulator, reason, text)) {
        return true;
    }
    common::LogInfo("Imported setup refused: " + text, reason, false);
    common::SpeakerErrorBeep();
    return false;
}

// Returns false only when the decommutator or simulator section is absent or refused by
// validation. The order counts, as a missing section can end the reading early with success,
// leaving later ones as they were in setup.
bool ReadSections(bool skipWendAndWaves, const common::ProfileSnapshot& file, StreamSetup& setup) {
    if (!LoadDecomFileInfoWithSection(file, kDecomSection, setup.decom) ||
        !LoadSimulatorFileInfoWithSection(file, kSimulatorSection, setup) || !Validated(setup)) {
        return false;
    }
    // Without a bitsync section the IRIG, Wend and wave sections are not tried either, even if the
    // file has them. The result is still true, so the decommutator and simulator settings are
    // taken over.
    if (!LoadBitsyncFileInfoWithSection(file, kBitsyncSection, setup.bitsync)) {
        ReportSkippedSection("Bitsync Setup File too old or corrupt, Not changing bitsync setup");
        return true;
    }
    if (!LoadIrigFileInfoWithSection(file, kIrigSection, setup.irig)) {
        ReportSkippedSection("Irig Setup File too old or corrupt, Not changing irig setup");
        return true;
    }
    if (skipWendAndWaves) return true;
    // A missing Wend section does not end the reading, in contrast to the two before it: the wave
    // names are still tried.
    if (!LoadWendFileInfoWithSection(file, kWendSection, setup.wend)) {
        ReportSkippedSection("Wend Setup File too old or corrupt, Not changing Wend setup");
    }
    if (!LoadUserDefWavesFileInfoWithSection(file, kUserWavesSection, setup)) {
        ReportSkippedSection(
            "Sim UserDef Wave Setup File too old or corrupt, Not changing userdef wave filenames");
    }
    return true;
}

}  // namespace

// Writes the version key that HasVersion looks for, then the plain fields and the word runs.
// Without that key the section would be refused on loading.
void SaveDecomFileInfoWithSection(common::ProfileWriteBatch& file, const std::string& section,
                                  std::int32_t version, const DecomSetupRecord& record) {
    file.WriteInt(section, "FileVersion", version);
    SaveProfileFields(file, section, "", kDecomFields, &record);
    SaveDecomWords(file, section, record);
}

bool LoadDecomFileInfoWithSection(const common::ProfileSnapshot& file, const std::string& section,
                                  DecomSetupRecord& record) {
    if (!HasVersion(file, section)) return false;
    // The plain fields come first because the word runs depend on the frame length and common word
    // length read here.
    LoadProfileFields(file, section, "", kDecomFields, &record);
    LoadDecomWords(file, section, record);
    return true;
}

void SaveSimulatorFileInfoWithSection(common::ProfileWriteBatch& file, const std::string& section,
                                      std::int32_t version, const StreamSetup& setup) {
    const SimSetupRecord& record = setup.simulator;
    file.WriteInt(section, "FileVersion", version);
    // The cast to signed is undone by the loader's cast back to unsigned, so a value with its top
    // bit set is written as a negative number and returns unchanged.
    file.WriteInt(section, "fmdeviationkhz", static_cast<std::int32_t>(setup.fmDeviation));
    file.WriteInt(section, "premodfilterselected", static_cast<std::int32_t>(setup.premodFilter));
    SaveProfileFields(file, section, "", kSimFields, &record);
    // All entries are written whether in use or not, so loading the file can overwrite whatever
    // the record held in each of them.
    for (int i = 0; i < kSimDynamicWords; ++i) {
        SaveProfileFields(file, section, Numbered("SimDynamicWord_", i) + "_", kDynamicWordFields,
                          &record.DynamicWords[i]);
    }
    for (int i = 0; i < kSimUniqueWords; ++i) {
        SaveProfileFields(file, section, Numbered("SimUniqueWord_", i) + "_", kUniqueWordFields,
                          &record.UniqueWords[i]);
    }
    SaveSimWords(file, section, record);
}

bool LoadSimulatorFileInfoWithSection(const common::ProfileSnapshot& file,
                                      const std::string& section, StreamSetup& setup) {
    if (!HasVersion(file, section)) return false;
    SimSetupRecord& record = setup.simulator;
    std::int32_t number = 0;
    // The setting is assigned only after a successful read; a file without the key leaves the
    // present deviation in place. The filter below follows the same rule.
    if (file.ReadInt(section, "fmdeviationkhz", number)) {
        setup.fmDeviation = static_cast<std::uint32_t>(number);
    }
    if (file.ReadInt(section, "premodfilterselected", number)) {
        setup.premodFilter = static_cast<std::uint32_t>(number);
    }
    LoadProfileFields(file, section, "", kSimFields, &record);
    for (int i = 0; i < kSimDynamicWords; ++i) {
        LoadProfileFields(file, section, Numbered("SimDynamicWord_", i) + "_", kDynamicWordFields,
                          &record.DynamicWords[i]);
    }
    for (int i = 0; i < kSimUniqueWords; ++i) {
        LoadProfileFields(file, section, Numbered("SimUniqueWord_", i) + "_", kUniqueWordFields,
                          &record.UniqueWords[i]);
    }
    // Has to follow the plain fields, since WordsPerMinorFrame decides how far the last run
    // reaches.
    LoadSimWords(file, section, record);
    return true;
}

void SaveBitsyncFileInfoWithSection(common::ProfileWriteBatch& file, const std::string& section,
                                    std::int32_t version, const BitsyncSetupRecord& record) {
    file.WriteInt(section, "FileVersion", version);
    SaveProfileFields(file, section, "", kBitsyncFields, &record);
}

bool LoadBitsyncFileInfoWithSection(const common::ProfileSnapshot& file, const std::string& section,
                                    BitsyncSetupRecord& record) {
    // Returning before the fields are touched is what lets ReadSections say that the bitsync setup
    // is not changed.
    if (!HasVersion(file, section)) return false;
    LoadProfileFields(file, section, "", kBitsyncFields, &record);
    return true;
}

void SaveIrigFileInfoWithSection(common::ProfileWriteBatch& file, const std::string& section,
                                 std::int32_t version, const IrigSetupRecord& record) {
    file.WriteInt(section, "FileVersion", version);
    SaveProfileFields(file, section, "", kIrigFields, &record);
}

bool LoadIrigFileInfoWithSection(const common::ProfileSnapshot& file, const std::string& section,
                                 IrigSetupRecord& record) {
    if (!HasVersion(file, section)) return false;
    LoadProfileFields(file, section, "", kIrigFields, &record);
    return true;
}

void SaveWendFileInfoWithSection(common::ProfileWriteBatch& file, const std::string& section,
                                 std::int32_t version, const WendSetupRecord& record) {
    file.WriteInt(section, "FileVersion", version);
    SaveProfileFields(file, section, "", kWendFields, &record);
}

bool LoadWendFileInfoWithSection(const common::ProfileSnapshot& file, const std::string& section,
                                 WendSetupRecord& record) {
    if (!HasVersion(file, section)) return false;
    LoadProfileFields(file, section, "", kWendFields, &record);
    return true;
}

// Stores the names of the waves, not their samples, one key for each dynamic word: entry 0 goes
// under "UserDef_0".
void SaveUserDefWavesFileInfoWithSection(common::ProfileWriteBatch& file,
                                         const std::string& section, std::int32_t version,
                                         const StreamSetup& setup) {
    file.WriteInt(section, "FileVersion", version);
    for (int i = 0; i < kSimDynamicWords; ++i)
        file.WriteString(section, WaveKey(i), setup.waveNames[i]);
}

bool LoadUserDefWavesFileInfoWithSection(const common::ProfileSnapshot& file,
                                         const std::string& section, StreamSetup& setup) {
    if (!HasVersion(file, section)) return false;
    for (int i = 0; i < kSimDynamicWords; ++i)
        ReadOneLineText(file, section, WaveKey(i), setup.waveNames[i]);
    return true;
}

// Gathers the sections in one batch and commits it at the end. With skipWendAndWaves set, the last
// two sections are left out, matching the same flag on reading.
bool WriteAsciiSetupFile(bool skipWendAndWaves, const std::string& fileName,
                         const SetupFileVersions& versions, const StreamSetup& setup) {
    // A name without a base part, such as a bare folder path, is turned down before a batch is
    // made for it.
    if (common::ExtractFileBaseName(fileName).empty()) return false;
    common::ProfileWriteBatch file(fileName);
    SaveDecomFileInfoWithSection(file, kDecomSection, versions.decom, setup.decom);
    SaveSimulatorFileInfoWithSection(file, kSimulatorSection, versions.simulator, setup);
    SaveBitsyncFileInfoWithSection(file, kBitsyncSection, versions.bitsync, setup.bitsync);
    SaveIrigFileInfoWithSection(file, kIrigSection, versions.irig, setup.irig);
    if (!skipWendAndWaves) {
        SaveWendFileInfoWithSection(file, kWendSection, versions.wend, setup.wend);
        // The wave names carry the simulator's version number; versions has no separate one in use
        // here.
        SaveUserDefWavesFileInfoWithSection(file, kUserWavesSection, versions.simulator, setup);
    }
    // The caller learns of a failed write only through this result, so it must not be dropped.
    return CommitProfileFile(file, fileName);
}

bool ReadAsciiSetupFile(bool skipWendAndWaves, const std::string& fileName, StreamSetup& setup) {
    const common::ProfileSnapshot file(fileName);
    // Told apart from a bad file only by the silence: no log line or beep is made here, whereas a
    // validation refusal gives both.
    if (!file.Exists()) return false;
    // Read into a copy: a file that fails half-way must not leave the caller's
    // records half-overwritten.
    auto scratch = std::make_unique<StreamSetup>(setup);
    // The copy starts from the caller's values, so a section that is skipped hands back the
    // settings the caller already had.
    if (!ReadSections(skipWendAndWaves, file, *scratch)) return false;
    // The caller's setup changes only here, after the required sections have been read and
    // validated.
    setup = std::move(*scratch);
    return true;
}

}  // namespace setup
