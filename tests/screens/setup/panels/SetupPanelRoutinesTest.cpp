/*
 * Checks the shared routines of the setup panels, mostly with tables of inputs and expected
 * results. Some only compute what a panel shows, such as lamp colours, counter bits and the
 * spellings of a pattern. Others write into a setup record or a table of word entries, and there
 * the tests also look at what lies beside the target, to prove that limits hold. Records are set
 * to their defaults before a test changes the few fields it needs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/UiHooks.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SetupPanelRoutines.h"
#include "setup/PatternText.h"

namespace screens::panels {
namespace {

// The first four fields are the inputs, the rest the view expected from them.
struct ClockCase {
    std::int64_t minorPerMajor;
    std::int64_t minor, major;
    bool clockValid;
    bool majorVisible;
    const char* minorText;
    std::uint32_t minorLamp;
    const char* majorText;
    std::uint32_t majorLamp;
    const char* clockText;
};

TEST(ShowClockValidity, TextsColoursAndVisibilityByLockAndClock) {
    // States 0, 1 and 2 read as VERIFY, SEARCH and LOCK for both lamps. The major-frame lamp needs
    // more than one minor frame per major frame, so counts of 1 and 0 both hide it.
    const ClockCase cases[] = {
        // One minor frame per major frame: the major-frame indicators hide.
        {1, 2, 2, true, false, "LOCK", kGreen, "", kBlack, "VALID CLOCK"},
        {64, 0, 1, true, true, "VERIFY", kYellow, "SEARCH", kRed, "VALID CLOCK"},
        {64, 2, 2, true, true, "LOCK", kGreen, "LOCK", kGreen, "VALID CLOCK"},
        // No clock: both lamps black while the major frame shows...
        {64, 2, 2, false, true, "LOCK", kBlack, "LOCK", kBlack, "INVALID CLOCK"},
        // ...the minor-frame lamp silver without it.
        {0, 1, 1, false, false, "SEARCH", kSilver, "", kBlack, "INVALID CLOCK"},
        // A state no table knows shows no text and a black lamp.
        {2, 7, -1, true, true, "", kBlack, "", kBlack, "VALID CLOCK"},
    };
    for (const ClockCase& c : cases) {
        const ClockValidityView view =
            ShowClockValidity(c.minorPerMajor, c.minor, c.major, c.clockValid, 1'024'000);
        SCOPED_TRACE(testing::Message()
                     << c.minorPerMajor << " " << c.minor << "/" << c.major << " " << c.clockValid);
        EXPECT_EQ(view.majorVisible, c.majorVisible);
        // The texts are C strings, so they are compared by content; a plain equality would compare
        // addresses.
        EXPECT_STREQ(view.minorText, c.minorText);
        EXPECT_EQ(view.minorLamp, c.minorLamp);
        EXPECT_STREQ(view.majorText, c.majorText);
        EXPECT_EQ(view.majorLamp, c.majorLamp);
        EXPECT_STREQ(view.clockText, c.clockText);
        EXPECT_EQ(view.rateText, "1.024 Mbps");
    }
}

TEST(BitsyncState, TextsAndColours) {
    EXPECT_STREQ(BitsyncStateText(0), "NOCLK_NOSIG");
    EXPECT_STREQ(BitsyncStateText(3), "LOCK");
    EXPECT_EQ(BitsyncStateColour(3), kYellow);
    EXPECT_STREQ(BitsyncStateText(5), "DOES NOT EXIST");
    EXPECT_EQ(BitsyncStateColour(5), kGrey);
    // Both 6 and -1 lie outside the known states, and the lookup must answer with no text and
    // black instead of reading beyond its table.
    EXPECT_STREQ(BitsyncStateText(6), "");
    EXPECT_EQ(BitsyncStateColour(-1), kBlack);
}

TEST(SfidBitPicture, MarksTheCounterBitsHeldToTheWord) {
    // Six counter bits below the word's bit 7.
    SfidBits bits = SfidBitPicture(7, 6, 16);
    EXPECT_EQ(bits.wordLength, 16);
    // The counter's top bit is 7 and it has six bits, so the lowest is 7 - 6 + 1 = 2.
    EXPECT_EQ(bits.lowest, 2);
    EXPECT_EQ(bits.highest, 7);
    EXPECT_FALSE(bits.Used(1));
    EXPECT_TRUE(bits.Used(2));
    EXPECT_FALSE(bits.Used(8));
    // Ends beyond the word are held to it.
    bits = SfidBitPicture(20, 30, 8);
    // Bit 20 is cut to 7, the top bit of an 8-bit word. The low end would be 20 - 30 + 1 = -9 and
    // is raised to 0.
    EXPECT_EQ(bits.lowest, 0);
    EXPECT_EQ(bits.highest, 7);
    bits = SfidBitPicture(3, 6, 0);
    // A word length of 0 is treated as 1, which leaves bit 0 as the only bit.
    EXPECT_EQ(bits.wordLength, 1);
    EXPECT_EQ(bits.highest, 0);
    // Zero still takes one digit to write. 63 is the largest number that fits six bits, and 64
    // needs a seventh.
    EXPECT_EQ(SignificantBits(0), 1);
    EXPECT_EQ(SignificantBits(63), 6);
    EXPECT_EQ(SignificantBits(64), 7);
}

struct RadixCase {
    std::uint32_t radix;
    std::int64_t length;
    const char* pattern;
    bool converts;
    const char* hex;
    const char* binary;
    const char* octal;
};

TEST(ConvertPatternRadix, PadsOrCutsEachRadixToTheLength) {
    // The length counts bits, so 32 bits take 8 hex digits and, rounded up, 11 octal ones. Octal
    // groups are formed from the right: 1111XXXX splits into 11, 11X and XXX, and a group with any
    // X in it becomes X as a whole, hence 3XX.
    const RadixCase cases[] = {
        {setup::kRadixHex, 32, "FE6B2840", true, "FE6B2840", "11111110011010110010100001000000",
         "37632624100"},
        {setup::kRadixHex, 24, "6B2840", true, "6B2840", "011010110010100001000000", "32624100"},
        {setup::kRadixBinary, 7, "1110010", true, "72", "1110010", "162"},
        {setup::kRadixOctal, 9, "777", true, "1FF", "111111111", "777"},
        // Don't-care digits are carried through.
        {setup::kRadixHex, 8, "FX", true, "FX", "1111XXXX", "3XX"},
        // Lengths outside 3-64 and texts that do not read leave the views.
        {setup::kRadixBinary, 2, "10", false, "", "", ""},
        {setup::kRadixBinary, 65, "10", false, "", "", ""},
        {setup::kRadixBinary, 8, "102", false, "", "", ""},
    };
    for (const RadixCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The old texts show whether a refused conversion really left all three views alone, and
        // not just returned false.
        PatternViews views{"old", "old", "old"};
        EXPECT_EQ(ConvertPatternRadix(c.radix, c.length, c.pattern, views), c.converts);
        if (c.converts) {
            EXPECT_EQ(views.hex, c.hex);
            EXPECT_EQ(views.binary, c.binary);
            EXPECT_EQ(views.octal, c.octal);
        } else {
            EXPECT_EQ(views.hex, "old");
            EXPECT_EQ(views.binary, "old");
            EXPECT_EQ(views.octal, "old");
        }
    }
}

TEST(CheckDontCareBits, TellsTheOperatorOnlyWhenAnXIsThere) {
    platform::ClearUnattendedBoxes();
    // The result tells whether an X was found; a pattern without one brings up no box.
    EXPECT_FALSE(CheckDontCareBits("FE6B"));
    EXPECT_TRUE(platform::UnattendedBoxes().empty());
    EXPECT_TRUE(CheckDontCareBits("FE6X"));
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kDontCareText);
    EXPECT_EQ(boxes[0].caption, "DONT CARE BITS SET");
}

TEST(PatternField, StoresAreHeldToTheFieldAndLeaveItsNeighbours) {
    auto record = std::make_unique<setup::DecomSetupRecord>();
    setup::SetDecomSetupDefaults(*record);
    // These two values act as markers: a store into UrcFsp that ran over its end could change
    // them, so they are checked again below.
    record->UrcFspLength = 17;
    record->UrcTolerance = 3;
    const PatternField fsp = DecomPatternField(*record, true);
    fsp.StoreText(std::string(200, '1'));
    // Of the 200 characters only as many are kept as leave room for the closing zero.
    EXPECT_EQ(std::strlen(record->Fsp), sizeof(record->Fsp) - 1);
    EXPECT_EQ(record->FspLength, 32) << "the field after Fsp";
    const PatternField urc = DecomPatternField(*record, false);
    urc.StoreText("1X0");
    EXPECT_EQ(urc.Text(), "1X0");
    EXPECT_EQ(record->UrcFspLength, 17);
    EXPECT_EQ(record->UrcTolerance, 3);

    // All three texts spell fifteen, in octal, binary and hex. They differ, so the stored 17
    // proves that the radix picked the right view.
    PatternViews views{"17", "001111", "F"};
    SetPatternText(urc, setup::kRadixOctal, views);
    EXPECT_EQ(record->UrcFspRadix, setup::kRadixOctal);
    EXPECT_STREQ(record->UrcFsp, "17");
}

// A case gives the frame size, the minor frames per major frame, the buffer and the mode, then the
// frame count and the mode expected after the call.
struct FpiCase {
    int words;
    std::uint32_t minorPerMajor;
    bool smallBuffer;
    bool majorFrameMode;
    std::int16_t frames;
    bool majorFrameModeAfter;
};

TEST(MaxFramesPerInterrupt, WholeMajorFramesThatFitTheBuffer) {
    // A frame takes (words + 5) x 2, so 256 words give 522. If no whole major frame fits, its size
    // is halved until it does: in the last case 32,768 / 522 = 62, and 1024 goes down through 64
    // to 32.
    const FpiCase cases[] = {
        // 131,072 / 522 = 251 frames fit: three major frames of 64.
        {256, 64, false, false, 192, false},
        {256, 1, false, false, 251, false},
        // 16,383 words: 3 fit; 64 halves down to 2.
        {16383, 64, false, false, 2, false},
        // Not one major frame fits and halving never gets below the fit.
        {16383, 1, false, false, 3, false},
        // Major-frame mode: one major frame when it fits, else switched off.
        {256, 64, false, true, 64, true},
        {16383, 64, false, true, 2, false},
        {256, 1024, true, false, 32, false},
    };
    for (const FpiCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.words << " words, " << c.minorPerMajor);
        // A new record for each case, because the call writes the frame count and may switch off
        // major-frame mode.
        auto record = std::make_unique<setup::DecomSetupRecord>();
        setup::SetDecomSetupDefaults(*record);
        record->WordsPerFrame = static_cast<std::int16_t>(c.words);
        record->NumSubframes = c.minorPerMajor;
        record->bMajorFrameModeEnable = c.majorFrameMode ? 1 : 0;
        EXPECT_EQ(MaxFramesPerInterrupt(*record, c.smallBuffer), c.frames);
        EXPECT_EQ(record->FramesPerInterrupt, c.frames);
        EXPECT_EQ(record->bMajorFrameModeEnable != 0, c.majorFrameModeAfter);
    }
}

TEST(MaxFramesPerInterrupt, IsAtLeastOneWhenNoFrameFitsTheSmallBuffer) {
    // 32,768 / ((16,383 + 5) x 2) = 0 frames fit.
    auto record = std::make_unique<setup::DecomSetupRecord>();
    setup::SetDecomSetupDefaults(*record);
    record->WordsPerFrame = 16383;
    // Both ways of counting are tried, with a major frame of one minor frame and with one of 64;
    // neither may end at 0.
    for (std::uint32_t minor : {1u, 64u}) {
        record->NumSubframes = minor;
        EXPECT_EQ(MaxFramesPerInterrupt(*record, true), 1) << minor;
        EXPECT_EQ(record->FramesPerInterrupt, 1);
    }
}

TEST(CopyPerWordEntries, CopiesTheCountHeldToTheTable) {
    // Four spare entries on both sides keep a copy beyond the table's size inside the vectors,
    // where the check on the first spare entry would notice it.
    std::vector<setup::DecomWordEntry> source(setup::kDecomWordEntries + 4);
    std::vector<setup::DecomWordEntry> destination(setup::kDecomWordEntries + 4);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i].WordLen = static_cast<std::uint32_t>(i + 1);
    CopyPerWordEntries(3, source.data(), destination.data());
    EXPECT_EQ(destination[2].WordLen, 3u);
    // The source lengths start at 1, so a 0 means the entry was not copied: the count of 3 stopped
    // after index 2.
    EXPECT_EQ(destination[3].WordLen, 0u);
    CopyPerWordEntries(100000, source.data(), destination.data());
    EXPECT_EQ(destination[setup::kDecomWordEntries - 1].WordLen,
              static_cast<std::uint32_t>(setup::kDecomWordEntries));
    EXPECT_EQ(destination[setup::kDecomWordEntries].WordLen, 0u);
    // No value is checked afterwards. The call only has to return without touching memory outside
    // the vectors, which a negative count taken as a large unsigned one would do.
    CopyPerWordEntries(-5, source.data(), destination.data());
}

}  // namespace
}  // namespace screens::panels
