/*
 * Fills a simulator record with its default setup and clears the user waves passed with it. Plain
 * fields are set first, because the word tables below are derived from the subframe-ID word and
 * the common word length.
 */
#include "setup/SimSetupRecord.h"

#include <cstring>

#include "common/NumberOps.h"
#include "setup/RecordText.h"

namespace setup {

namespace {

constexpr std::uint32_t kUniqueWordDefaultValue = 0xBEEF;

// Clears field by field, so the wave ends up with no words, zero values and an empty name.
void ClearUserWave(UserDefWaveRecord& wave) {
    wave.NumWords = 0;
    std::memset(wave.Values, 0, sizeof wave.Values);
    wave.DefaultValue = 0;
    std::memset(wave.Name, 0, sizeof wave.Name);
}

}  // namespace

void SetSimSetupDefaults(SimSetupRecord& record,
                         std::span<UserDefWaveRecord, kSimDynamicWords> userWaves) {
    record.BitOrder = 0;
    record.SubframeMode = 0;
    record.SubframeDirection = 0;
    record.PatternLeads = 1;
    record.TrackDecom = 1;
    record.SimBitRate = 1024000;
    record.SimOutputCode = 0;
    record.SfIdWordNum = 3;
    record.SfIdStartBit = 5;
    record.CommonWordLength = 16;
    record.WordsPerMinorFrame = 256;
    record.NumSubframes = 64;
    record.FsPatternRadix = 2;
    SetRecordText(record.FrameSyncPattern, "FE6B2840");
    record.FrameSyncLength = 32;
    record.FirstSubFrameNum = 0;
    record.FacEnable = 0;
    record.ExtClockEnable = 0;
    record.Convolution = 0;
    record.SwapG1G2 = 0;
    record.InvertG1 = 0;
    record.DiffEncodingEnable = 0;
    record.CommonWordValue = 1;
    for (std::uint32_t i = 0; i < kSimDynamicWords; ++i) {
        // With the ID word at 3, the dynamic words take words 4 to 8 and wave forms 1 to 5.
        record.DynamicWords[i] = SimDynamicWord{record.SfIdWordNum + i + 1, 0, i + 1};
    }
    for (std::uint32_t i = 0; i < kSimUniqueWords; ++i) {
        // The offset of 6 starts these at word 9, just past the dynamic words, and ends at word
        // 15.
        record.UniqueWords[i] =
            SimUniqueWord{0, 0, record.SfIdWordNum + i + 6, 0, kUniqueWordDefaultValue};
    }
    // Fills the whole table, not just the 256 words of the default frame, so a longer frame also
    // finds usable entries.
    for (SimWordEntry& word : record.Words) {
        word.SimWordLen = static_cast<std::int16_t>(record.CommonWordLength & 0xFFFF);
        word.SimValue = static_cast<std::uint16_t>(common::RandomMasked(0xFFFF));
    }
    for (UserDefWaveRecord& wave : userWaves) {
        ClearUserWave(wave);
    }
}

}  // namespace setup
