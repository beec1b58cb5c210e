/*
 * Pins down the verdict, reason, operator text and in-place repairs of ValidateDecomSetup and
 * ValidateSimSetup. Each table row changes a fresh default record and compares all three answers
 * with exact values. Separate tests follow one record through several repairs, show that a corrupt
 * record comes back as the defaults with reason 0, and read the log lines such a reset leaves.
 * Many expected numbers rest on the defaults, such as 256 words and 64 subframes, so changing
 * those moves the limits tested here.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/ProgramLog.h"
#include "common/ScratchRoot.h"
#include "setup/LoggedLines.h"
#include "setup/SetupValidation.h"

namespace setup {
namespace {

// Each call gives a new record, so no test sees what a validator changed for another.
std::unique_ptr<DecomSetupRecord> DefaultDecom() {
    auto record = std::make_unique<DecomSetupRecord>();
    SetDecomSetupDefaults(*record);
    return record;
}

std::unique_ptr<SimSetupRecord> DefaultSim() {
    auto record = std::make_unique<SimSetupRecord>();
    std::array<UserDefWaveRecord, kSimDynamicWords> waves;
    SetSimSetupDefaults(*record, waves);
    return record;
}

// One row of a table: change is applied to a default record, which is then validated for a card of
// kind cardKind. An accepted row expects reason 0.
template <typename Record>
struct ValidationCase {
    const char* name;
    std::int32_t cardKind;
    std::function<void(Record&)> change;
    bool accepted;
    std::int32_t reason;
    std::string text;  // the whole operator text; empty when accepted
};

using DecomCase = ValidationCase<DecomSetupRecord>;
using SimCase = ValidationCase<SimSetupRecord>;

// A subframe-ID counting setup with a 32-bit pattern of 16-bit words (the
// pattern covers two words) and a frame of 256 words.
void PatternTrails(DecomSetupRecord& r) { r.PatternLeads = 0; }
// Direction 0, the default, counts up; values above 1 are taken as corruption.
void CountsDown(DecomSetupRecord& r) { r.SubframeDirection = 1; }

// With the defaults the pattern covers 32 / 16 = 2 words, so a leading one needs the subframe ID
// in word 3 or later, and a trailing one in word 254 or earlier. Counting down shifts both limits
// by one word toward the start of the frame.
TEST(ValidateDecomSetupTest, CaseTable) {
    // The start bit is the highest bit of the subframe ID, which runs down to bit 0. Numbers 0 to
    // 63 need six bits, so start bit 5 is enough for 64 frames and 4 is not.
    const std::string notEnoughBits =
        "Not enough bits for SF ID for the number of minor frames. Check Start Bit";
    // For the frames per interrupt, a default frame takes (256 + 5) * 2 = 522 bytes. A block of
    // 131072 bytes holds 251 of them and one of 32768 bytes holds 62.
    const DecomCase cases[] = {
        {"defaults", 0, [](auto&) {}, true, 0, ""},
        {"pattern of 2 bits", 0, [](auto& r) { r.FspLength = 2; }, false, 10,
         "Sync Pattern Length MUST be between 3 and 64"},
        {"pattern of 65 bits", 0, [](auto& r) { r.FspLength = 65; }, false, 10,
         "Sync Pattern Length MUST be between 3 and 64"},
        {"pattern of 3 bits", 0, [](auto& r) { r.FspLength = 3; }, true, 0, ""},
        {"pattern of 64 bits", 0,
         [](auto& r) {
             // A 64-bit pattern covers four words, so the default subframe ID word would lie on
             // it; word 5 is the first one free.
             r.FspLength = 64;
             r.SubFrameIdWord = 5;
         },
         true, 0, ""},
        {"URC of 33 bits with URC sync", 0,
         [](auto& r) {
             // The URC length counts only with sync method 3; the next row has the same 33 bits
             // without it and passes.
             r.eSyncMethod = 3;
             r.UrcFspLength = 33;
         },
         false, 16, "URC  URC Sync Pattern Length MUST be between 3 and 32"},
        {"URC of 33 bits unused", 0, [](auto& r) { r.UrcFspLength = 33; }, true, 0, ""},
        {"kind 1, 8192 words", 1, [](auto& r) { r.WordsPerFrame = 8192; }, false, 11,
         "Words Per Minor Frame MUST be less than 8191"},
        {"kind 1, 8191 words", 1, [](auto& r) { r.WordsPerFrame = 8191; }, true, 0, ""},
        {"kind 0, 16383 words", 0, [](auto& r) { r.WordsPerFrame = 16383; }, true, 0, ""},
        {"kind 0, 16384 words", 0, [](auto& r) { r.WordsPerFrame = 16384; }, false, 11,
         "Words Per Minor Frame MUST be less than 16383"},
        {"kind 0, 257 subframes", 0, [](auto& r) { r.NumSubframes = 257; }, true, 0, ""},
        {"kind 1, 257 subframes", 1, [](auto& r) { r.NumSubframes = 257; }, false, 12,
         "Too Many Subframes, Max is 256"},
        {"SFID beyond the frame", 0, [](auto& r) { r.SubFrameIdWord = 257; }, false, 13,
         "SFID MUST be less than or equal to Words Per Minor Frame 256"},
        {"up, leading, SFID 2", 0, [](auto& r) { r.SubFrameIdWord = 2; }, false, 14,
         "SfId Word Must be Greater than 2"},
        {"down, leading, SFID 2", 0,
         [](auto& r) {
             CountsDown(r);
             r.SubFrameIdWord = 2;
         },
         true, 0, ""},
        {"down, leading, SFID 1", 0,
         [](auto& r) {
             CountsDown(r);
             r.SubFrameIdWord = 1;
         },
         false, 14, "SfId Word Must be Greater than 2"},
        {"up, trailing, SFID 254", 0,
         [](auto& r) {
             PatternTrails(r);
             r.SubFrameIdWord = 254;
         },
         true, 0, ""},
        {"up, trailing, SFID 255", 0,
         [](auto& r) {
             PatternTrails(r);
             r.SubFrameIdWord = 255;
         },
         false, 14, "SfId Word Must be Less than 255"},
        {"down, trailing, SFID 255", 0,
         [](auto& r) {
             // The text shows the shifted limit: below 254 here, below 255 when counting up.
             PatternTrails(r);
             CountsDown(r);
             r.SubFrameIdWord = 255;
         },
         false, 14, "SfId Word Must be Less than 254"},
        // Where the driver library differs: it wants FirstFrame + 3 words
        // clear of a leading 24-bit pattern of 8-bit words; the program 3.
        {"up, leading, first frame 2", 0,
         [](auto& r) {
             // The pattern takes 24 / 8 = 3 words, so word 4 is the first one free. FirstFrame 2
             // doesn't move that limit, where the library would ask for 5 clear words.
             r.FspLength = 24;
             r.CommonWordLength = 8;
             r.FirstFrame = 2;
             r.SubFrameIdWord = 4;
         },
         true, 0, ""},
        {"64 frames, start bit 5", 0, [](auto& r) { r.SubFrameIdStartBit = 5; }, true, 0, ""},
        {"64 frames, start bit 4", 0, [](auto& r) { r.SubFrameIdStartBit = 4; }, false, 15,
         notEnoughBits},
        {"start bit beyond the word", 0, [](auto& r) { r.SubFrameIdStartBit = 16; }, false, 15,
         "SF ID Start Bit MUST be in the range of 0 to 15"},
        {"negative start bit", 0, [](auto& r) { r.SubFrameIdStartBit = -1; }, false, 15,
         "SF ID Start Bit MUST be in the range of 0 to 15"},
        {"start bit of the SFID word's own length", 0,
         [](auto& r) {
             // Words counts from 0 and the subframe ID from 1, so entry 2 is word 3. Its own
             // length of 4 is used in place of the common 16 and leaves bits 0 to 3, so 5 is too
             // high.
             r.Words[2].WordLen = 4;
             r.SubFrameIdStartBit = 5;
         },
         false, 15, "SF ID Start Bit MUST be in the range of 0 to 3"},
        {"251 frames per interrupt", 0, [](auto& r) { r.FramesPerInterrupt = 251; }, true, 0, ""},
        {"252 frames per interrupt", 0, [](auto& r) { r.FramesPerInterrupt = 252; }, false, 17,
         "Frames Per Interrupt TOO LARGE for the card.  Max is 131072 bytes.  Max Frames Per "
         "Interrupt is 251"},
        {"kind 3, 64 frames per interrupt", 3, [](auto& r) { r.FramesPerInterrupt = 64; }, false,
         17,
         "Frames Per Interrupt TOO LARGE for the card.  Max is 32768 bytes.  Max Frames Per "
         "Interrupt is 62"},
        {"input code 25", 0, [](auto& r) { r.PcmInputCode = 25; }, true, 0, ""},
        {"no subframes ignores the SFID fields", 0,
         [](auto& r) {
             // With subframes, word 1 would give reason 14 and start bit 99 reason 15. Sync method
             // 0 turns those checks off.
             r.eSyncMethod = 0;
             r.SubFrameIdWord = 1;
             r.SubFrameIdStartBit = 99;
         },
         true, 0, ""},
        // Values that once divided by zero, read outside the word table or
        // loaded an empty block.
        {"common word length 0", 0, [](auto& r) { r.CommonWordLength = 0; }, false, 10,
         "Common Word Length MUST be between 1 and 16"},
        {"common word length 0 without subframes", 0,
         [](auto& r) {
             // The length is checked even when sync method 0 turns the subframe checks off.
             r.CommonWordLength = 0;
             r.eSyncMethod = 0;
         },
         false, 10, "Common Word Length MUST be between 1 and 16"},
        {"common word length 17", 0, [](auto& r) { r.CommonWordLength = 17; }, false, 10,
         "Common Word Length MUST be between 1 and 16"},
        {"no words", 0, [](auto& r) { r.WordsPerFrame = 0; }, false, 11,
         "Words Per Minor Frame MUST be at least 1"},
        {"negative words", 0, [](auto& r) { r.WordsPerFrame = -3; }, false, 11,
         "Words Per Minor Frame MUST be at least 1"},
        {"trailing pattern, SFID 0", 0,
         [](auto& r) {
             // A trailing pattern bounds the subframe ID only from above, so 0 passes that check
             // and is refused by the later one with reason 15. With a leading pattern, 0 already
             // fails the earlier check with reason 14.
             PatternTrails(r);
             r.SubFrameIdWord = 0;
         },
         false, 15, "SF ID Word MUST be between 1 and 256"},
        {"trailing pattern, SFID -5", 0,
         [](auto& r) {
             PatternTrails(r);
             r.SubFrameIdWord = -5;
         },
         false, 15, "SF ID Word MUST be between 1 and 256"},
        {"leading pattern, SFID 0", 0, [](auto& r) { r.SubFrameIdWord = 0; }, false, 14,
         "SfId Word Must be Greater than 2"},
        {"no frames per interrupt", 0, [](auto& r) { r.FramesPerInterrupt = 0; }, false, 17,
         "Frames Per Interrupt MUST be at least 1"},
        {"negative frames per interrupt", 0, [](auto& r) { r.FramesPerInterrupt = -1; }, false, 17,
         "Frames Per Interrupt MUST be at least 1"},
        {"pattern text without its zero", 0, [](auto& r) { std::memset(r.Fsp, 'F', sizeof r.Fsp); },
         false, 10, "Sync Pattern MUST be at most 65 characters"},
        {"URC text without its zero", 0,
         [](auto& r) { std::memset(r.UrcFsp, 'F', sizeof r.UrcFsp); }, false, 16,
         "URC Sync Pattern MUST be at most 65 characters"},
    };
    for (const DecomCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = DefaultDecom();
        c.change(*record);
        // No row expects -1, so a row also fails if the validator returns without setting a
        // reason.
        std::int32_t reason = -1;
        std::string text;
        EXPECT_EQ(ValidateDecomSetup(c.cardKind, *record, reason, text), c.accepted);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ValidateDecomSetupTest, DefaultsPassForEveryCardKind) {
    // The limits differ between kinds, and the defaults must stay inside the smallest. A new
    // record per kind keeps one call's changes from the next.
    for (std::int32_t kind = 0; kind <= 7; ++kind) {
        auto record = DefaultDecom();
        std::int32_t reason = -1;
        std::string text;
        EXPECT_TRUE(ValidateDecomSetup(kind, *record, reason, text)) << kind << ": " << text;
        EXPECT_EQ(reason, 0);
    }
}

// One record goes through several calls, so each step starts from what the last one left behind.
TEST(ValidateDecomSetupTest, RepairsInPlace) {
    auto record = DefaultDecom();
    std::int32_t reason = 0;
    std::string text;

    // An input code out of range is no cause for refusal: it becomes 0 and the record passes.
    record->PcmInputCode = 25;
    EXPECT_TRUE(ValidateDecomSetup(0, *record, reason, text));
    EXPECT_EQ(record->PcmInputCode, 0);

    // An oversized frame count is lowered and still refused, so the caller gets the text that
    // names the new limit; the next call accepts it.
    record->FramesPerInterrupt = 252;
    EXPECT_FALSE(ValidateDecomSetup(0, *record, reason, text));
    EXPECT_EQ(record->FramesPerInterrupt, 251);
    EXPECT_TRUE(ValidateDecomSetup(0, *record, reason, text));  // the repair is accepted

    // The whole largest value is kept: 512-byte frames give 256 frames, which
    // does not fit a byte.
    record->WordsPerFrame = 251;
    // A frame now takes (251 + 5) * 2 = 512 bytes, and 131072 / 512 is exactly 256. Cut to a byte,
    // that would become 0.
    record->FramesPerInterrupt = 300;
    EXPECT_FALSE(ValidateDecomSetup(0, *record, reason, text));
    EXPECT_EQ(record->FramesPerInterrupt, 256);
    EXPECT_TRUE(ValidateDecomSetup(0, *record, reason, text));

    // A refused count below 1 is left for the operator to set.
    record->FramesPerInterrupt = 0;
    EXPECT_FALSE(ValidateDecomSetup(0, *record, reason, text));
    EXPECT_EQ(record->FramesPerInterrupt, 0);

    // Without subframes the subframe fields are made to match.
    record = DefaultDecom();
    // Sync method 0 stands for a single subframe, so the count becomes 1, the first and last frame
    // 0 and the direction up, whatever was set before. The record is still accepted.
    record->eSyncMethod = 0;
    record->FirstFrame = 3;
    record->LastFrame = 9;
    record->SubframeDirection = 1;
    EXPECT_TRUE(ValidateDecomSetup(0, *record, reason, text));
    EXPECT_EQ(record->NumSubframes, 1u);
    EXPECT_EQ(record->FirstFrame, 0);
    EXPECT_EQ(record->LastFrame, 0);
    EXPECT_EQ(record->SubframeDirection, 0u);
    // The subframe ID word is rewritten too, and its value depends on the pattern's place: 255
    // when it leads, 0 when it trails. With subframes on, that 0 would be refused.
    EXPECT_EQ(record->SubFrameIdWord, 255);
    record->PatternLeads = 0;
    EXPECT_TRUE(ValidateDecomSetup(0, *record, reason, text));
    EXPECT_EQ(record->SubFrameIdWord, 0);
}

// A direction above 1 is taken as a sign of a damaged record, so nothing in it is kept. The caller
// can tell this from an ordinary refusal by reason 0, and must not expect a text, as the old one
// is left in place.
TEST(ValidateDecomSetupTest, CorruptDirectionResetsTheWholeRecord) {
    auto record = DefaultDecom();
    record->SubframeDirection = 2;
    // Two more differences from the defaults, one of them far into the word table, show that the
    // reset goes beyond the bad field.
    record->WordsPerFrame = 12;
    record->Words[100].WordLen = 3;
    std::int32_t reason = -1;
    std::string text = "previous";
    EXPECT_FALSE(ValidateDecomSetup(0, *record, reason, text));
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(text, "previous");
    EXPECT_EQ(std::memcmp(record.get(), DefaultDecom().get(), sizeof *record), 0);
}

// Reasons 18 to 23 run parallel to 10 to 15 of the decom table: pattern and word length, words,
// number of subframes, SFID within the frame, SFID clear of the pattern, start bit.
TEST(ValidateSimSetupTest, CaseTable) {
    // The default simulator record has no subframes, and the checks on them are then skipped, as
    // the row with 257 unused subframes shows. Rows that test them switch them on first.
    auto subframes = [](SimSetupRecord& r) { r.SubframeMode = 1; };
    const SimCase cases[] = {
        {"defaults", 0, [](auto&) {}, true, 0, ""},
        {"defaults with subframes", 1, subframes, true, 0, ""},
        {"pattern of 2 bits", 0, [](auto& r) { r.FrameSyncLength = 2; }, false, 18,
         "Sync Pattern Length MUST be between 3 and 64"},
        {"kind 1, 8192 words", 1, [](auto& r) { r.WordsPerMinorFrame = 8192; }, false, 19,
         "Words Per Minor Frame MUST be less than 8191"},
        {"kind 1, 257 subframes", 1,
         [&](auto& r) {
             subframes(r);
             r.NumSubframes = 257;
         },
         false, 20, "Too Many Subframes, Max is 256"},
        {"257 subframes unused", 1, [](auto& r) { r.NumSubframes = 257; }, true, 0, ""},
        {"SFID beyond the frame", 0,
         [&](auto& r) {
             subframes(r);
             r.SfIdWordNum = 300;
         },
         false, 21, "SFID MUST be less than or equal to Words Per Minor Frame 256"},
        {"SFID on the pattern", 0,
         [&](auto& r) {
             subframes(r);
             r.SfIdWordNum = 2;
         },
         false, 22, "SfId Word Must be Greater than 2"},
        // Checked as a leading pattern counting up, whatever the record says.
        {"SFID 2, trailing, down", 0,
         [&](auto& r) {
             subframes(r);
             r.SfIdWordNum = 2;
             r.PatternLeads = 0;
             r.SubframeDirection = 1;
         },
         false, 22, "SfId Word Must be Greater than 2"},
        {"64 frames, start bit 4", 0,
         [&](auto& r) {
             subframes(r);
             r.SfIdStartBit = 4;
         },
         false, 23, "Not enough bits for SF ID for the number of minor frames. Check Start Bit"},
        {"counting down from 63", 0,
         [&](auto& r) {
             // When counting down, the first number is the highest one sent. 63 fits the default
             // subframe ID of six bits, while 64 in the next row needs a seventh.
             subframes(r);
             r.SubframeDirection = 1;
             r.FirstSubFrameNum = 63;
         },
         true, 0, ""},
        {"counting down from 64 needs 7 bits", 0,
         [&](auto& r) {
             subframes(r);
             r.SubframeDirection = 1;
             r.FirstSubFrameNum = 64;
         },
         false, 23, "Not enough bits for SF ID for the number of minor frames. Check Start Bit"},
        {"start bit beyond the SFID word", 0,
         [&](auto& r) {
             // The subframe ID word's own length sets the range: four bits allow 0 to 3, and the
             // default start bit lies above that.
             subframes(r);
             r.Words[2].SimWordLen = 4;
         },
         false, 23, "SF ID Start Bit MUST be in the range of 0 to 3"},
        // Values that once divided by zero or read outside the word table.
        {"common word length 0", 0,
         [&](auto& r) {
             subframes(r);
             r.CommonWordLength = 0;
         },
         false, 18, "Common Word Length MUST be between 1 and 16"},
        {"no words", 0, [](auto& r) { r.WordsPerMinorFrame = 0; }, false, 19,
         "Words Per Minor Frame MUST be at least 1"},
        {"SFID 0", 0,
         [&](auto& r) {
             // With the pattern checked as leading, 0 fails here with reason 22 and does not reach
             // the start bit check.
             subframes(r);
             r.SfIdWordNum = 0;
         },
         false, 22, "SfId Word Must be Greater than 2"},
        {"pattern text without its zero", 0,
         [](auto& r) { std::memset(r.FrameSyncPattern, '1', sizeof r.FrameSyncPattern); }, false,
         18, "Sync Pattern MUST be at most 67 characters"},
    };
    for (const SimCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = DefaultSim();
        c.change(*record);
        std::int32_t reason = -1;
        std::string text;
        EXPECT_EQ(ValidateSimSetup(c.cardKind, *record, reason, text), c.accepted);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(text, c.text);
    }
}

// A damaged record comes back as the default setup, refused with reason 0.
TEST(ValidateSimSetupTest, CorruptFieldsResetTheRecord) {
    // Each entry damages one field, several of them by a single step: output code 18 after 17,
    // mode 4 after 3, waveform 9 after 8.
    const std::function<void(SimSetupRecord&)> damages[] = {
        [](auto& r) { r.SimOutputCode = 18; },    [](auto& r) { r.SimBitRate = 5; },
        [](auto& r) { r.SimBitRate = 33000001; }, [](auto& r) { r.BitOrder = 2; },
        [](auto& r) { r.SubframeMode = 4; },      [](auto& r) { r.SubframeDirection = 7; },
        [](auto& r) { r.PatternLeads = 2; },      [](auto& r) { r.DynamicWords[4].WaveForm = 9; },
    };
    for (const auto& damage : damages) {
        auto record = DefaultSim();
        // These two fields aren't the damage; they show that the reset takes the undamaged ones
        // along.
        record->WordsPerMinorFrame = 12;
        record->UniqueWords[0].WordValue = 1;
        damage(*record);
        std::int32_t reason = -1;
        std::string text = "previous";
        EXPECT_FALSE(ValidateSimSetup(0, *record, reason, text));
        EXPECT_EQ(reason, 0);
        EXPECT_EQ(text, "previous");
        EXPECT_EQ(record->WordsPerMinorFrame, 256u);
        EXPECT_EQ(record->SimOutputCode, 0u);
        EXPECT_EQ(record->SimBitRate, 1024000u);
        EXPECT_EQ(record->UniqueWords[0].WordValue, 0xBEEFu);
        EXPECT_EQ(record->DynamicWords[4].WaveForm, 5u);
        // The reset record is itself acceptable, so a second call passes without further changes.
        EXPECT_TRUE(ValidateSimSetup(0, *record, reason, text));
    }
    // The edges of the ranges are not damage.
    auto record = DefaultSim();
    // Values at the end of their ranges. The rate is read back last, because a reset would have
    // set it to 1024000.
    record->SimBitRate = 10;
    record->SimOutputCode = 17;
    record->SubframeMode = 3;
    record->DynamicWords[0].WaveForm = 8;
    std::int32_t reason = -1;
    std::string text;
    EXPECT_TRUE(ValidateSimSetup(0, *record, reason, text)) << text;
    EXPECT_EQ(record->SimBitRate, 10u);
}

using test::LogLine;

// A record found corrupt is reported in the program log, with the bad value
// as the first line's number.
class ValidationLogTest : public test::ScratchRoot {
  protected:
    // The order matters: the base prepares the scratch root, the folder is made in it, and only
    // then is the log opened there.
    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("SYSTEM/ERLOGS");
        common::OpenProgramLog(false, "1.0", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    }
    void TearDown() override {
        // LoggedLines may already have closed the log. A test that ends before that call leaves it
        // open, and it is then closed here, ahead of the base's own teardown.
        if (common::ProgramLogIsOpen()) {
            common::CloseProgramLog(false);
        }
        ScratchRoot::TearDown();
    }

    // The log's lines as number and text, without the time between them.
    std::vector<LogLine> LoggedLines() {
        // Closing first makes the log complete before it is read. It is not opened again, so call
        // this once, after the validator has run.
        common::CloseProgramLog(false);
        return test::SplitLogLines(ReadFile("SYSTEM/ERLOGS/Orvane.Log"));
    }
};

TEST_F(ValidationLogTest, CorruptDecomRecordIsLogged) {
    auto record = DefaultDecom();
    record->SubframeDirection = 7;
    std::int32_t reason = -1;
    std::string text;
    ValidateDecomSetup(0, *record, reason, text);
    const auto lines = LoggedLines();
    // The indexes below need four lines, and ASSERT stops the test before they could read past the
    // end. The first two lines come before the validator's own.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], (LogLine{"000007", "INVALID SUBFRAME DIRECTION, CORRECTING TO COUNTS UP"}));
    EXPECT_EQ(lines[3],
              (LogLine{"000255", "Appear to have file corruption for decom, setting defaults"}));
}

TEST_F(ValidationLogTest, CorruptSimRecordIsLogged) {
    auto record = DefaultSim();
    record->SimOutputCode = 18;
    std::int32_t reason = -1;
    std::string text;
    ValidateSimSetup(0, *record, reason, text);
    const auto lines = LoggedLines();
    ASSERT_GE(lines.size(), 3u);
    // The simulator's reset has no line with the bad value ahead of it; the third line is already
    // the summary.
    EXPECT_EQ(
        lines[2],
        (LogLine{"000255", "Appear to have file corruption for simulator, setting defaults"}));
}

}  // namespace
}  // namespace setup
