/*
 * Checks the functions that turn a simulator setup record into clock settings, output codes and
 * the word, subframe, sync and wave images, and the validation that guards such a record. The
 * tests on records start from a SimRecord at its defaults, change a few fields and compare the
 * result with worked values. BuildSimFormatImages gathers the subframe range, unique list,
 * attributes, SFID values, sync words and waves in one result, while the range, list, sync and
 * wave functions are also called on their own. No card is attached. Validation may rewrite the
 * record it is given, so its cases each build a fresh one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "driver/sim/DecomSim.h"
#include "driver/sim/SimFormat.h"
#include "setup/RecordText.h"

namespace driver::test {
namespace {

using setup::SimSetupRecord;
using setup::UserDefWaveRecord;

struct SimRecord {
    SimRecord() {
        // The members below are initialized before this body runs, so both buffers exist here.
        // Zeroing them first gives a known value to whatever the defaults leave unset.
        std::memset(record.get(), 0, sizeof *record);
        std::memset(waves.data(), 0, sizeof waves);
        setup::SetSimSetupDefaults(*record, waves);
    }
    SimSetupRecord& operator*() { return *record; }
    SimSetupRecord* operator->() { return record.get(); }
    std::unique_ptr<SimSetupRecord> record = std::make_unique<SimSetupRecord>();
    std::array<UserDefWaveRecord, setup::kSimDynamicWords> waves{};
};

// ---- Clock, output code ---------------------------------------------------------

struct ClockCase {
    std::uint32_t bitRate;
    std::uint32_t outputCode;
    std::uint32_t convolution;
    // Expected clock after the rate is multiplied for the code and convolution, scaled by the
    // prescale and clamped.
    double clockRate;
    // In the rows below a prescale p goes with a factor of 16 to the power p: 0 is x 1, 1 is x 16,
    // 2 is x 256 and 3 is x 4,096.
    std::uint8_t prescale;
    // The expected words equal clockRate * 2^32 / 120,000,000 with the fraction dropped: 1,600,000
    // gives 57,266,230.
    std::uint32_t ncoWord;
};

TEST(SimClockTest, RateIsScaledIntoTheOscillatorsRangeWithItsPrescale) {
    // The multipliers stack before the clamp: 20 M is doubled by output code 3 and again by
    // convolution 1, giving 80 M, which is held to 33 M. In the second row 50 becomes 100, and 100
    // * 256 is 25,600.
    const ClockCase cases[] = {
        {100000, 0, 0, 1600000, 1, 57266230},       // x 16
        {50, 3, 0, 25600, 2, 916259},               // doubled by the code, then x 256
        {20000000, 3, 1, 33000000, 0, 1181116006},  // 80 M clamps
        {5, 0, 0, 20480, 3, 733007},                // x 4,096
        {1048576, 0, 0, 1048576, 0, 37529996},      // the rate the memories load at
        {100000, 0, 2, 300000, 0, 10737418},        // rate 1/3 triples
    };
    for (const ClockCase& c : cases) {
        SimRecord record;
        record->SimBitRate = c.bitRate;
        record->SimOutputCode = c.outputCode;
        record->Convolution = c.convolution;
        const SimClockSettings settings = GetSimClockRatePrescaleNcoRate(false, *record);
        SCOPED_TRACE(c.bitRate);
        EXPECT_DOUBLE_EQ(settings.clockRate, c.clockRate);
        EXPECT_EQ(settings.prescale, c.prescale);
        EXPECT_EQ(settings.ncoWord, c.ncoWord);
    }
}

TEST(SimClockTest, OutputCodesMapToTheCardsCodesAndOnlySixteenExist) {
    // Indexed by the setup's output code. The order is not regular, so a change to the mapping has
    // to be made entry by entry.
    const std::uint16_t expected[] = {0, 2, 3, 8, 10, 11, 12, 13, 14, 15, 1, 9, 4, 6, 16, 32};
    for (std::uint32_t code = 0; code < 16; ++code) {
        // 0xFFFF is none of the expected codes, so a call that returned true without writing its
        // result would fail the comparison.
        std::uint16_t hardware = 0xFFFF;
        ASSERT_TRUE(SimHardwareOutputCode(code, hardware));
        EXPECT_EQ(hardware, expected[code]) << code;
    }
    std::uint16_t hardware = 0;
    // 16 is the first code past the table, and the largest value would show a bound checked with
    // signed arithmetic.
    EXPECT_FALSE(SimHardwareOutputCode(16, hardware));
    EXPECT_FALSE(SimHardwareOutputCode(17, hardware));
    EXPECT_FALSE(SimHardwareOutputCode(0xFFFFFFFF, hardware));
}

// ---- Validation --------------------------------------------------------------------

struct ValidationCase {
    const char* name;
    // Applied to a record that holds the defaults except for 200 words per minor frame.
    std::function<void(SimSetupRecord&)> edit;
    // Decides how a bad bit rate is treated: when false it counts as corruption and the record is
    // reset, when true the record is kept and refused with code 24.
    bool skipBitRate;
    // 0 does not mean valid by itself, because a record reset to its defaults also reports 0.
    std::int32_t code;
    bool resetToDefaults;
    const char* text;  // expected text, or null when any
};

TEST(SimValidationTest, EachCheckRefusesWithItsCodeAndCorruptionRestoresTheDefaults) {
    const ValidationCase cases[] = {
        {"defaults", [](SimSetupRecord&) {}, false, 0, false, ""},
        {"output code 18", [](SimSetupRecord& r) { r.SimOutputCode = 18; }, false, 0, true,
         nullptr},
        {"bit rate 5", [](SimSetupRecord& r) { r.SimBitRate = 5; }, false, 0, true, nullptr},
        {"bit rate 5, test skipped", [](SimSetupRecord& r) { r.SimBitRate = 5; }, true, 24, false,
         "Simulator Bit rate MUST be between 10 and 33000000"},
        {"bit rate 40 M, test skipped", [](SimSetupRecord& r) { r.SimBitRate = 40000000; }, true,
         24, false, "Simulator Bit rate MUST be between 10 and 33000000"},
        {"subframe mode 4", [](SimSetupRecord& r) { r.SubframeMode = 4; }, false, 0, true, nullptr},
        {"output code 16", [](SimSetupRecord& r) { r.SimOutputCode = 16; }, false, 27, false,
         "SIMULATOR PCM OUTPUT FAIL, INVALID CODE"},
        {"output code 17", [](SimSetupRecord& r) { r.SimOutputCode = 17; }, false, 27, false,
         "SIMULATOR PCM OUTPUT FAIL, INVALID CODE"},
        {"pattern of 2 bits", [](SimSetupRecord& r) { r.FrameSyncLength = 2; }, false, 18, false,
         nullptr},
        {"no words", [](SimSetupRecord& r) { r.WordsPerMinorFrame = 0; }, false, 19, false,
         nullptr},
        {"too many subframes",
         [](SimSetupRecord& r) {
             // 2000 subframes exceed the 1,024 entries (0 to 1023) that the subframe range can
             // cover.
             r.SubframeMode = 1;
             r.NumSubframes = 2000;
         },
         false, 20, false, nullptr},
        {"SFID beyond the frame",
         [](SimSetupRecord& r) {
             // Word 300 lies past the 200 words the loop below gives the frame.
             r.SubframeMode = 1;
             r.SfIdWordNum = 300;
         },
         false, 21, false, nullptr},
        {"SFID on the pattern",
         [](SimSetupRecord& r) {
             // With the default pattern, word 1 holds the first part of the frame sync, so the
             // SFID would overwrite it.
             r.SubframeMode = 1;
             r.SfIdWordNum = 1;
         },
         false, 22, false, nullptr},
        {"SFID start bit beyond its word",
         [](SimSetupRecord& r) {
             r.SubframeMode = 1;
             r.SfIdStartBit = 20;
         },
         false, 23, false, nullptr},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimRecord record;
        record->WordsPerMinorFrame = 200;  // off the default, to see a reset
        c.edit(*record);
        const std::uint32_t bitRate = record->SimBitRate;
        // Starts at a value no case expects, so the check for code 0 proves that the function
        // wrote it.
        std::int32_t code = -1;
        std::string text;
        const bool valid =
            ValidateSimSetupDriver(0, record.record.get(), c.skipBitRate, &code, text);
        // A reset record returns false although its code is 0, so a caller must look at the return
        // value and not at the code alone.
        EXPECT_EQ(valid, c.code == 0 && !c.resetToDefaults);
        EXPECT_EQ(code, c.code);
        if (c.text != nullptr) {
            EXPECT_EQ(text, c.text);
        }
        if (c.resetToDefaults) {
            // The 200 set above is back at 256, which shows that the whole record was restored and
            // not just the field that was bad.
            EXPECT_EQ(record->WordsPerMinorFrame, 256u);
            EXPECT_EQ(record->SimBitRate, 1024000u);
            EXPECT_EQ(record->SimOutputCode, 0u);
        } else if (c.code != 0) {
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(record->SimBitRate, bitRate) << "a refused record keeps its fields";
        }
    }
}

TEST(SimValidationTest, MissingRecordOrCodeIsRefused) {
    SimRecord record;
    std::int32_t code = 0;
    std::string text;
    // Both pointers are required: a null record or a null code gives false and is not
    // dereferenced.
    EXPECT_FALSE(ValidateSimSetupDriver(0, nullptr, false, &code, text));
    EXPECT_FALSE(ValidateSimSetupDriver(0, record.record.get(), false, nullptr, text));
}

// ---- Subframe range and lists ----------------------------------------------------

TEST(SimImagesTest, SubframeRangeFollowsDirectionAndStaysInTheTables) {
    struct Case {
        std::uint32_t first, count, direction, start, end;
    };
    // Counting up, the range ends at first + count - 1, held to the table: 5 + 2000 - 1 = 2004
    // becomes 1023. Counting down it runs from 0 to the first subframe whatever the count, so 70
    // with 64 subframes gives 0 to 70 and not 7 to 70.
    const Case cases[] = {
        {0, 64, 0, 0, 63},     {1, 64, 0, 1, 64},  {63, 64, 1, 0, 63},
        {0, 1, 0, 0, 1023},  // one subframe: the counter runs the whole table
        {5, 2000, 0, 5, 1023}, {0, 0, 0, 0, 1023}, {70, 64, 1, 0, 70},
    };
    for (const Case& c : cases) {
        SimRecord record;
        record->FirstSubFrameNum = c.first;
        record->NumSubframes = c.count;
        record->SubframeDirection = c.direction;
        const SimSubframeRange range = SimSubframeRangeOf(*record);
        EXPECT_EQ(range.start, c.start) << c.first << "/" << c.count << "/" << c.direction;
        EXPECT_EQ(range.end, c.end) << c.first << "/" << c.count << "/" << c.direction;
    }
}

TEST(SimImagesTest, UniqueListSkipsUnusedEntriesAndShiftsFramesWithTheFirstFrame) {
    SimRecord record;
    // A start word of 0 marks an entry as unused, so this clears the default unique words and
    // leaves just the two set below.
    for (auto& unique : record->UniqueWords) unique.StartWord = 0;
    // The fields are frame, frame interval, start word, word interval and value. The value is
    // wider than 16 bits on purpose: the list keeps the low 16, 0xBEEF.
    record->UniqueWords[2] = {3, 4, 20, 2, 0x1BEEF};
    record->UniqueWords[5] = {0, 0, 30, 0, 7};
    record->FirstSubFrameNum = 1;
    auto list = SimUniqueList(*record);
    ASSERT_EQ(list.size(), 2u);
    // The first subframe is 1, so start frame 3 moves on to 4. The interval stays 4.
    EXPECT_EQ(list[0].frame, 4u);
    EXPECT_EQ(list[0].frameInterval, 4u);
    EXPECT_EQ(list[0].startWord, 20u);
    EXPECT_EQ(list[0].value, 0xBEEF);
    EXPECT_EQ(list[1].startWord, 30u);

    // With the first subframe back at 0 the start frame is no longer moved, and the interval of 4
    // gives way to 1.
    record->NumSubframes = 1;
    record->FirstSubFrameNum = 0;
    list = SimUniqueList(*record);
    EXPECT_EQ(list[0].frame, 3u);
    EXPECT_EQ(list[0].frameInterval, 1u) << "a single subframe repeats every frame";
}

TEST(SimImagesTest, DefaultSetupImages) {
    SimRecord record;
    const SimFormatImages images = BuildSimFormatImages(*record, record.waves);
    EXPECT_EQ(images.range.start, 0u);
    EXPECT_EQ(images.range.end, 63u);
    ASSERT_EQ(images.uniques.size(), 7u);
    ASSERT_EQ(images.waves.size(), 5u);

    // The top four bits tell what fills a word: 0 a fixed value, 1 sync, 2 the SFID, 3 to 7 one of
    // the five waves. 0x8000 marks the last word, and the low seven bits hold one flag for each
    // unique word.
    ASSERT_EQ(images.wordAttributes.size(), 256u);
    EXPECT_EQ(images.wordAttributes[0], 0x1F00) << "sync";
    EXPECT_EQ(images.wordAttributes[1], 0x1F00) << "sync";
    EXPECT_EQ(images.wordAttributes[2], 0x2F00) << "SFID";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(images.wordAttributes[3 + i], ((3 + i) << 12) | 0xF00) << "wave " << i;
    }
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(images.wordAttributes[8 + j], 0xF00 | (1 << j)) << "unique " << j;
    }
    EXPECT_EQ(images.wordAttributes[15], 0x0F00);
    EXPECT_EQ(images.wordAttributes[255], 0x8F00) << "last word";

    // The low seven bits say which unique words are active in the subframe, and 0x80 marks the
    // subframe where the count ends. A unique word appears where both its word flag and its
    // subframe flag are set.
    ASSERT_EQ(images.subframeAttributes.size(), 64u);
    EXPECT_EQ(images.subframeAttributes[0], 0x7F) << "every unique word in subframe 0 only";
    EXPECT_EQ(images.subframeAttributes[1], 0);
    EXPECT_EQ(images.subframeAttributes[63], 0x80) << "counting up: the last subframe ends";

    ASSERT_EQ(images.sfidValues.size(), 64u);
    EXPECT_EQ(images.sfidValues[0], 0);
    EXPECT_EQ(images.sfidValues[63], 63) << "start bit 5 over 6 bits: no shift";

    ASSERT_EQ(images.syncWords.size(), 2u);
    EXPECT_EQ(images.syncWords[0].wordNumber, 1u);
    EXPECT_EQ(images.syncWords[0].value, 0xFE6B);
    EXPECT_EQ(images.syncWords[1].wordNumber, 2u);
    EXPECT_EQ(images.syncWords[1].value, 0x2840);
    ASSERT_EQ(images.waveValues.size(), 5u);
    EXPECT_EQ(images.waveValues[2][0], 16384) << "square";
}

TEST(SimImagesTest, UniqueWordsRepeatOverWordsAndSubframes) {
    SimRecord record;
    for (auto& unique : record->UniqueWords) unique.StartWord = 0;
    // Starts at frame 2 and repeats every 8 frames, at word 100 and every 50 words after it. In a
    // frame of 256 words that gives 100, 150, 200 and 250.
    record->UniqueWords[0] = {2, 8, 100, 50, 1};
    record->SubframeDirection = 1;  // counting down: the first subframe ends
    record->FirstSubFrameNum = 63;
    const SimFormatImages images = BuildSimFormatImages(*record, record.waves);
    for (int w : {100, 150, 200, 250}) EXPECT_EQ(images.wordAttributes[w - 1] & 0x7F, 1) << w;
    EXPECT_EQ(images.wordAttributes[101 - 1] & 0x7F, 0);
    // A first frame other than 0 moves the start frame on by one: 3, 11, ...
    for (std::uint32_t s = 0; s < 64; ++s) {
        const bool on = s >= 3 && (s - 3) % 8 == 0;
        EXPECT_EQ(images.subframeAttributes[s] & 0x7F, on ? 1 : 0) << s;
    }
    // Counting down from 63 the last subframe sent is 0, so the end mark sits there and not on 63
    // as when counting up.
    EXPECT_EQ(images.subframeAttributes[0] & 0x80, 0x80);
    EXPECT_EQ(images.subframeAttributes[63] & 0x80, 0);
}

TEST(SimImagesTest, SfidValuesAreShiftedUpToTheirStartBit) {
    SimRecord record;
    record->NumSubframes = 4;  // range 0-3: two bits
    // The start bit is where the number's top bit goes, so the shift is 7 - (2 - 1) = 6 and
    // subframe 3 becomes 3 << 6 = 192.
    record->SfIdStartBit = 7;
    const SimFormatImages images = BuildSimFormatImages(*record, record.waves);
    ASSERT_EQ(images.sfidValues.size(), 4u);
    EXPECT_EQ(images.sfidValues[1], 1 << 6);
    EXPECT_EQ(images.sfidValues[3], 3 << 6);
}

// Words past the record's 16,383-entry table exist in no image.
TEST(SimImagesTest, WordImagesStayWithinTheWordTable) {
    SimRecord record;
    // The frame length, SFID word and wave word all lie past the table. The images must stop at
    // entry 16,383 and drop the other two instead of writing beyond the end.
    record->WordsPerMinorFrame = 40000;
    record->SfIdWordNum = 30000;
    record->DynamicWords[0].WordNum = 20000;
    record->PatternLeads = 0;
    const SimFormatImages images = BuildSimFormatImages(*record, record.waves);
    ASSERT_EQ(images.wordAttributes.size(), static_cast<std::size_t>(setup::kSimWordEntries));
    // 0x8000 for the last word, 0x1000 for sync and the common 0x0F00 add up to 0x9F00. The
    // trailing pattern is placed back from the shortened end, not from word 40,000.
    EXPECT_EQ(images.wordAttributes.back(), 0x9F00) << "last word, and the trailing pattern's";
    ASSERT_EQ(images.syncWords.size(), 2u);
    EXPECT_EQ(images.syncWords[0].wordNumber, 16383u);
    EXPECT_EQ(SimImageWordCount(*record), 16383u);
}

// ---- Sync pattern -----------------------------------------------------------------

TEST(SimImagesTest, SyncPatternIsDealtByPlacementBitOrderAndWordLength) {
    struct Case {
        const char* name;
        const char* pattern;
        std::uint32_t length, leads, bitOrder, wordLength;
        // Word number, counted from 1, and value, in the order the image lists them. An empty list
        // means the pattern cannot be placed.
        std::vector<std::pair<std::uint32_t, std::uint16_t>> words;
    };
    // A trailing pattern is dealt from the last word backwards, so 24 bits leave 0x6B28 in word
    // 256 and 0x00FE, right-aligned, in 255. A leading one fills from word 1 and left-aligns its
    // remainder, 0x28 becoming 0x2800. LSB first reverses the bits within each word: 0xFE6B
    // becomes 0xD67F.
    const Case cases[] = {
        {"leading", "FE6B2840", 32, 1, 0, 16, {{1, 0xFE6B}, {2, 0x2840}}},
        {"trailing", "FE6B2840", 32, 0, 0, 16, {{256, 0x2840}, {255, 0xFE6B}}},
        {"leading, LSB first", "FE6B2840", 32, 1, 1, 16, {{1, 0xD67F}, {2, 0x0214}}},
        {"trailing, LSB first", "FE6B2840", 32, 0, 1, 16, {{256, 0x0214}, {255, 0xD67F}}},
        {"leading, partial word", "FE6B28", 24, 1, 0, 16, {{1, 0xFE6B}, {2, 0x2800}}},
        {"trailing, partial word", "FE6B28", 24, 0, 0, 16, {{256, 0x6B28}, {255, 0x00FE}}},
        {"8-bit words", "FE6B2840", 32, 1, 0, 8, {{1, 0xFE}, {2, 0x6B}, {3, 0x28}, {4, 0x40}}},
        {"only its last bits", "FFFE6B2840", 32, 1, 0, 16, {{1, 0xFE6B}, {2, 0x2840}}},
        {"too many words", "FE6B2840", 32, 1, 0, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRecord record;
        setup::SetRecordText(record->FrameSyncPattern, c.pattern);
        record->FrameSyncLength = c.length;
        record->PatternLeads = c.leads;
        record->BitOrder = c.bitOrder;
        for (auto& word : record->Words) word.SimWordLen = static_cast<std::int16_t>(c.wordLength);
        const auto image = SimSyncPatternImage(*record);
        // One-bit words would need 32 words for this pattern. It is then left out altogether, with
        // a count of 0 and an empty image, and not cut short.
        if (c.words.empty()) {
            EXPECT_EQ(SimSyncWordCount(*record), 0);
            EXPECT_TRUE(image.empty());
            continue;
        }
        EXPECT_EQ(SimSyncWordCount(*record), static_cast<int>(c.words.size()));
        ASSERT_EQ(image.size(), c.words.size());
        for (std::size_t i = 0; i < image.size(); ++i) {
            EXPECT_EQ(image[i].wordNumber, c.words[i].first);
            EXPECT_EQ(image[i].value, c.words[i].second) << std::hex << image[i].value;
        }
    }
}

// ---- Waves -------------------------------------------------------------------------

TEST(SimWaveTest, WaveFormsOverTheRange) {
    SimSubframeRange range;
    range.start = 0;
    range.end = 63;
    UserDefWaveRecord none{};
    const auto square = SimWaveValues(3, 16, range, none);
    // The square wave changes level at the middle of the range, between the entries 31 and 32 of
    // 64.
    EXPECT_EQ(square[31], 16384);
    EXPECT_EQ(square[32], 49152);

    // The expected values fit a ramp worked out in 16 bits and then shifted down to the word
    // length: the step is 65535 / 63 = 1040, and 32 * 1040 = 33280, shifted right by 8, is 130.
    const auto up = SimWaveValues(5, 8, range, none);
    EXPECT_EQ(up[0], 0);
    EXPECT_EQ(up[32], 130);
    EXPECT_EQ(up[63], 255);
    const auto down = SimWaveValues(6, 8, range, none);
    EXPECT_EQ(down[0], 255);
    EXPECT_EQ(down[32], 125);
    EXPECT_EQ(down[63], 0);

    const auto triangle = SimWaveValues(4, 8, range, none);
    EXPECT_EQ(triangle[0], 0);
    EXPECT_EQ(triangle[32], 255) << "full scale at the middle, for any word length";
    EXPECT_EQ(triangle[63], 7);

    // The sine starts at mid scale and peaks a quarter of the way through, at entry 16 of 64. The
    // cosine starts at its peak and reaches 0 at the half, entry 32.
    const auto sine = SimWaveValues(1, 16, range, none);
    EXPECT_EQ(sine[0], 32767);
    EXPECT_EQ(sine[16], 65535);
    const auto cosine = SimWaveValues(2, 16, range, none);
    EXPECT_EQ(cosine[0], 65535);
    EXPECT_EQ(cosine[32], 0);

    // Form 7 is held to a band and not to exact values: for 12-bit words it runs from 32767 >> 4 =
    // 2047 to 38228 >> 4 = 2389.
    for (std::uint16_t v : SimWaveValues(7, 12, range, none)) {
        EXPECT_GE(v, 32767 >> 4);
        EXPECT_LE(v, (32767 / 6 + 32767) >> 4);
    }
    // A form number past the user wave's 8 gives zeros over the range.
    for (std::uint16_t v : SimWaveValues(9, 16, range, none)) EXPECT_EQ(v, 0);
}

TEST(SimWaveTest, UserWaveReadsItsPointsThenItsFill) {
    SimSubframeRange range;
    range.start = 10;
    range.end = 15;
    UserDefWaveRecord wave{};
    wave.NumWords = 3;
    wave.Values[0] = 7;
    wave.Values[1] = 8;
    wave.Values[2] = 9;
    wave.DefaultValue = 42;
    // Points are counted from the start of the range, so subframe 10 takes Values[0]. The three
    // subframes after the last point take DefaultValue.
    EXPECT_EQ(SimWaveValues(8, 16, range, wave), (std::vector<std::uint16_t>{7, 8, 9, 42, 42, 42}));

    // The length of the result comes from the range, 0 to 1023, and a point count this large must
    // not lead to a read past the wave's values.
    wave.NumWords = 70000;  // more points than the wave holds
    range.start = 0;
    range.end = 1023;
    const auto values = SimWaveValues(8, 16, range, wave);
    EXPECT_EQ(values.size(), 1024u);
}

TEST(SimWaveTest, WordLengthsOutsideOneToSixteenAreHeldToThem) {
    SimSubframeRange range;
    range.start = 0;
    range.end = 1;
    UserDefWaveRecord none{};
    // Length 0 is held to 1 bit, whose full scale is 1, and 40 is held to 16 bits, whose full
    // scale is 65535. The negative length below is checked just for giving one value for each
    // subframe.
    EXPECT_EQ(SimWaveValues(5, 0, range, none), (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(SimWaveValues(5, 40, range, none), (std::vector<std::uint16_t>{0, 65535}));
    EXPECT_EQ(SimWaveValues(7, -3, range, none).size(), 2u);
}

}  // namespace
}  // namespace driver::test
