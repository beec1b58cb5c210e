/*
 * These tests check the simulator's default setup, which is written into one record and an array
 * of user-defined waves. The first fills both with marker bytes to show that the waves are cleared
 * while the record's spare bytes are kept. The second calls the defaults twice and compares the
 * word values, because those are random and have no fixed expectation.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

#include "setup/RecordText.h"
#include "setup/SimSetupRecord.h"

namespace setup {
namespace {

TEST(SimSetupDefaultsTest, WavesUniqueWordsAndClearedUserWaves) {
    auto record = std::make_unique<SimSetupRecord>();
    std::memset(record.get(), 0xAB, sizeof *record);
    // One user wave belongs to each dynamic word, so both share the same count.
    std::array<UserDefWaveRecord, kSimDynamicWords> waves;
    std::memset(waves.data(), 0xCD, sizeof waves);

    SetSimSetupDefaults(*record, waves);

    EXPECT_EQ(record->SubframeMode, 0u);
    EXPECT_EQ(record->PatternLeads, 1u);
    EXPECT_EQ(record->TrackDecom, 1);
    EXPECT_EQ(record->SimBitRate, 1024000u);
    EXPECT_EQ(record->SfIdWordNum, 3u);
    EXPECT_EQ(record->SfIdStartBit, 5u);
    EXPECT_EQ(record->WordsPerMinorFrame, 256u);
    EXPECT_EQ(record->NumSubframes, 64u);
    EXPECT_EQ(record->FsPatternRadix, 2u);
    EXPECT_EQ(RecordText(record->FrameSyncPattern), "FE6B2840");
    EXPECT_EQ(record->FrameSyncLength, 32u);
    EXPECT_EQ(record->CommonWordValue, 1u);
    for (std::uint32_t i = 0; i < kSimDynamicWords; ++i) {
        // The special words follow one another without overlap: the subframe id is word 3, the
        // dynamic words are 4 to 8 and the unique words 9 to 15.
        EXPECT_EQ(record->DynamicWords[i].WordNum, 4 + i);   // words 4 to 8
        EXPECT_EQ(record->DynamicWords[i].WaveForm, 1 + i);  // wave forms 1 to 5
        EXPECT_EQ(record->DynamicWords[i].WordInterval, 0u);
    }
    for (std::uint32_t i = 0; i < kSimUniqueWords; ++i) {
        EXPECT_EQ(record->UniqueWords[i].StartWord, 9 + i);  // words 9 to 15
        EXPECT_EQ(record->UniqueWords[i].WordValue, 0xBEEFu);
        EXPECT_EQ(record->UniqueWords[i].StartFrame | record->UniqueWords[i].FrameInterval, 0u);
    }
    // Only the length is compared here, since SimValue differs from call to call.
    for (const SimWordEntry& word : record->Words) {
        ASSERT_EQ(word.SimWordLen, 16);
    }
    // Not zeroed first: spare bytes keep what they held.
    EXPECT_EQ(record->Spare17[0], 0xAB);
    EXPECT_EQ(record->Spare139, 0xAB);

    for (const UserDefWaveRecord& wave : waves) {
        EXPECT_EQ(wave.NumWords, 0u);
        EXPECT_EQ(wave.DefaultValue, 0);
        // The first and the last value stand for the whole array, so a clear that stops short is
        // noticed.
        EXPECT_EQ(wave.Values[0] | wave.Values[kUserWaveValues - 1], 0);
        EXPECT_EQ(RecordText(wave.Name), "");
        EXPECT_EQ(wave.Name[sizeof wave.Name - 1], 0);
    }
}

TEST(SimSetupDefaultsTest, WordValuesArePseudoRandom) {
    auto first = std::make_unique<SimSetupRecord>();
    auto second = std::make_unique<SimSetupRecord>();
    // The waves are not examined in this test; the call just needs somewhere to write them.
    std::array<UserDefWaveRecord, kSimDynamicWords> waves;
    SetSimSetupDefaults(*first, waves);
    SetSimSetupDefaults(*second, waves);

    int differing = 0;
    int nonZero = 0;
    for (int i = 0; i < kSimWordEntries; ++i) {
        differing += first->Words[i].SimValue != second->Words[i].SimValue ? 1 : 0;
        nonZero += first->Words[i].SimValue != 0 ? 1 : 0;
    }
    // Two random values can be equal and one can be zero by chance, so more than half is asked for
    // and not all.
    EXPECT_GT(differing, kSimWordEntries / 2);
    EXPECT_GT(nonZero, kSimWordEntries / 2);
}

}  // namespace
}  // namespace setup
