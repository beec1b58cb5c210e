/*
 * Exercises the page's rules without a form: each test prepares the record, devices and scripted
 * answers, calls an edit or command on Rules(), and checks the record, the returned view, the
 * recorded card calls or the message boxes. Rules() keeps one object for the whole test, so its
 * changed and not-loaded flags carry over from call to call unless they are reset. Refresh() is
 * more than a read: it also corrects and derives record fields, so some values are right only
 * after it. Where card calls are compared, cards.Take() empties the log first, so that only the
 * calls under test remain.
 */
#include <cstring>

#include "DecomRulesFixture.h"
#include "screens/setup/panels/SetupPanelRoutines.h"
#include "setup/PatternText.h"

namespace screens::test {
namespace {

using Answer = panels::SetupPrompts::Answer;
using decom::DecomSetupRules;

// One numeric prompt: the edit to call, the question it must ask, the number typed and the number
// the record should then hold. The reader returns 64 bits so that fields of different widths fit
// one column.
struct PromptCase {
    const char* name;
    bool (DecomSetupRules::*edit)();
    const char* asked;
    std::int32_t typed;
    std::int64_t stored;
    std::int64_t (*read)(const setup::DecomSetupRecord&);
};

TEST_F(DecomRulesTest, PromptsAskTheirRangeAndStoreTheNumberHeldToIt) {
    // An entry outside the range is not refused but moved to the nearest limit: 2000 becomes 1024,
    // 1 becomes 3 and 300 becomes 255, while 7 lies inside its range and is stored as typed.
    const PromptCase cases[] = {
        {"minor frames", &DecomSetupRules::EditMinorFrameCount,
         "Enter the number of Minor Frames per Major Frame [1-1024]", 2000, 1024,
         [](const setup::DecomSetupRecord& r) -> std::int64_t { return r.NumSubframes; }},
        {"sfid word", &DecomSetupRules::EditSfidWord,
         "Enter the Word Number for the SF ID [1-16383]", 7, 7,
         [](const setup::DecomSetupRecord& r) -> std::int64_t { return r.SubFrameIdWord; }},
        {"words", &DecomSetupRules::EditWordsPerFrame,
         "Enter the number of Words per Minor Frame [3-16383]", 1, 3,
         [](const setup::DecomSetupRecord& r) -> std::int64_t { return r.WordsPerFrame; }},
        {"fpi", &DecomSetupRules::EditFramesPerInterrupt,
         "Enter the number of Frames Per Interrupt [1-255]", 300, 255,
         [](const setup::DecomSetupRecord& r) -> std::int64_t { return r.FramesPerInterrupt; }},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.asked.clear();
        prompts.numbers = {{Answer::Taken, c.typed}};
        // Cleared for each case, or the flags left by the previous edit would satisfy the checks
        // below.
        Rules().SetChangedSinceSave(false);
        Rules().SetNotLoaded(false);
        EXPECT_TRUE((Rules().*c.edit)());
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0], c.asked);
        EXPECT_EQ(c.read(Record()), c.stored);
        EXPECT_TRUE(Rules().ChangedSinceSave());
        EXPECT_TRUE(Rules().NotLoaded());
    }
}

TEST_F(DecomRulesTest, ARefusedEntryBeepsAndACancelledOneChangesNothing) {
    // The answers are used in order, so the first pass meets the refusal and the second the
    // cancel. Both must return false and leave the default of 256 words.
    prompts.numbers = {{Answer::Refused, 0}, {Answer::Cancelled, 0}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(Rules().EditWordsPerFrame());
        EXPECT_EQ(Record().WordsPerFrame, 256);
        EXPECT_FALSE(Rules().ChangedSinceSave());
    }
    EXPECT_TRUE(ErrorBeeped());
}

TEST_F(DecomRulesTest, FormatEditsAreRefusedWithAnErrorBeepWhileAProjectIsLoaded) {
    // The rules ask for the application state through the environment's callback; 7 is the state
    // in which a project is loaded, where the fixture otherwise gives 6.
    appState = 7;
    const auto snapshot = std::make_unique<setup::DecomSetupRecord>(Record());
    // Valid answers are waiting on purpose: an edit that got as far as asking would take the 10
    // and change the record.
    prompts.numbers = {{Answer::Taken, 10}, {Answer::Taken, 10}, {Answer::Taken, 10}};
    EXPECT_FALSE(Rules().ChooseCountsFrom(1));
    EXPECT_FALSE(Rules().EditMinorFrameCount());
    EXPECT_FALSE(Rules().ChooseCommonWordLength(5));
    EXPECT_FALSE(Rules().EditWordsPerFrame());
    EXPECT_FALSE(Rules().ChooseSubframeMode(0));
    EXPECT_FALSE(Rules().EditFramesPerInterrupt());
    EXPECT_TRUE(prompts.asked.empty()) << "refused before asking";
    EXPECT_EQ(std::memcmp(snapshot.get(), &Record(), sizeof(Record())), 0);
    EXPECT_FALSE(Rules().ChangedSinceSave());
    EXPECT_TRUE(ErrorBeeped());
    // What does not change the frame format still goes.
    EXPECT_TRUE(Rules().ChooseSyncTolerance(9));
    EXPECT_EQ(Record().FrameSyncTolerance, 9);
}

TEST_F(DecomRulesTest, WordLengthBitOrderAndWordCountFillThePerWordTable) {
    // Index 3 lies inside the 256-word minor frame and index 300 beyond it. Both get lengths of
    // their own, to show which entries a common setting overwrites.
    Record().Words[3].WordLen = 9;
    Record().Words[300].WordLen = 5;
    ASSERT_TRUE(Rules().ChooseBitOrder(1));
    // The argument is the position in the menu, not a number of bits: position 9 is the 12-bit
    // entry.
    ASSERT_TRUE(Rules().ChooseCommonWordLength(9));  // "12"
    EXPECT_EQ(Record().CommonWordLength, 12);
    EXPECT_EQ(Record().Words[3].WordLen, 12u);
    EXPECT_EQ(Record().Words[3].LsbFirst, 1);
    EXPECT_EQ(Record().Words[300].WordLen, 5u) << "beyond the minor frame";
    prompts.numbers = {{Answer::Taken, 400}};
    // Growing the frame to 400 words gives the added words the common length and bit order, so the
    // 5 at index 300 becomes 12. Index 399 is the last word of the new frame.
    ASSERT_TRUE(Rules().EditWordsPerFrame());
    EXPECT_EQ(Record().Words[300].WordLen, 12u);
    EXPECT_EQ(Record().Words[399].LsbFirst, 1);
}

TEST_F(DecomRulesTest, SubframeModeNoneResetsTheMinorFrameAndHidesItsPanels) {
    // Sync method 3 makes the URC panel visible, and major-frame mode is switched on, so that
    // choosing mode 0 has both to undo.
    Record().eSyncMethod = 3;
    Record().bMajorFrameModeEnable = 1;
    EXPECT_TRUE(Rules().Refresh().urc.visible);
    ASSERT_TRUE(Rules().ChooseSubframeMode(0));
    EXPECT_EQ(Record().FirstFrame, 0);
    EXPECT_EQ(Record().NumSubframes, 1u);
    EXPECT_EQ(Record().SubframeDirection, 0u);
    EXPECT_EQ(Record().bMajorFrameModeEnable, 0);
    const decom::DecomPanelView view = Rules().Refresh();
    EXPECT_FALSE(view.minorPanelVisible);
    EXPECT_FALSE(view.urc.visible);
    // The last frame follows from the first frame and the count, 0 + 1 - 1 = 0, and is read after
    // the refresh that settles it.
    EXPECT_EQ(Record().LastFrame, 0);
}

TEST_F(DecomRulesTest, ModeBoxesFollowTheirRules) {
    // Major-frame mode needs subframes; G mode with external sync is raw data.
    Record().eSyncMethod = 0;
    // The fifth box is major-frame mode. It is ticked here, but without subframes the rules drop
    // it, while the other ticked boxes together amount to raw data mode.
    Rules().ClickModeBoxes({true, false, true, false, true});
    decom::DecomPanelView view = Rules().Refresh();
    EXPECT_FALSE(view.mode.majorFrameMode);
    EXPECT_TRUE(view.rawDataMode);
    // Raw data mode is held as two record fields, so turning it off has to clear both.
    Rules().ClickRawDataMode(false);
    EXPECT_EQ(Record().bGMode, 0);
    EXPECT_EQ(Record().bForceSync, 0);
    // With subframes, major-frame mode takes one major frame per interrupt.
    Record().eSyncMethod = 1;
    Record().NumSubframes = 64;
    Rules().ClickModeBoxes({false, false, false, false, true});
    view = Rules().Refresh();
    // One major frame is 64 minor frames here, so the count per interrupt becomes 64. The number
    // is then fixed by the mode, and the menu items for choosing it are hidden.
    EXPECT_EQ(Record().FramesPerInterrupt, 64);
    EXPECT_FALSE(view.fpiItemsVisible);
}

// A pattern length in bits and the radix buttons it should enable.
struct RadixButtonCase {
    int length;
    bool hex, octal;
};

TEST_F(DecomRulesTest, RadixButtonsAreEnabledByThePatternLength) {
    // Hex needs a length divisible by 4 and octal one divisible by 3: 24 allows both, 20 is five
    // hex digits, 21 is seven octal digits, and 7 fits neither, which leaves binary.
    const RadixButtonCase cases[] = {
        {24, true, true}, {20, true, false}, {7, false, false}, {21, false, true}};
    for (const RadixButtonCase& c : cases) {
        Record().FspLength = static_cast<std::int16_t>(c.length);
        Record().UrcFspLength = static_cast<std::int16_t>(c.length);
        const decom::DecomPanelView view = Rules().Refresh();
        EXPECT_EQ(view.fsp.hexEnabled, c.hex) << c.length;
        EXPECT_EQ(view.fsp.octalEnabled, c.octal) << c.length;
        EXPECT_EQ(view.urc.hexEnabled, c.hex) << c.length;
    }
}

// The radix held before a length is entered and the one the rules should settle on afterwards.
struct LengthCase {
    std::uint32_t radixBefore;
    int length;
    std::uint32_t radixAfter;
};

TEST_F(DecomRulesTest, ANewPatternLengthTakesTheStandardPatternInARadixThatSuitsIt) {
    // The radix stays if the new length suits it. Otherwise the other digit radix is taken if it
    // fits, and binary if neither does: from hex, 21 bits go to octal and 22 to binary; from
    // octal, 20 bits go to hex and 7 to binary.
    const LengthCase cases[] = {
        {setup::kRadixHex, 24, setup::kRadixHex},     {setup::kRadixHex, 21, setup::kRadixOctal},
        {setup::kRadixHex, 22, setup::kRadixBinary},  {setup::kRadixOctal, 20, setup::kRadixHex},
        {setup::kRadixOctal, 7, setup::kRadixBinary},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.length);
        Record().FspRadix = c.radixBefore;
        prompts.numbers = {{Answer::Taken, c.length}};
        // The true argument selects the FSP pattern; false would select the URC one.
        ASSERT_TRUE(Rules().EditPatternLength(true));
        EXPECT_EQ(Record().FspLength, c.length);
        EXPECT_EQ(Record().FspRadix, c.radixAfter);
        std::string standard;
        // The expected text is looked up for the new length in the radix just settled on, so a
        // pattern written in the old radix would fail the comparison.
        ASSERT_TRUE(setup::StandardSyncPattern(c.length, c.radixAfter, standard));
        EXPECT_EQ(std::string(Record().Fsp), standard);
    }
}

TEST_F(DecomRulesTest, RadixButtonsConvertThePatternUnlessItHoldsDontCareDigits) {
    Record().FspRadix = setup::kRadixHex;
    Record().FspLength = 24;
    std::strcpy(Record().Fsp, "6B2840");
    // ClickRadix returns the radix the record holds afterwards, which need not be the one asked
    // for. Here the bits 011 010 110 010 100 001 000 000 of 6B2840 regroup into the octal digits
    // 32624100.
    EXPECT_EQ(Rules().ClickRadix(true, setup::kRadixOctal), setup::kRadixOctal);
    EXPECT_EQ(Record().FspRadix, setup::kRadixOctal);
    EXPECT_STREQ(Record().Fsp, "32624100");
    EXPECT_TRUE(Rules().NotLoaded());

    // A hex pattern with an X: Octal is refused and the pattern keeps its radix.
    Record().FspRadix = setup::kRadixHex;
    std::strcpy(Record().Fsp, "6B28X0");
    EXPECT_EQ(Rules().ClickRadix(true, setup::kRadixOctal), setup::kRadixHex);
    EXPECT_STREQ(Record().Fsp, "6B28X0");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{panels::kDontCareText});
    // The refresh shows such a pattern in binary.
    Rules().Refresh();
    // Refreshing rewrites the stored text and radix, not just the view: the hex X stands for four
    // unknown bits and becomes XXXX.
    EXPECT_EQ(Record().FspRadix, setup::kRadixBinary);
    EXPECT_STREQ(Record().Fsp, "0110101100101000XXXX0000");
}

TEST_F(DecomRulesTest, AnFspPatternIsAskedAgainUntilItReadsInTheRadix) {
    // G is not a hex digit, so the first answer brings up the box and a second question. The
    // second answer is valid and is stored in upper case.
    prompts.texts = {{true, "12G4"}, {true, "fe6b2840"}};
    ASSERT_TRUE(Rules().EditPattern(true, setup::kRadixHex));
    EXPECT_STREQ(Record().Fsp, "FE6B2840");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"INPUT IS NOT A VALID HEX VALUE"});
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0], "Input Pattern: Enter the FSP pattern in HEX (FE6B2840)");
    prompts.texts = {{false, ""}};
    // Cancelling the FSP prompt reports no edit, unlike the URC prompt in the next test.
    EXPECT_FALSE(Rules().EditPattern(true, setup::kRadixHex));
}

TEST_F(DecomRulesTest, TheUrcPatternIsHeldToItsField) {
    // These three values are read back after the overlong entry, to show that it changes the
    // pattern text and leaves them alone.
    Record().UrcFspLength = 24;
    Record().UrcTolerance = 2;
    Record().eWordAlignment = 1;
    prompts.texts = {{true, std::string(100, '1')}};
    ASSERT_TRUE(Rules().EditPattern(false, setup::kRadixBinary));
    // The 100 digits are cut to the size of the field less one byte, which is kept for the
    // terminating zero.
    EXPECT_EQ(std::strlen(Record().UrcFsp), sizeof(Record().UrcFsp) - 1);
    EXPECT_EQ(Record().UrcFspLength, 24);
    EXPECT_EQ(Record().UrcTolerance, 2);
    EXPECT_EQ(Record().eWordAlignment, 1u);
    // Cancel stores the proposed text, upper-cased.
    std::strcpy(Record().UrcFsp, "abc");
    prompts.texts = {{false, ""}};
    // The proposed text is the pattern already in the record, so a cancel still counts as an edit
    // here and returns true.
    ASSERT_TRUE(Rules().EditPattern(false, setup::kRadixHex));
    EXPECT_STREQ(Record().UrcFsp, "ABC");
}

TEST_F(DecomRulesTest, SetMaxFpiTakesTheSourcesBitRateAndTheLargeBuffer) {
    cards.devices.simulator = true;
    cards.simulatorRate = 50'000'000;
    Record().eInputSource = 5;
    Record().WordsPerFrame = 16383;
    Record().NumSubframes = 64;
    ASSERT_TRUE(Rules().SetMaxFpi());
    // The simulator runs at 50,000,000, but the rate taken into the record is held to 33,000,000.
    EXPECT_EQ(Record().BitRate, 33'000'000);
    EXPECT_EQ(Record().FramesPerInterrupt, 2);
    EXPECT_TRUE(Rules().NotLoaded());
}

TEST_F(DecomRulesTest, TheDataSourceMenuFollowsTheCard) {
    // A Tarn card: item 3 opens the routings, item 4 is hidden.
    cards.devices.tarnCard = true;
    cards.devices.bitsyncChannel = 2;
    // Choosing a routing also selects input source 3. The routing itself is kept by the cards and
    // not in the record, which is why it is checked there further down.
    ASSERT_TRUE(Rules().ChooseTarnRouting(1));
    decom::DecomPanelView view = Rules().Refresh();
    EXPECT_EQ(Record().eInputSource, 3u);
    EXPECT_EQ(view.dataSource, "Bit Sync Ch2");
    EXPECT_TRUE(view.dataSourceMenu.tarnSubmenu);
    EXPECT_FALSE(view.dataSourceMenu.visible[4]);
    // The caption of item 3 names the routing's bit sync channel, taken from the channel number 2
    // set above.
    EXPECT_EQ(view.dataSourceMenu.captions[3], "Bit Sync Ch2");
    EXPECT_EQ(view.dataSourceMenu.routingChecked, 1);
    // Another source clears the routing.
    ASSERT_TRUE(Rules().ChooseDataSource(0));
    EXPECT_EQ(cards.routing, 0);
    EXPECT_EQ(Rules().Refresh().dataSource, "TTL");
}

TEST_F(DecomRulesTest, InSimulationSourceThreeIsTheSimulatedSource) {
    // The same source number 3 that stands for the bit sync on a Tarn card is named after the
    // simulator once the cards are in simulation.
    cards.simulation = true;
    Record().eInputSource = 3;
    const decom::DecomPanelView view = Rules().Refresh();
    EXPECT_EQ(view.dataSource, "HeskSim");
    EXPECT_EQ(view.dataSourceMenu.captions[3], "HeskSim");
    EXPECT_FALSE(view.dataSourceMenu.tarnSubmenu);
}

TEST_F(DecomRulesTest, LoadDecomStopsValidatesLoadsThenRefreshesTheSummary) {
    cards.devices.simulator = true;
    // Any edit will do: it raises the not-loaded flag, so that finding it down at the end is the
    // work of LoadDecom.
    Rules().ChooseSyncTolerance(3);
    cards.Take();
    Rules().LoadDecom();
    // The comparison holds the order as well as the calls: the stream's interrupts go off before
    // anything is loaded, the simulator follows the setup before the load starts, and the summary
    // comes last.
    EXPECT_EQ(cards.Take(),
              (std::vector<std::string>{"DisableStreamInterrupts", "FollowDecomWithSimulator",
                                        "LoadDecomSetupAndStart", "UpdateStreamSummary"}));
    EXPECT_FALSE(Rules().NotLoaded());
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(DecomRulesTest, AnInvalidLoadDecomSaysWhyAndKeepsSettingsNotLoaded) {
    // Streams are counted from 0 inside and from 1 in messages, so stream 2 appears as "Stream 3"
    // in the box.
    cards.stream = 2;
    Rules().ChooseSyncTolerance(3);
    Record().FspLength = 70;
    cards.Take();
    Rules().LoadDecom();
    const std::vector<std::string> calls = cards.Take();
    // The stream is stopped before the setup is checked, so a setup that fails the check leaves it
    // stopped and never reaches the card.
    EXPECT_EQ(calls.front(), "DisableStreamInterrupts");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LoadDecomSetupAndStart"), 0);
    EXPECT_FALSE(cards.running) << "the stream stays stopped";
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "DECOM SETUP INVALID");
    // An rfind from position 0 that returns 0 means the text starts with this prefix; the reasons
    // that follow it are left open.
    EXPECT_EQ(boxes[0].text.rfind("INVALID DECOM SETUP DATA for Stream 3 ..... ", 0), 0u);
    EXPECT_TRUE(Rules().NotLoaded());
    EXPECT_TRUE(Rules().Refresh().settingsNotLoadedVisible);
}

// On a small-memory card (a Tarn channel) the page holds the setup to that
// card's limits, and a setup the card refuses stays "Settings Not Loaded".
// Before, the page checked every card against the large limits and took a
// setup as loaded once it passed: 257 minor frames loaded, the card refused
// them and the stream stopped with the page showing the setup as loaded.
TEST_F(DecomRulesTest, LoadDecomHoldsTheSetupToTheCardsOwnLimitsAndKnowsARefusedLoad) {
    // One load attempt: the kind of card, whether it refuses the load, and the outcome expected in
    // calls, box and flag.
    struct Row {
        const char* name;
        std::int32_t setupKind;
        bool cardRefuses;
        bool loadCalled;
        const char* box;  // the start of the box's text, or none
        bool notLoaded;
    };
    const Row rows[] = {
        {"257 minor frames on a large card", 2, false, true, nullptr, false},
        {"257 minor frames on a small card", 6, false, false, "INVALID DECOM SETUP DATA", true},
        {"a setup the card refuses", 2, true, true, nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cards.devices.setupKind = row.setupKind;
        cards.refusesLoad = row.cardRefuses;
        // The rules are made for the devices present at that moment, so each row needs new ones to
        // get its own card's limits.
        ResetRules();
        setup::SetDecomSetupDefaults(Record());
        Record().FirstFrame = 0;
        // Frames 0 to 256 make 257, one more than the 256 a small card takes. First, last and
        // count have to agree, so that the limit is the only thing that can fail.
        Record().LastFrame = 256;
        Record().NumSubframes = 257;
        Record().SubFrameIdStartBit = 15;  // room for a counter to 256
        Rules().ChooseSyncTolerance(3);  // an edit: "Settings Not Loaded"
        platform::ClearUnattendedBoxes();
        cards.Take();
        Rules().LoadDecom();
        const std::vector<std::string> calls = cards.Take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "LoadDecomSetupAndStart"),
                  row.loadCalled ? 1 : 0);
        const auto boxes = platform::UnattendedBoxes();
        EXPECT_EQ(boxes.size(), row.box != nullptr ? 1u : 0u)
            << (boxes.empty() ? std::string() : boxes[0].text);
        // EXPECT_EQ above does not stop the test, so an empty list has to be ruled out before its
        // first box is read.
        if (row.box != nullptr && !boxes.empty()) {
            EXPECT_EQ(boxes[0].text.rfind(row.box, 0), 0u);
            EXPECT_NE(boxes[0].text.find("Too Many Subframes, Max is 256"), std::string::npos)
                << boxes[0].text;
        }
        // In the last row the setup passes the page's check and the load is called, but the card's
        // refusal alone keeps the flag up, without a box.
        EXPECT_EQ(Rules().NotLoaded(), row.notLoaded);
    }
}

TEST_F(DecomRulesTest, ASecondDumpWithoutRestartIsRefused) {
    Rules().DumpFrameBuffers();
    EXPECT_TRUE(Rules().View().restartAfterDumpVisible);
    Rules().DumpFrameBuffers();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{decom::kAlreadyDumpedText});
    // The second request stops at the box, so just one dump reaches the cards.
    EXPECT_EQ(cards.Take(), std::vector<std::string>{"DumpDecomFrameBuffers"});
    Rules().RestartAfterDump();
    EXPECT_FALSE(Rules().View().restartAfterDumpVisible);
    Rules().FlushFrameBuffers();
    // The first call belongs to the restart. The flush makes the other two, turning the interrupts
    // back on once the buffers are flushed.
    EXPECT_EQ(cards.Take(),
              (std::vector<std::string>{"EnableStreamInterrupts", "FlushDecomFrameBuffers",
                                        "EnableStreamInterrupts"}));
}

// The raw-record file locks the frame format; the hidden file menus (a
// project loaded) take the items and boxes that change the frame's size,
// for that file too. Each case follows a call with the other file and the
// other menus: what the page shows depends on the call alone.
TEST_F(DecomRulesTest, TheRawRecordFileLocksTheFormatAndTheHiddenMenusHoldForEveryFile) {
    constexpr char kRawRecord[] = "/x/USER/SERVERFILES/DDBASE/DecomRawRecord.BOV";
    constexpr char kOther[] = "/x/USER/SERVERFILES/DDBASE/RUN1.BOV";
    struct Case {
        bool menusShown;
        bool rawRecord;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << "menus shown " << c.menusShown << ", raw record "
                                          << c.rawRecord);
        Rules().ShowFileState(!c.menusShown, c.rawRecord ? kOther : kRawRecord);
        Rules().ShowFileState(c.menusShown, c.rawRecord ? kRawRecord : kOther);
        const decom::DecomPanelView view = Rules().View();
        // These four follow the file alone, whatever the menus are.
        EXPECT_EQ(view.formatPanelsEnabled, !c.rawRecord);
        EXPECT_EQ(view.loadDecomEnabled, !c.rawRecord);
        EXPECT_EQ(view.fpiItemsEnabled, !c.rawRecord);
        EXPECT_EQ(view.outputAlignmentItemEnabled, !c.rawRecord);
        // These four follow the menus alone and hold for either file.
        EXPECT_EQ(view.fileItemsVisible, c.menusShown);
        EXPECT_EQ(view.fpiItemsVisible, c.menusShown);
        EXPECT_EQ(view.majorFrameModeBoxEnabled, c.menusShown);
        EXPECT_EQ(view.facEnableBoxEnabled, c.menusShown);
    }
}

TEST_F(DecomRulesTest, TheRefreshTakesTheSourcesBitRateAndTheLastMinorFrame) {
    cards.devices.bitsync = true;
    Record().eInputSource = 4;
    Record().FirstFrame = 1;
    Record().NumSubframes = 16;
    Record().eClockPolarity = 5;
    const decom::DecomPanelView view = Rules().Refresh();
    // Input source 4 is the bit sync, so the refresh replaces the record's rate with the one the
    // cards report for it.
    EXPECT_EQ(Record().BitRate, 2'000'000);
    // The last frame is counted from the first: 1 + 16 - 1 = 16.
    EXPECT_EQ(Record().LastFrame, 16);
    // A polarity of 5 is not a valid choice, and the refresh puts it back to 0.
    EXPECT_EQ(Record().eClockPolarity, 0u);
    EXPECT_TRUE(view.bitsyncStatusVisible);
    // The SFID picture: word 3 of 16 bits, counter 1-16 needs 5 bits.
    EXPECT_EQ(view.sfidBits.wordLength, 16);
    // The counter's highest bit sits at the start bit and the rest run down from it. Counting to
    // 16 takes binary 10000, hence five bits, where a counter from 0 to 15 would need four.
    EXPECT_EQ(view.sfidBits.highest, Record().SubFrameIdStartBit);
    EXPECT_EQ(view.sfidBits.highest - view.sfidBits.lowest + 1, 5);
}

}  // namespace
}  // namespace screens::test
