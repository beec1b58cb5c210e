// The driver library's check of a decommutator setup beside the program's:
// the same steps, reasons and repairs, the library's own texts and its own
// rule for the subframe-ID word behind a leading sync pattern.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "DriverFixture.h"
#include "driver/format/DecomSetupValidation.h"
#include "setup/SetupValidation.h"
#include "support/DefaultSetup.h"

namespace driver::test {
namespace {

using Record = setup::DecomSetupRecord;

constexpr auto Defaults = ::test::DefaultDecomSetup;

class DriverValidationTest : public DriverTest {};

struct Outcome {
    bool valid;
    std::int32_t code;
    std::string text;
};

Outcome Driver(std::int32_t kind, Record& record) {
    // These are starting values the library must overwrite: a code or text left over would fail
    // the comparison. The record is checked in place and may come back changed, so the two sides
    // need copies of their own.
    Outcome out{false, -1, "left over"};
    out.valid = ValidateDecomSetupDriver(kind, &record, &out.code, out.text);
    return out;
}

Outcome Program(std::int32_t kind, Record& record) {
    Outcome out{false, -1, ""};
    out.valid = setup::ValidateDecomSetup(kind, record, out.code, out.text);
    return out;
}

void ExpectOutcome(const Outcome& got, std::int32_t code, const std::string& text,
                   const std::string& side) {
    // Valid is taken to mean code 0. That doesn't hold for a corrupt record, which comes back
    // invalid with code 0, so its test checks the fields one by one instead.
    EXPECT_EQ(got.valid, code == 0) << side;
    EXPECT_EQ(got.code, code) << side;
    EXPECT_EQ(got.text, text) << side;
}

// A 24-bit sync pattern of 8-bit words covers s = 3 words of a 20-word
// frame. The library counts up behind a leading pattern from FirstFrame + s,
// the program from s + 1 whatever the first minor-frame number; before a
// trailing pattern both accept up to W - s and differ only in the text.
TEST_F(DriverValidationTest, SubframeIdWordAgainstTheSyncPatternOnBothSides) {
    const std::string greater = "SfId Word Must be Greater than ";
    const std::string less = "SfId Word Must be Less than ";
    struct Case {
        std::int16_t firstFrame;
        std::int16_t sfidWord;
        bool leads;
        bool countsUp;
        std::int32_t driverCode;
        std::string driverText;
        std::int32_t programCode;
        std::string programText;
    };
    // Traced for first frame 5 counting up: the library's lowest word is 5 + 3 = 8, so 7 is
    // refused, while the program starts at 3 + 1 = 4 and takes 7. With first frame 0 it is the
    // other way round: the library takes word 3 and the program refuses it. At first frame 1 both
    // start at 4.
    const Case cases[] = {
        {0, 2, true, true, 14, greater + "2", 14, greater + "3"},
        {0, 3, true, true, 0, "", 14, greater + "3"},
        {0, 4, true, true, 0, "", 0, ""},
        {1, 3, true, true, 14, greater + "3", 14, greater + "3"},
        {1, 4, true, true, 0, "", 0, ""},
        {5, 7, true, true, 14, greater + "7", 0, ""},
        {5, 8, true, true, 0, "", 0, ""},
        // A first frame far below 0 passes the word 0, which has no entry:
        // the start-bit step refuses it instead of reading before the table.
        {-10, 0, true, true, 15, "SF ID Word MUST be between 1 and 20", 14, greater + "3"},
        {5, 2, true, false, 14, greater + "3", 14, greater + "3"},
        {5, 3, true, false, 0, "", 0, ""},
        {0, 17, false, true, 0, "", 0, ""},
        {0, 18, false, true, 14, less + "17", 14, less + "18"},
        {5, 17, false, true, 0, "", 0, ""},
        {0, 18, false, false, 14, less + "17", 14, less + "17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("first frame " + std::to_string(c.firstFrame) + ", SFID word " +
                     std::to_string(c.sfidWord) + (c.leads ? ", leading" : ", trailing") +
                     (c.countsUp ? ", up" : ", down"));
        auto record = Defaults();
        record->WordsPerFrame = 20;
        record->WdArrayLength = 20;
        record->FspLength = 24;
        record->CommonWordLength = 8;
        record->FirstFrame = c.firstFrame;
        record->SubFrameIdWord = c.sfidWord;
        record->PatternLeads = c.leads ? 1 : 0;
        record->SubframeDirection = c.countsUp ? 0 : 1;
        // Copied before either check runs, since a check may repair the record it is given.
        auto copy = std::make_unique<Record>(*record);
        ExpectOutcome(Driver(0, *record), c.driverCode, c.driverText, "driver");
        ExpectOutcome(Program(0, *copy), c.programCode, c.programText, "program");
    }
}

// Numbers in the library's texts carry its log's significant digits; where
// the two sides' texts agree they are the same words.
TEST_F(DriverValidationTest, ReasonTextsAreTheLibrarysOwn) {
    struct Case {
        const char* name;
        std::int32_t kind;
        void (*change)(Record&);
        std::int32_t code;
        std::string driverText;
        std::string programText;
    };
    // The library prints 16383 as 1.638e+04, 131072 as 1.3107e+05 and 4369 as 4.37e+03: four, five
    // and three significant digits. A number that fits its digits, such as 8191, 32768 or 156,
    // stays plain, and there the two sides read the same.
    const Case cases[] = {
        {"pattern of 2 bits", 0, [](Record& r) { r.FspLength = 2; }, 10,
         "Sync Pattern Length MUST be between 3 and 64",
         "Sync Pattern Length MUST be between 3 and 64"},
        {"16,384 words on kind 0", 0, [](Record& r) { r.WordsPerFrame = 16384; }, 11,
         "Words Per Minor Frame MUST be less than 1.638e+04",
         "Words Per Minor Frame MUST be less than 16383"},
        {"8,192 words on kind 1", 1, [](Record& r) { r.WordsPerFrame = 8192; }, 11,
         "Words Per Minor Frame MUST be less than 8191",
         "Words Per Minor Frame MUST be less than 8191"},
        {"257 subframes on kind 1", 1, [](Record& r) { r.NumSubframes = 257; }, 12,
         "Too Many Subframes, Max is 256", "Too Many Subframes, Max is 256"},
        {"SFID word beyond the frame", 0, [](Record& r) { r.SubFrameIdWord = 257; }, 13,
         "SFID MUST be less than Words Per Minor Frame 256",
         "SFID MUST be less than or equal to Words Per Minor Frame 256"},
        {"start bit 16", 0, [](Record& r) { r.SubFrameIdStartBit = 16; }, 15,
         "SF ID Start Bit MUST be in the range of 0 to 15",
         "SF ID Start Bit MUST be in the range of 0 to 15"},
        {"URC pattern of 33 bits", 0,
         [](Record& r) {
             r.eSyncMethod = 3;
             r.UrcFspLength = 33;
         },
         16, "URC  URC Sync Pattern Length MUST be between 3 and 32",
         "URC  URC Sync Pattern Length MUST be between 3 and 32"},
        {"10,000 frames of 10 words on kind 0", 0,
         [](Record& r) {
             // A frame is 10 words of 2 bytes plus a 10-byte header, 30 bytes in all, so 131072 /
             // 30 gives 4369 whole frames.
             r.WordsPerFrame = 10;
             r.FramesPerInterrupt = 10000;
         },
         17,
         "Frames Per Interrupt TOO LARGE for the card.  Max is 1.3107e+05 bytes.  Max Frames Per "
         "Interrupt is 4.37e+03",
         "Frames Per Interrupt TOO LARGE for the card.  Max is 131072 bytes.  Max Frames Per "
         "Interrupt is 4369"},
        {"300 frames of 100 words on kind 3", 3,
         [](Record& r) {
             // Frames of 100 words take 210 bytes with the header, and 32768 / 210 gives 156 whole
             // frames; kind 3 has a quarter of the room that kind 0 has.
             r.WordsPerFrame = 100;
             r.FramesPerInterrupt = 300;
         },
         17,
         "Frames Per Interrupt TOO LARGE for the card.  Max is 32768 bytes.  Max Frames Per "
         "Interrupt is 156",
         "Frames Per Interrupt TOO LARGE for the card.  Max is 32768 bytes.  Max Frames Per "
         "Interrupt is 156"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = Defaults();
        c.change(*record);
        auto copy = std::make_unique<Record>(*record);
        ExpectOutcome(Driver(c.kind, *record), c.code, c.driverText, "driver");
        ExpectOutcome(Program(c.kind, *copy), c.code, c.programText, "program");
        // Comparing whole records also catches a repair that one side alone makes to a field the
        // texts don't mention.
        EXPECT_EQ(std::memcmp(record.get(), copy.get(), sizeof(Record)), 0)
            << "both sides repair alike";
    }
}

TEST_F(DriverValidationTest, CorruptRecordBecomesTheDefaultsWithTheLibrarysLines) {
    auto record = Defaults();
    record->SubframeDirection = 2;
    // An ordinary value, changed so that the comparison with the defaults shows the whole record
    // was replaced and not just the direction.
    record->WordsPerFrame = 12;
    const Outcome got = Driver(0, *record);
    // Invalid together with code 0 and no text sets this outcome apart from a refusal, which
    // carries a code and a reason. A caller has to look at both the result and the code, because
    // the record now holds the defaults.
    EXPECT_FALSE(got.valid);
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(got.text, "") << "no reason";
    EXPECT_EQ(std::memcmp(record.get(), Defaults().get(), sizeof(Record)), 0);
    EXPECT_TRUE(Logged("INVALID SUBFRAME DIRECTION, CORRECTING TO COUNTS UP", 2));
    EXPECT_TRUE(Logged("Appear to have file corruption for simulator, setting defaults", 255));
}

TEST_F(DriverValidationTest, LimitsFollowTheCardKind) {
    struct Case {
        const char* name;
        std::int32_t kind;
        void (*change)(Record&);
        bool valid;
        std::int32_t code;
    };
    // The limits differ by kind: kind 1 stops at 8191 words where kind 0 takes 16383, and 257
    // subframes are too many for kind 5 while kind 4 takes 1024.
    const Case cases[] = {
        {"kind 1 with 8,192 words", 1, [](Record& r) { r.WordsPerFrame = 8192; }, false, 11},
        {"kind 0 with 16,383 words", 0, [](Record& r) { r.WordsPerFrame = 16383; }, true, 0},
        {"kind 5 with 257 subframes", 5, [](Record& r) { r.NumSubframes = 257; }, false, 12},
        {"kind 4 with 1,024 subframes", 4, [](Record& r) { r.NumSubframes = 1024; }, true, 0},
        {"SFID word 3 under a 24-bit pattern of 8-bit words from frame 1", 0,
         [](Record& r) {
             // The pattern covers 24 / 8 = 3 words and the first frame is 1, so the lowest word
             // allowed is 4; the default's word 3 falls just short and gives 14.
             r.FspLength = 24;
             r.CommonWordLength = 8;
             r.FirstFrame = 1;
         },
         false, 14},
        {"SFID word 4 there", 0,
         [](Record& r) {
             r.FspLength = 24;
             r.CommonWordLength = 8;
             r.FirstFrame = 1;
             r.SubFrameIdWord = 4;
         },
         true, 0},
        {"start bit 16 in a 16-bit word", 0, [](Record& r) { r.SubFrameIdStartBit = 16; }, false,
         15},
    };
    for (const Case& c : cases) {
        auto record = Defaults();
        c.change(*record);
        // Neither starting value may survive the check: the code must become 0 or a reason's
        // number, and the text must be empty exactly when the record is valid.
        std::int32_t code = -1;
        std::string reason = "left over";
        EXPECT_EQ(ValidateDecomSetupDriver(c.kind, record.get(), &code, reason), c.valid) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(reason.empty(), c.valid) << c.name << ": " << reason;
    }
}

TEST_F(DriverValidationTest, NoSyncMethodMovesTheSubframeIdOutOfTheWay) {
    auto record = Defaults();
    // With method 0 the start bit of 40 brings no refusal, whereas the default method already
    // turns down 16 with code 15.
    record->eSyncMethod = 0;
    record->FirstFrame = 5;
    record->LastFrame = 900;
    record->SubFrameIdStartBit = 40;  // would fail the start-bit check
    std::int32_t code = -1;
    std::string reason;
    EXPECT_TRUE(ValidateDecomSetupDriver(0, record.get(), &code, reason));
    // 255 is one less than the default's 256 words. With first and last frame both 0 a single
    // subframe remains, so the 5 and 900 set above are gone too.
    EXPECT_EQ(record->SubFrameIdWord, 255);
    EXPECT_EQ(record->FirstFrame, 0);
    EXPECT_EQ(record->LastFrame, 0);
    EXPECT_EQ(record->NumSubframes, 1u);
}

}  // namespace
}  // namespace driver::test
