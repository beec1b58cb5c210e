/*
 * Feeds seeded random records to the decom and simulator validators, and random headers to the
 * time tag decoder, and checks the answers. Each validator test runs 400 rounds in a cycle of
 * four: one of raw random bytes, one of plausible records, two of defaults with a few fields
 * changed. ExpectOutcome then checks verdict, reason and text, and an accepted record must also
 * keep the limits asked of it. The helpers share the fixture's one generator, so an added or moved
 * draw changes the values after it in that test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "setup/CardLimits.h"
#include "setup/PatternText.h"
#include "setup/RecordText.h"
#include "setup/SetupValidation.h"
#include "setup/TimeTag.h"

namespace setup {
namespace {

// Records as a damaged file or a stray pointer could hand them over: random
// bytes throughout; random bytes with the few fields that mark a corrupt record
// (and reset it before any check) in range and the checked fields near their
// limits; and default records with random values in the fields the checks
// read. So every check is reached, some with random bytes around them. Every
// validator must answer without a fault (the sanitizer build runs this too),
// and what it accepts must be loadable.
class ValidationFuzzTest : public ::testing::Test {
  protected:
    // The fixed seed gives the same records in each run, so a failing round can be repeated.
    // GoogleTest builds a new fixture for each test, so one test's draws don't shift another's.
    std::mt19937 random_{4711};

    template <typename Record>
    void FillRandom(Record& record) {
        // Overwrites the complete record, padding included. The last copy is cut to the bytes
        // left: a record of 10 bytes would take 4, 4 and 2.
        auto* bytes = reinterpret_cast<unsigned char*>(&record);
        for (std::size_t i = 0; i < sizeof record; i += 4) {
            const std::uint32_t word = random_();
            std::memcpy(bytes + i, &word, std::min<std::size_t>(4, sizeof record - i));
        }
    }

    // A small value near the ranges the checks test, or any 32-bit pattern.
    std::uint32_t Near(std::uint32_t low, std::uint32_t high) {
        if (random_() % 8 == 0) {
            return random_();
        }
        // Both ends are included: Near(3, 64) gives 3 + 0 up to 3 + 61. A span of all 32-bit
        // values would make the divisor 0.
        return low + random_() % (high - low + 1);
    }

    // Gives -1 to 7. The cast comes before the subtraction because an unsigned 0 - 1 would wrap to
    // a large number.
    std::int32_t CardKind() { return static_cast<std::int32_t>(random_() % 9) - 1; }

    // Random bytes that get past the corruption reset and, often enough, past
    // each earlier check, so the later checks read random word tables and texts.
    void FillRandomPlausible(DecomSetupRecord& r) {
        FillRandom(r);
        // A direction above 1 makes the validator put back the defaults, which would throw away
        // the random bytes.
        r.SubframeDirection = random_() % 2;
        r.FspLength = static_cast<std::int16_t>(Near(3, 64));
        r.CommonWordLength = static_cast<std::uint8_t>(Near(1, 16));
        r.WordsPerFrame = static_cast<std::int16_t>(Near(1, 16383));
        r.NumSubframes = Near(0, 1100);
        r.SubFrameIdWord = static_cast<std::int16_t>(Near(0, 300));
        r.SubFrameIdStartBit = static_cast<std::int16_t>(Near(0, 17));
        r.FirstFrame = static_cast<std::int16_t>(Near(0, 1100));
        r.LastFrame = static_cast<std::int16_t>(Near(0, 1100));
        r.UrcFspLength = static_cast<std::int16_t>(Near(3, 32));
        r.FramesPerInterrupt = static_cast<std::int16_t>(Near(1, 300));
        // In three of four records a zero is put somewhere into each text, so that it ends within
        // its field and later checks are reached. The others mostly have no end and test the
        // refusal for that.
        if (random_() % 4 != 0) {
            r.Fsp[random_() % sizeof r.Fsp] = 0;
            r.UrcFsp[random_() % sizeof r.UrcFsp] = 0;
        }
    }

    // More fields than the direction can mark this record corrupt, so those are drawn from small
    // ranges first. One bad waveform alone would reset the record, hence the loop over the dynamic
    // words.
    void FillRandomPlausible(SimSetupRecord& r) {
        FillRandom(r);
        r.BitOrder = random_() % 2;
        r.SubframeMode = random_() % 4;
        r.SubframeDirection = random_() % 2;
        r.PatternLeads = random_() % 2;
        r.SimBitRate = 10 + random_() % 33000000;
        r.SimOutputCode = random_() % 18;
        for (SimDynamicWord& word : r.DynamicWords) {
            word.WaveForm = random_() % (kSimMaxWaveForm + 1);
        }
        r.FrameSyncLength = Near(3, 64);
        r.CommonWordLength = Near(1, 16);
        r.WordsPerMinorFrame = Near(1, 16383);
        r.NumSubframes = Near(0, 1100);
        r.SfIdWordNum = Near(0, 300);
        r.SfIdStartBit = Near(0, 17);
        r.FirstSubFrameNum = Near(0, 1100);
        if (random_() % 4 != 0) {
            r.FrameSyncPattern[random_() % sizeof r.FrameSyncPattern] = 0;
        }
    }

    template <typename Record>
    using FieldChange = std::function<void(Record&)>;

    // One to three of the changes, on a record that is otherwise valid.
    template <typename Record>
    void ChangeSomeFields(Record& record, const std::vector<FieldChange<Record>>& changes) {
        // Changes are drawn with repeats, so one field may be set twice and the last value stays.
        // The list must not be empty, as its size is the divisor.
        const unsigned count = 1 + random_() % 3;
        for (unsigned i = 0; i < count; ++i) {
            changes[random_() % changes.size()](record);
        }
    }

    // Many of the ranges reach just past a limit, such as a common word length of 0 or 17 around
    // the allowed 1 to 16. The lambdas hold this, so the list must not outlive the fixture.
    // Words[2] has an entry of its own because the default subframe ID word takes its length from
    // there, which a random index would seldom hit.
    std::vector<FieldChange<DecomSetupRecord>> DecomFieldChanges() {
        return {
            [this](auto& r) { r.WordsPerFrame = static_cast<std::int16_t>(Near(0, 16400)); },
            [this](auto& r) { r.CommonWordLength = static_cast<std::uint8_t>(Near(0, 17)); },
            [this](auto& r) { r.SubFrameIdWord = static_cast<std::int16_t>(Near(0, 300)); },
            [this](auto& r) { r.SubFrameIdStartBit = static_cast<std::int16_t>(Near(0, 17)); },
            [this](auto& r) { r.FirstFrame = static_cast<std::int16_t>(Near(0, 1100)); },
            [this](auto& r) { r.LastFrame = static_cast<std::int16_t>(Near(0, 1100)); },
            [this](auto& r) { r.FspLength = static_cast<std::int16_t>(Near(0, 66)); },
            [this](auto& r) { r.UrcFspLength = static_cast<std::int16_t>(Near(0, 34)); },
            [this](auto& r) { r.PatternLeads = Near(0, 1); },
            [this](auto& r) { r.eSyncMethod = Near(0, 3); },
            [this](auto& r) { r.SubframeDirection = Near(0, 2); },
            [this](auto& r) { r.FramesPerInterrupt = static_cast<std::int16_t>(Near(0, 300)); },
            [this](auto& r) { r.NumSubframes = Near(0, 1100); },
            [this](auto& r) { r.PcmInputCode = static_cast<std::uint8_t>(Near(0, 40)); },
            [this](auto& r) { r.Words[random_() % kDecomWordEntries].WordLen = Near(0, 17); },
            [this](auto& r) { r.Words[2].WordLen = Near(0, 17); },
            [](auto& r) { std::memset(r.Fsp, 'X', sizeof r.Fsp); },
            [](auto& r) { std::memset(r.UrcFsp, '1', sizeof r.UrcFsp); },
        };
    }

    // Mode 4, waveform 9 or a rate below 10 counts as corruption, so some rounds get the defaults
    // back instead of reaching the range checks.
    std::vector<FieldChange<SimSetupRecord>> SimFieldChanges() {
        return {
            [this](auto& r) { r.SubframeMode = Near(0, 4); },
            [this](auto& r) { r.SubframeDirection = Near(0, 1); },
            [this](auto& r) { r.CommonWordLength = Near(0, 17); },
            [this](auto& r) { r.WordsPerMinorFrame = Near(0, 16400); },
            [this](auto& r) { r.SfIdWordNum = Near(0, 300); },
            [this](auto& r) { r.SfIdStartBit = Near(0, 17); },
            [this](auto& r) { r.NumSubframes = Near(0, 1100); },
            [this](auto& r) { r.FirstSubFrameNum = Near(0, 1100); },
            [this](auto& r) { r.FrameSyncLength = Near(0, 66); },
            [this](auto& r) { r.SimBitRate = Near(0, 34000000); },
            [this](auto& r) { r.DynamicWords[random_() % kSimDynamicWords].WaveForm = Near(0, 9); },
            [this](auto& r) {
                r.Words[random_() % kSimWordEntries].SimWordLen =
                    static_cast<std::int16_t>(Near(0, 17));
            },
            [](auto& r) { std::memset(r.FrameSyncPattern, 'F', sizeof r.FrameSyncPattern); },
        };
    }
};

// Takes the card kind because the limits depend on it: 16383 words pass for kind 0, but 8192 are
// refused for kind 1.
void ExpectLoadable(std::int32_t kind, const DecomSetupRecord& r) {
    const CardLimits limits = LimitsForCardKind(kind);
    EXPECT_GE(r.WordsPerFrame, 1);
    EXPECT_LE(r.WordsPerFrame, limits.maxWordsPerFrame);
    EXPECT_GE(r.FramesPerInterrupt, 1);
    // Each frame takes five words more than its data, at two bytes a word. With 256 words that is
    // 522 bytes, and 251 such frames make 131022, just within a block of 131072.
    EXPECT_LE((r.WordsPerFrame + 5) * 2 * r.FramesPerInterrupt, limits.blockBytes);
    EXPECT_GE(r.FspLength, 3);
    EXPECT_LE(r.FspLength, 64);
    EXPECT_GE(r.CommonWordLength, 1);
    EXPECT_TRUE(IsTerminated(r.Fsp));
    EXPECT_TRUE(IsTerminated(r.UrcFsp));
    EXPECT_LE(r.SubframeDirection, 1u);
    EXPECT_LT(r.PcmInputCode, 19);
}

void ExpectOutcome(bool accepted, std::int32_t reason, const std::string& text, bool simulator) {
    if (accepted) {
        EXPECT_EQ(reason, 0);
        return;
    }
    // A refusal with reason 0 means a corrupt record that has been reset; no text is asked of it.
    // Other refusals must use their own validator's range, 10 to 17 or 18 to 23. The callers start
    // with reason -1, so a validator that leaves it unset fails here.
    if (reason != 0) {
        EXPECT_GE(reason, simulator ? 18 : 10);
        EXPECT_LE(reason, simulator ? 23 : 17);
        EXPECT_FALSE(text.empty());
    }
}

TEST_F(ValidationFuzzTest, DecomValidatorTakesAnyBytes) {
    auto record = std::make_unique<DecomSetupRecord>();
    for (int round = 0; round < 400; ++round) {
        if (round % 4 == 0) {
            FillRandom(*record);
        } else if (round % 4 == 1) {
            FillRandomPlausible(*record);
        } else {
            SetDecomSetupDefaults(*record);
            ChangeSomeFields(*record, DecomFieldChanges());
        }
        const std::int32_t kind = CardKind();
        std::int32_t reason = -1;
        std::string text;
        const bool accepted = ValidateDecomSetup(kind, *record, reason, text);
        ExpectOutcome(accepted, reason, text, false);
        if (accepted) {
            ExpectLoadable(kind, *record);
        }
        // An oversized count is lowered to the largest that fits, while one below 1 is left as it
        // is, so only a positive count can be expected to pass on the second call.
        if (!accepted && reason == kReasonFramesPerInterrupt && record->FramesPerInterrupt > 0) {
            // The repair itself is accepted.
            EXPECT_TRUE(ValidateDecomSetup(kind, *record, reason, text)) << text;
        }

        // The pattern converters read the record's texts within their fields.
        std::string converted;
        // Runs for refused records as well, so the radix may be random and the text may have no
        // end. The converted text is not checked.
        PatternToHexText(RecordText(record->Fsp), record->FspRadix, converted);
        PatternToOctalText(RecordText(record->UrcFsp), record->UrcFspRadix, converted);
        double minor = 0, major = 0;
        CalcFrameRates(*record, minor, major);
        // A comparison with NaN is false, so these also catch a rate that is not a number.
        EXPECT_GE(minor, 0.0);
        EXPECT_GE(major, 0.0);
    }
}

TEST_F(ValidationFuzzTest, SimValidatorTakesAnyBytes) {
    auto record = std::make_unique<SimSetupRecord>();
    std::array<UserDefWaveRecord, kSimDynamicWords> waves;
    for (int round = 0; round < 400; ++round) {
        if (round % 4 == 0) {
            FillRandom(*record);
        } else if (round % 4 == 1) {
            FillRandomPlausible(*record);
        } else {
            SetSimSetupDefaults(*record, waves);
            record->SubframeMode = 1 + random_() % 3;  // so that the subframe checks run
            ChangeSomeFields(*record, SimFieldChanges());
        }
        const std::int32_t kind = CardKind();
        std::int32_t reason = -1;
        std::string text;
        const bool accepted = ValidateSimSetup(kind, *record, reason, text);
        ExpectOutcome(accepted, reason, text, true);
        if (accepted) {
            EXPECT_GE(record->WordsPerMinorFrame, 1u);
            EXPECT_TRUE(IsTerminated(record->FrameSyncPattern));
            for (const SimDynamicWord& word : record->DynamicWords) {
                EXPECT_LE(word.WaveForm, kSimMaxWaveForm);
            }
        }
        std::string converted;
        PatternToBinaryText(RecordText(record->FrameSyncPattern), record->FsPatternRadix,
                            converted);
    }
}

TEST_F(ValidationFuzzTest, TimeTagDecodersTakeAnyBytes) {
    std::array<std::uint8_t, 10> header;
    for (int round = 0; round < 1000; ++round) {
        for (auto& byte : header) {
            byte = static_cast<std::uint8_t>(random_());
        }
        // The seconds and both flags start outside the expected answers, so one that the decoder
        // leaves unset fails below.
        double seconds = -1;
        std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
        DecodeTimeTag(header.data(), seconds, flag13, counter, flag14);
        EXPECT_GE(seconds, 0.0);
        EXPECT_LE(counter, 1023u);
        EXPECT_TRUE(flag13 == 1 || flag13 == 2);
        EXPECT_TRUE(flag14 == 1 || flag14 == 2);
    }
}

}  // namespace
}  // namespace setup
