/*
 * Produces a complete default decommutator setup and works out frame rates from a setup's
 * contents. The two functions share nothing but the record: the rates depend on its bit rate, the
 * per-word lengths in its table and the subframe count, not on CommonWordLength. Code that edits a
 * format therefore has to update those entries and NumSubframes before asking for rates.
 */
#include "setup/DecomSetupRecord.h"

#include <algorithm>
#include <cstring>

#include "setup/RecordText.h"

namespace setup {

namespace {

constexpr char kDefaultPattern[] = "FE6B2840";

}  // namespace

void SetDecomSetupDefaults(DecomSetupRecord& record) {
    // Must come first, since it would wipe the defaults below. It also gives spare bytes and
    // fields not assigned here a known zero.
    std::memset(&record, 0, sizeof record);
    record.WordsPerFrame = 256;
    record.CommonWordLength = 16;
    record.PcmInputCode = 0;
    record.BitOrder = 0;
    record.SubFrameIdWord = 3;
    record.SubFrameIdStartBit = 5;
    record.FirstFrame = 0;
    record.LastFrame = 63;
    record.FspRadix = 2;
    SetRecordText(record.Fsp, kDefaultPattern);
    record.FspLength = 32;
    record.PatternLeads = 1;
    record.iChkFrm = 2;
    record.iVfyFrm = 2;
    record.eSyncMethod = 1;
    record.FrameSyncTolerance = 1;
    record.FramesPerInterrupt = 1;
    record.eInputSource = 5;
    record.UrcFspRadix = 2;
    SetRecordText(record.UrcFsp, kDefaultPattern);
    record.UrcFspLength = 32;
    record.UrcTolerance = 1;
    record.eWordAlignment = 1;
    record.WdArrayLength = record.WordsPerFrame;
    // Covers the whole table, not just the 256 words in use, so raising WordsPerFrame later meets
    // entries that already have a length.
    for (int i = 0; i < kDecomWordEntries; ++i) {
        DecomWordEntry& entry = record.Words[i];
        entry.iWdNum = static_cast<std::uint32_t>(i);
        entry.WordLen = record.CommonWordLength;
        entry.LsbFirst = record.BitOrder == 1 ? 1 : 0;
        entry.LeftAlign = record.eWordAlignment == 0 ? 1 : 0;
    }
    // With the defaults this is 63 - 0 + 1 = 64 minor frames.
    record.NumSubframes = static_cast<std::uint32_t>(record.LastFrame - record.FirstFrame +
                                                     (record.FirstFrame == 0 ? 1 : 0));
    record.BitRate = 1024000;
}

void CalcFrameRates(const DecomSetupRecord& record, double& minorFrameRate,
                    double& majorFrameRate) {
    // A words-per-frame beyond the table is counted over the table only.
    const int words = std::clamp<int>(record.WordsPerFrame, 0, kDecomWordEntries);
    // The defaults sum to 256 * 16 = 4096 bits, so 1024000 / 4096 gives 250 minor frames and 250 /
    // 64 = 3.90625 major frames per second.
    double frameBits = 0.0;
    for (int i = 0; i < words; ++i) {
        frameBits += record.Words[i].WordLen;
    }
    // A negative bit rate is a damaged record, not a rate: no frames, like 0.
    minorFrameRate = record.BitRate < 1 || frameBits < 1.0
                         ? 0.0
                         : static_cast<double>(record.BitRate) / frameBits;
    majorFrameRate =
        record.NumSubframes < 1 ? 0.0 : minorFrameRate / static_cast<double>(record.NumSubframes);
}

}  // namespace setup
