/*
 * Checks how the simulator page turns typed grid texts, menu choices, prompts and drops into the
 * setup record, and what it then sends to the simulator. Most tests follow one path: write the
 * record or scripted answers, call a rule, then read back the record, the view and the calls
 * drained with Take(). Two flags recur: ChangedSinceSave for edits to the page, and NotLoaded for
 * edits the simulator has not received.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <tuple>

#include "SimRulesFixture.h"
#include "setup/PatternText.h"

namespace screens::test {
namespace {

using Answer = panels::SetupPrompts::Answer;

// Tracking copies the decommutator's words per frame into the record, so it is off here to keep
// the format each test writes.
class SimSetupRulesTest : public SimRulesTest {
  protected:
    void SetUp() override {
        SimRulesTest::SetUp();
        Record().TrackDecom = 0;
    }
};

// The defaults: a 32-bit pattern leading 256 words of 16 bits (2 sync words),
// subframes off, 64 minor frames.
TEST_F(SimSetupRulesTest, TheGridChecksResetARefusedRowAndSayWhy) {
    struct Case {
        const char* what;
        // Runs after the grid texts were taken, so a change to the record does not alter texts
        // already in the grids. Dynamic columns 0 and 1 are start and interval; unique columns 0
        // to 4 are start frame, frame interval, start word, word interval and value.
        std::function<void(setup::SimSetupRecord&, simulator::SimGridTexts&)> edit;
        const char* caption;  // "" for a row that is accepted
        std::string text;
    };
    // With the pattern leading, 32 bits over 16-bit words fill words 1 and 2, so a start of 2 is
    // refused and 3 is the first one accepted.
    const Case cases[] = {
        {"a wave word inside the leading pattern", [](auto&, auto& g) { g.dynamic[0][0] = "2"; },
         simulator::kDynamicErrorCaption,
         "The Wave Word Start Must Be Greater Than 2  (check framesync pattern length)."},
        {"a wave word just after the leading pattern",
         [](auto&, auto& g) { g.dynamic[0][0] = "3"; }, "", ""},
        {"a wave word inside the trailing pattern",
         [](auto& r, auto& g) {
             // A trailing pattern takes the last two words of 256, which are 255 and 256, so 254
             // is the highest start left.
             r.PatternLeads = 0;
             g.dynamic[0][0] = "255";
         },
         simulator::kDynamicErrorCaption,
         "The Wave Word Start Must Be Less Than 255  (check framesync pattern length)."},
        {"a wave word on the SFID word",
         [](auto& r, auto& g) {
             // Word 3 was accepted with subframes off. Turning them on puts the SFID in its
             // default place, word 3, and the same start is now refused.
             r.SubframeMode = 1;
             g.dynamic[0][0] = "3";
         },
         simulator::kDynamicErrorCaption, "The Wave Word Start CANNOT Be (cause of sfid) 3"},
        {"a unique word inside the trailing pattern",
         [](auto& r, auto& g) {
             r.PatternLeads = 0;
             g.unique[0][2] = "255";
         },
         simulator::kUniqueErrorCaption,
         "UNIQUE WORD NUMBER 0  The Unique Word Start Must Be Less Than 255  (check framesync "
         "pattern length)."},
        {"a unique word inside the leading pattern", [](auto&, auto& g) { g.unique[3][2] = "1"; },
         simulator::kUniqueErrorCaption,
         "UNIQUE WORD NUMBER 3  The Unique Word Start Must Be Greater Than 2  (check framesync "
         "pattern length)."},
        {"a unique word interval beyond the frame", [](auto&, auto& g) { g.unique[1][3] = "257"; },
         simulator::kUniqueErrorCaption,
         "UNIQUE WORD NUMBER 1  The Unique Word Interval Must Be Less Than 256  (check words per "
         "minor frame)."},
        {"a unique word on the SFID word",
         [](auto& r, auto& g) {
             r.SubframeMode = 1;
             g.unique[0][2] = "3";
         },
         simulator::kUniqueErrorCaption,
         "UNIQUE WORD NUMBER 0  The Unique Word Start CANNOT Be (cause of sfid) 3"},
        {"a unique frame interval beyond the major frame",
         [](auto& r, auto& g) {
             r.SubframeMode = 1;
             g.unique[0][1] = "65";
         },
         simulator::kUniqueErrorCaption,
         "UNIQUE WORD NUMBER 0  The Unique Word Frame Interval Must Be Less Than 64"},
        {"a start frame below the first frame counted from 1",
         [](auto& r, auto& g) {
             r.SubframeMode = 1;
             r.FirstSubFrameNum = 1;
             // The texts were taken while frames counted from 0. Every row is raised to 1 first,
             // so that row 0 is the only one put below the new first frame.
             for (auto& row : g.unique) row[0] = "1";
             g.unique[0][0] = "0";
         },
         simulator::kUniqueErrorCaption,
         "UNIQUE WORD NUMBER 0  The Unique Word Start Frame Must Be Greater Than or Equal To 1"},
        {"an unused unique word is not checked", [](auto&, auto& g) { g.unique[0][2] = "-1"; }, "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes pile up across cases, and the check below expects exactly the one this case
        // raised.
        platform::ClearUnattendedBoxes();
        // A throwaway set of waves for the defaults to fill, so the simulator's own waves stay
        // untouched.
        std::array<setup::UserDefWaveRecord, 5> waves{};
        setup::SetSimSetupDefaults(Record(), waves);
        // Must come after the defaults are written, to repeat what SetUp did for the record before
        // this loop.
        Record().TrackDecom = 0;
        simulator::SimGridTexts grids = Grids();
        c.edit(Record(), grids);
        Rules().Collect(grids, false);
        // An accepted row raises no box, and there is no reset to look for.
        if (*c.caption == '\0') {
            EXPECT_TRUE(BoxTexts().empty());
            continue;
        }
        ASSERT_EQ(BoxTexts(), std::vector<std::string>{c.text});
        EXPECT_EQ(BoxCaptions(), std::vector<std::string>{c.caption});
        if (std::string(c.caption) == simulator::kDynamicErrorCaption) {
            // A refused wave row falls back to wave form 0, interval 0 and word 1 instead of
            // keeping the typed start.
            const setup::SimDynamicWord& reset = Record().DynamicWords[0];
            EXPECT_EQ(reset.WaveForm, 0u);
            EXPECT_EQ(reset.WordInterval, 0u);
            EXPECT_EQ(reset.WordNum, 1u);
        } else {
            for (const setup::SimUniqueWord& word : Record().UniqueWords) {
                // Rows with a value are passed over. The others must look unused: the unsigned
                // start word holds all ones, which reads as -1 once cast, and both frame fields
                // are 0.
                if (word.WordValue != 0) continue;
                EXPECT_EQ(static_cast<std::int32_t>(word.StartWord), -1);
                EXPECT_EQ(word.StartFrame, 0u);
                EXPECT_EQ(word.FrameInterval, 0u);
            }
        }
    }
}

// The record counts frames from 0 whatever the page shows; the first frame number is added for
// display and subtracted on reading.
TEST_F(SimSetupRulesTest, UniqueFramesAreShownAndReadFromTheFirstFrameNumber) {
    for (std::uint32_t first : {0u, 1u}) {
        SCOPED_TRACE(first);
        Record().FirstSubFrameNum = first;
        Record().UniqueWords[2].StartFrame = 4;
        const simulator::SimPanelView view = Rules().View();
        // With first at 1, row 2 is labelled 3 and the stored frame 4 is shown as 5.
        EXPECT_EQ(view.uniqueRows[2].label, std::to_string(2 + first) + "  ");
        EXPECT_EQ(view.uniqueRows[2].cells[0], std::to_string(4 + first));
        simulator::SimGridTexts grids = Grids();
        grids.unique[2][0] = "7";
        Rules().Collect(grids, false);
        // A typed 7 is stored as 7 when frames count from 0 and as 6 when they count from 1.
        EXPECT_EQ(Record().UniqueWords[2].StartFrame, 7 - first);
    }
}

TEST_F(SimSetupRulesTest, UniqueValuesReadAsHexOnlyWithTheirPrefix) {
    // The same digits give 31 either as hex 1F or as plain decimal 31, and a prefix with no digits
    // after it reads as 0.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"0x1F", 31}, {"0x1f", 31}, {"31", 31}, {"0x", 0}, {"65535", 65535}, {"0xBEEF", 0xBEEF}};
    for (const auto& [text, value] : cases) {
        simulator::SimGridTexts grids = Grids();
        grids.unique[0][4] = text;
        Rules().Collect(grids, false);
        EXPECT_EQ(Record().UniqueWords[0].WordValue, value) << text;
    }
    // The last case left 0xBEEF in the record. Switching the display changes only its text, as
    // 0xBEEF and 48879 are the same number.
    Rules().SetUniqueHex(true);
    EXPECT_EQ(Rules().View().uniqueRows[0].cells[4], "0xBEEF");
    Rules().SetUniqueHex(false);
    EXPECT_EQ(Rules().View().uniqueRows[0].cells[4], "48879");
}

// The x is left alone so that a typed 0x prefix keeps its form. The z shows that the function
// changes case but does not filter out letters that are not hex digits.
TEST_F(SimSetupRulesTest, TypedKeysAreUpperCasedExceptX) {
    const std::pair<char, char> keys[] = {{'a', 'A'}, {'f', 'F'}, {'x', 'x'},
                                          {'X', 'X'}, {'1', '1'}, {'z', 'Z'}};
    for (const auto& [typed, kept] : keys) EXPECT_EQ(simulator::UniqueGridKey(typed), kept);
}

TEST_F(SimSetupRulesTest, CollectMarksThePageOnlyWhenTheGridsChangedTheRecord) {
    // Reading back unchanged texts must not count as an edit, or merely collecting the page would
    // mark it as changed.
    Rules().Collect(Grids(), false);
    EXPECT_FALSE(Rules().ChangedSinceSave());
    EXPECT_FALSE(Rules().NotLoaded());
    simulator::SimGridTexts grids = Grids();
    grids.dynamic[1][1] = "12";
    Rules().Collect(grids, false);
    EXPECT_EQ(Record().DynamicWords[1].WordInterval, 12u);
    EXPECT_TRUE(Rules().ChangedSinceSave());
    EXPECT_TRUE(Rules().NotLoaded());
}

// Out of range texts are pulled to the nearest limit without a refusal: a start of 99999 becomes
// 256, an interval of -4 becomes 0 and one of 300 becomes 256. A start that is no number ends up
// as word 1.
TEST_F(SimSetupRulesTest, DynamicStartsAndIntervalsAreHeldToTheFrame) {
    simulator::SimGridTexts grids = Grids();
    grids.dynamic[0] = {"99999", "-4"};
    grids.dynamic[1] = {"abc", "300"};
    Record().PatternLeads = 1;
    // Word 1 lies inside the leading pattern, so with a wave form set the second row would be
    // refused and its interval of 256 reset to 0.
    Record().DynamicWords[0].WaveForm = 0;  // not checked
    Record().DynamicWords[1].WaveForm = 0;
    Rules().Collect(grids, false);
    EXPECT_EQ(Record().DynamicWords[0].WordNum, 256u);
    EXPECT_EQ(Record().DynamicWords[0].WordInterval, 0u);
    EXPECT_EQ(Record().DynamicWords[1].WordNum, 1u);
    EXPECT_EQ(Record().DynamicWords[1].WordInterval, 256u);
}

// The SFID word number counts from 1: word 3 is the table's entry 2. The
// last word number reads the last entry, not one past it.
TEST_F(SimSetupRulesTest, TheSfidPictureTakesTheLengthOfTheNumberedWord) {
    Record().SubframeMode = 1;
    // The neighbouring entry gets a different length, so a lookup that forgot to subtract 1 would
    // return 8 instead of 12.
    Record().Words[2].SimWordLen = 12;
    Record().Words[3].SimWordLen = 8;
    Record().Words[setup::kSimWordEntries - 1].SimWordLen = 10;
    Record().CommonWordLength = 14;
    // Word 16383 reads the last entry. Numbers with no entry, which are 0, 16384 and the largest
    // unsigned value, fall back to the common length of 14.
    const std::pair<std::uint32_t, int> cases[] = {
        {3, 12}, {16383, 10}, {0, 14}, {16384, 14}, {0xFFFFFFFF, 14}};
    for (const auto& [word, length] : cases) {
        Record().SfIdWordNum = word;
        EXPECT_EQ(Rules().View().sfidBits.wordLength, length) << word;
    }
}

// Words 1 to N are the entries the word values dialog edits: 0 to N - 1.
TEST_F(SimSetupRulesTest, ResettingWordLengthsCoversTheWordsOfTheFrame) {
    Record().WordsPerMinorFrame = 10;
    // A length other than the one chosen next, so entries the reset did not reach can be told
    // apart.
    for (setup::SimWordEntry& word : Record().Words) word.SimWordLen = 8;
    // The menu starts at 3 bits, so a choice of index 9 means 12 bits.
    ASSERT_TRUE(Rules().ChooseCommonWordLength(12 - 3));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Record().Words[i].SimWordLen, 12) << i;
    // Entry 10 is word 11, the first one beyond a frame of 10 words, and keeps its old length.
    EXPECT_EQ(Record().Words[10].SimWordLen, 8);
    EXPECT_EQ(Rules().WordCount(), 10);

    // Widening the frame gives the added words the common length too, up to entry 16382, which is
    // word 16383.
    prompts.numbers.push_back({Answer::Taken, 16383});
    ASSERT_TRUE(Rules().EditWordsPerMinorFrame());
    EXPECT_EQ(Record().Words[16382].SimWordLen, 12);
    EXPECT_EQ(Rules().WordCount(), 16383);
}

// LoadSimulator validates first and then picks the call by run state: LoadSetup when running,
// LoadHeldSetup when stopped. Only a load that succeeds clears the NotLoaded flag.
TEST_F(SimSetupRulesTest, LoadSimulatorKeepsTheRunStateAndAFailedLoadShowsStopped) {
    struct Case {
        const char* what;
        bool stopped;
        bool loads;
        const char* runState;
        std::vector<std::string> calls;
        bool notLoaded;
    };
    const Case cases[] = {
        {"running stays running", false, true, "Running", {"ValidateSetup", "LoadSetup"}, false},
        {"stopped stays stopped", true, true, "Stopped", {"ValidateSetup", "LoadHeldSetup"}, false},
        {"a refused load does not run",
         false,
         false,
         "Stopped",
         {"ValidateSetup", "LoadSetup"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simulator.stopped = c.stopped;
        simulator.loadSucceeds = c.loads;
        // Set beforehand, so a cleared flag afterwards can only come from the load.
        Rules().SetNotLoaded(true);
        // Drops calls recorded earlier, leaving just those LoadSimulator makes.
        simulator.Take();
        Rules().LoadSimulator(Grids(), false);
        EXPECT_EQ(simulator.Take(), c.calls);
        const simulator::SimPanelView view = Rules().View();
        EXPECT_EQ(view.runState, c.runState);
        // The button names what a click would do, so it reads the opposite of the current state.
        EXPECT_EQ(view.startStopCaption, std::string(c.runState) == "Running" ? "Stop" : "Start");
        EXPECT_EQ(Rules().NotLoaded(), c.notLoaded);
        EXPECT_EQ(view.settingsNotLoadedVisible, c.notLoaded);
    }
}

// Stopping is itself a load, made with a bit rate of 0, while the record keeps the user's 500000
// for the next start.
TEST_F(SimSetupRulesTest, StartLoadsTheSetupAndStopHoldsItStill) {
    Record().SimBitRate = 500'000;
    Rules().StartStop();
    EXPECT_EQ(simulator.Take(), std::vector<std::string>{"LoadSetup"});
    EXPECT_EQ(simulator.loadedRate, 500'000u);
    EXPECT_EQ(Rules().View().runState, "Running");
    Rules().StartStop();
    EXPECT_EQ(simulator.Take(), std::vector<std::string>{"LoadHeldSetup"});
    EXPECT_EQ(simulator.loadedRate, 0u);
    EXPECT_EQ(Record().SimBitRate, 500'000u);
    EXPECT_EQ(Rules().View().runState, "Stopped");

    // A start whose load fails leaves the page stopped, with the button still offering Start.
    simulator.loadSucceeds = false;
    Rules().StartStop();
    EXPECT_EQ(Rules().View().runState, "Stopped");
    EXPECT_EQ(Rules().View().startStopCaption, "Start");
}

TEST_F(SimSetupRulesTest, AnInvalidSetupIsRefusedWithItsReasonAndStaysNotLoaded) {
    simulator.refusal = "Bit rate out of range";
    simulator.stopped = false;
    Rules().SetNotLoaded(true);
    // Empties the stream's call log so the check below sees only what the refused load did.
    cards.Take();
    Rules().LoadSimulator(Grids(), false);
    // Validation is the only call made, so the refused setup never reaches the simulator.
    EXPECT_EQ(simulator.Take(), std::vector<std::string>{"ValidateSetup"});
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"INVALID SIM SETUP DATA.....Bit rate out of range"});
    EXPECT_EQ(BoxCaptions(), std::vector<std::string>{simulator::kInvalidSimCaption});
    EXPECT_EQ(cards.Take(), std::vector<std::string>{"UpdateStreamSummary"});
    EXPECT_TRUE(Rules().NotLoaded());
    // The refusal comes before any load, so a running simulator is still shown as running.
    EXPECT_EQ(Rules().View().runState, "Running");
}

TEST_F(SimSetupRulesTest, PromptsStoreTheirNumberAndAFailedOneKeepsTheField) {
    // Answers are used up in order, one for each Edit call below.
    prompts.numbers = {{Answer::Taken, 40000}, {Answer::Refused, 0}, {Answer::Cancelled, 0}};
    EXPECT_TRUE(Rules().EditBitRate());
    EXPECT_EQ(Record().SimBitRate, 40000u);
    // A new bit rate also selects the premod filter again.
    EXPECT_EQ(simulator.Take(), std::vector<std::string>{"SelectPremodFilter"});
    // A refused answer beeps and leaves the default SFID word in place.
    EXPECT_FALSE(Rules().EditSfidWord());
    EXPECT_TRUE(ErrorBeeped());
    EXPECT_EQ(Record().SfIdWordNum, 3u);
    // Cleared after the bit rate edit, so that the flag would show if the cancelled prompt set it.
    Rules().SetNotLoaded(false);
    EXPECT_FALSE(Rules().EditMinorFrameCount());
    EXPECT_FALSE(Rules().NotLoaded());
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{
                                 "Enter the Bit Rate [0-33000000]",
                                 "Enter the Word Number for the SF ID [1-16383]",
                                 "Enter the number of Minor Frames per Major Frame [1-1024]"}));
}

TEST_F(SimSetupRulesTest, APatternLengthMovesTheRadixToOneThatFits) {
    // Hex needs a length divisible by 4 and octal one divisible by 3. So 33 moves hex to octal, 34
    // suits neither and goes to binary, 32 moves octal to hex, and 24 suits both and keeps hex.
    const std::tuple<std::int32_t, std::uint32_t, std::uint32_t> cases[] = {
        {33, setup::kRadixHex, setup::kRadixOctal},
        {34, setup::kRadixHex, setup::kRadixBinary},
        {32, setup::kRadixOctal, setup::kRadixHex},
        {24, setup::kRadixHex, setup::kRadixHex},
    };
    for (const auto& [length, from, to] : cases) {
        // Every pass starts again from 32 bits in hex, which matches the eight digits of the
        // pattern, because the previous pass left its own length and radix behind.
        Record().FrameSyncLength = 32;
        Record().FsPatternRadix = setup::kRadixHex;
        std::strcpy(Record().FrameSyncPattern, "FE6B2840");
        if (from == setup::kRadixOctal) {
            // Octal does not fit 32 bits, so the length must be 33 before the click can take
            // effect.
            Record().FrameSyncLength = 33;
            ASSERT_EQ(Rules().ClickRadix(setup::kRadixOctal), setup::kRadixOctal);
        }
        prompts.numbers.push_back({Answer::Taken, length});
        ASSERT_TRUE(Rules().EditPatternLength());
        EXPECT_EQ(Record().FrameSyncLength, static_cast<std::uint32_t>(length));
        EXPECT_EQ(Record().FsPatternRadix, to) << length;
    }
}

TEST_F(SimSetupRulesTest, MenuChoicesSetTheirFields) {
    ASSERT_TRUE(Rules().ChooseSubframeMode(1));
    // Values other than those of a setup without subframes, so that switching to mode 0 has
    // something to reset.
    Record().FirstSubFrameNum = 1;
    Record().NumSubframes = 16;
    Record().SubframeDirection = 1;
    ASSERT_TRUE(Rules().ChooseSubframeMode(0));
    EXPECT_EQ(Record().FirstSubFrameNum, 0u);
    EXPECT_EQ(Record().NumSubframes, 1u);
    EXPECT_EQ(Record().SubframeDirection, 0u);

    for (int rate : {0, 1, 2}) {
        ASSERT_TRUE(Rules().ChooseConvolution(rate));
        EXPECT_EQ(Record().Convolution, static_cast<std::uint32_t>(rate));
        // Any convolution rate turns differential encoding on, and choosing 0 turns it off again.
        EXPECT_EQ(Record().DiffEncodingEnable, rate == 0 ? 0 : 1);
        EXPECT_EQ(Rules().View().convolutionBoxesVisible, rate != 0);
    }
    simulator.Take();
    ASSERT_TRUE(Rules().ChooseOutputCode(18));
    EXPECT_EQ(Rules().View().outputCode, "RNRZ9");
    EXPECT_EQ(simulator.Take(), std::vector<std::string>{"SelectPremodFilter"});
    // Index 18 is the last output code, so 19 is refused, as is a subframe mode of 3.
    EXPECT_FALSE(Rules().ChooseOutputCode(19));
    EXPECT_FALSE(Rules().ChooseSubframeMode(3));
}

TEST_F(SimSetupRulesTest, FilterAndDeviationActAtOnceAndMarkOnlyTheEdit) {
    // A corner of 0 means there is no filter to offer at that index, so its menu item is hidden
    // below.
    simulator.corners[15] = 0.0;
    ASSERT_TRUE(Rules().ChoosePremodFilter(3));
    ASSERT_TRUE(Rules().ChangeDeviation(2500));
    EXPECT_EQ(simulator.Take(),
              (std::vector<std::string>{"SetPremodFilterSelection 3", "SetDeviation 2500"}));
    EXPECT_TRUE(Rules().ChangedSinceSave());
    // Both settings have already gone to the simulator by their own calls, so the page needs
    // saving but no load.
    EXPECT_FALSE(Rules().NotLoaded());
    const simulator::SimPanelView view = Rules().View();
    EXPECT_EQ(view.premodFilter, "Pre Mod 2300 kHz");
    EXPECT_EQ(view.deviation, "BaseBand 2.500 Vpp");
    EXPECT_EQ(view.filterItems[1], "900 kHz");
    EXPECT_FALSE(view.filterItemVisible[15]);
    EXPECT_EQ(view.deviationMinimum, 150);
    EXPECT_EQ(view.deviationMaximum, 6000);

    // Equal limits span no range, so the view falls back to 150 and 6000 instead of showing 900
    // for both.
    simulator.deviationMinimum = simulator.deviationMaximum = 900.0;
    EXPECT_EQ(Rules().View().deviationMinimum, 150);
    EXPECT_EQ(Rules().View().deviationMaximum, 6000);
}

// While tracking is on, each Refresh copies the decommutator's words per frame and the format
// panels are disabled.
TEST_F(SimSetupRulesTest, TrackDecomFollowsTheDecommutatorAndLocksTheFormat) {
    cards.Decom().WordsPerFrame = 128;
    ASSERT_TRUE(Rules().ClickTrackDecom(true));
    EXPECT_EQ(Record().WordsPerMinorFrame, 128u);
    EXPECT_FALSE(Rules().View().formatPanelsEnabled);
    cards.Decom().WordsPerFrame = 64;
    Rules().Refresh();
    EXPECT_EQ(Record().WordsPerMinorFrame, 64u);
    ASSERT_TRUE(Rules().ClickTrackDecom(false));
    // With tracking off this 32 must not be copied, and the record keeps the 64 from the last
    // tracked refresh.
    cards.Decom().WordsPerFrame = 32;
    Rules().Refresh();
    EXPECT_EQ(Record().WordsPerMinorFrame, 64u);
    EXPECT_TRUE(Rules().View().formatPanelsEnabled);
}

TEST_F(SimSetupRulesTest, ADroppedParameterPlacesItsWord) {
    // A dropped place counts words from 0, so 9 lands as word 10. The start frame 5 and the
    // intervals 2 and 4 are stored as they are.
    const simulator::DroppedPlace place{9, 2, 5, 4};
    ASSERT_TRUE(Rules().DropOnDynamicRow(1, place));
    EXPECT_EQ(Record().DynamicWords[1].WordNum, 10u);
    EXPECT_EQ(Record().DynamicWords[1].WordInterval, 2u);
    ASSERT_TRUE(Rules().DropOnUniqueRow(6, place));
    const setup::SimUniqueWord& word = Record().UniqueWords[6];
    EXPECT_EQ(word.StartWord, 10u);
    EXPECT_EQ(word.WordInterval, 2u);
    EXPECT_EQ(word.StartFrame, 5u);
    EXPECT_EQ(word.FrameInterval, 4u);
    EXPECT_TRUE(Rules().NotLoaded());
    // Not a PCM place, or not a data row: nothing lands.
    EXPECT_FALSE(Rules().DropOnDynamicRow(0, {-1, 2, -1, 4}));
    EXPECT_FALSE(Rules().DropOnUniqueRow(7, place));
    // The refused drop left the first row at the start word it already had.
    EXPECT_EQ(Record().DynamicWords[0].WordNum, 4u);
}

TEST_F(SimSetupRulesTest, AUserWaveIsEditedAsACopyWithTheFrameCountAsItsLength) {
    int editorRuns = 0;
    simulator::SimPageEnvironment environment = Environment();
    // The editor is handed a wave already sized to the 64 minor frames, and returning true accepts
    // its changes.
    environment.editUserWave = [&](setup::UserDefWaveRecord& wave, std::string& file, int length) {
        ++editorRuns;
        EXPECT_EQ(length, 64);
        EXPECT_EQ(wave.NumWords, 64u);
        std::strcpy(wave.Name, "Chirp");
        file = "/W/CHIRP.ORVNSIMUSERWAVE";
        return true;
    };
    // Put in place before the first call to Rules(), which would otherwise build the object with
    // an environment that has no wave editor.
    rules_ = std::make_unique<simulator::SimSetupRules>(cards, environment);
    // Selected grid rows are one higher than the word index, so row 2 edits word 1. The wave form
    // menu shows only while the wave form column is selected.
    Rules().SelectDynamicCell(2, simulator::kWaveFormColumn);
    EXPECT_TRUE(Rules().WaveFormMenuVisible());
    ASSERT_TRUE(Rules().ChooseWaveForm(simulator::kUserWaveForm));
    EXPECT_EQ(editorRuns, 1);
    EXPECT_EQ(Record().DynamicWords[1].WaveForm, 8u);
    EXPECT_EQ(simulator.files[1], "/W/CHIRP.ORVNSIMUSERWAVE");
    EXPECT_EQ(Rules().View().dynamicRows[1].waveForm, "Chirp");
    // A user wave with an empty name still needs a label in the grid, so a fixed text takes its
    // place.
    std::memset(simulator.Waves()[1].Name, 0, sizeof(simulator.Waves()[1].Name));
    EXPECT_EQ(Rules().View().dynamicRows[1].waveForm, "User - No Name");
    Rules().SelectDynamicCell(2, 1);
    EXPECT_FALSE(Rules().WaveFormMenuVisible());
}

// Cancel in the wave editor leaves the word, its wave and file name and the
// page's flags as they were, whatever the editor had done to its copy.
TEST_F(SimSetupRulesTest, CancelInTheWaveEditorLeavesTheWordAsItWas) {
    simulator::SimPageEnvironment environment = Environment();
    // Changes the name, a value and the file before cancelling, so writing through to the
    // simulator's own wave would be caught.
    environment.editUserWave = [](setup::UserDefWaveRecord& wave, std::string& file, int) {
        std::strcpy(wave.Name, "Chirp");
        wave.Values[0] = 7;
        file = "/W/CHIRP.ORVNSIMUSERWAVE";
        return false;
    };
    rules_ = std::make_unique<simulator::SimSetupRules>(cards, environment);
    Record().DynamicWords[1].WaveForm = 1;  // SINE
    // Differs from the 64 words the editor's copy is given, so the comparison below also catches a
    // length set too early.
    simulator.Waves()[1].NumWords = 5;
    simulator.files[1] = "/W/OLD.ORVNSIMUSERWAVE";
    const setup::UserDefWaveRecord before = simulator.Waves()[1];
    Rules().SelectDynamicCell(2, simulator::kWaveFormColumn);
    EXPECT_FALSE(Rules().ChooseWaveForm(simulator::kUserWaveForm));
    EXPECT_EQ(Record().DynamicWords[1].WaveForm, 1u);
    EXPECT_EQ(std::memcmp(&simulator.Waves()[1], &before, sizeof(before)), 0);
    EXPECT_EQ(simulator.files[1], "/W/OLD.ORVNSIMUSERWAVE");
    EXPECT_EQ(Rules().View().dynamicRows[1].waveForm, "SINE");
    EXPECT_FALSE(Rules().ChangedSinceSave());
    EXPECT_FALSE(Rules().NotLoaded());
}

}  // namespace
}  // namespace screens::test
