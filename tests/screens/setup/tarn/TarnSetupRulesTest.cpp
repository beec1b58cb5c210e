// The Tarn window's rules over the bit-sync library on the stand-in's Tarn:
// the calls each action makes, in their order, and what the window shows.
#include <gtest/gtest.h>

#include "StandInTarn.h"
#include "platform/UiHooks.h"
#include "screens/setup/tarn/TarnSetupRules.h"
#include "support/ScriptedPrompts.h"

namespace screens::tarn::test {
namespace {

using Strings = std::vector<std::string>;

// Runs the rules without a window. The inline runner completes each exchange before the action
// returns, so a test can check calls and labels on the next line with no waiting.
class TarnRulesTest : public StandInTarnTest {
  protected:
    // The rules are built from the card and the runner, so both are declared first: they are
    // constructed before the rules and destroyed after them.
    struct Window {
        Window(const BitsyncDllTable& table, std::int32_t channel,
               screens::test::ScriptedPrompts& prompts)
            : card(table, channel), rules(card, runner, {{}, &prompts, {}}) {}
        TestTarnCard card;
        InlineRunner runner;
        TarnSetupRules rules;
    };

    std::unique_ptr<Window> OpenWindow(std::int32_t channel) {
        auto window = std::make_unique<Window>(table_, channel, prompts_);
        window->rules.Open();
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(window->rules.Opened());
        return window;
    }
    static Strings Calls() { return CallLog::Instance().Calls(); }
    static void Clear() { CallLog::Instance().Clear(); }
    static std::string N(std::int64_t value) { return std::to_string(value); }

    screens::test::ScriptedPrompts prompts_;
};

TEST_F(TarnRulesTest, OpeningReadsTheChannelBackFillsTheMenusAndReadsTheIdentityOnce) {
    // Direct library calls bypass the recording table. Giving channel 1 values of its own shows
    // that opening reads that channel: row 5 becomes "0.50%" and 2,500,000 becomes "2.50M bps".
    ASSERT_EQ(::TarnSetLoopBandWidth(1, 5, 0), 1);
    ASSERT_EQ(::TarnSetBitRateAndBitDM_AndRRC_FilterBeta(1, 2'500'000, 0, 0, 0), 1);
    Clear();
    const auto window = OpenWindow(1);
    const Strings calls = Calls();
    const Strings readBack = {"TarnReadCurrentSetup 1 0",
                              "TarnGetBitRate 1 0",
                              "TarnGetePCM_InputCode 1 0",
                              "TarnGetPCM_OutputCode 1 0",
                              "TarnGetPCM_TapeOutputCode 1 0",
                              "TarnGetPCM_OutClockPhase 1 0",
                              "TarnGetStateBitDecisionMethod 1 0",
                              "TarnGetLoopBandWidth 1 0",
                              "TarnGetBertPattern 1 0",
                              "TarnGetBertUserPattern 1 0",
                              "TarnGetBertUserPatternLength 1 0",
                              "TarnGetBertForceErrors 1 0",
                              "TarnGetRxBertEnable 1 0",
                              "TarnGetInputImpedance 1 0",
                              "TarnGetInputSelection 1 0",
                              "TarnMaxBitRate 0",
                              "TarnRead_rxBertStatus 1 0"};
    // Guards the next line, whose iterator range would run past the end of a shorter log.
    ASSERT_GE(calls.size(), readBack.size());
    // Only the leading calls are held to an exact order; of those that follow, the test fixes just
    // the last one and the single identity read.
    EXPECT_EQ(Strings(calls.begin(), calls.begin() + readBack.size()), readBack);
    EXPECT_EQ(calls.back(), "TarnGetBS2Enabled 0");
    EXPECT_EQ(CallLog::Instance().Calls({"TarnReadIdentityValues"}).size(), 1u);

    const TarnSetupRules& rules = window->rules;
    EXPECT_EQ(rules.Heading(), "TARN: Card 1 Channel 2");
    EXPECT_EQ(rules.MaxBitRate(), 20'000'000u);
    EXPECT_EQ(rules.Menus().inputSources,
              (Strings{"SINGLE_ENDED_ONE_INPUT", "SINGLE_ENDED_TWO_INPUT",
                       "DIFFERENTIAL_PAIR_INPUT", "BSYNC_LOOPBACK_TEST"}));
    EXPECT_EQ(rules.Menus().inputCodes.size(), 54u);
    // Input and output codes are offered from the same list of names, so a row number means the
    // same code in both menus.
    EXPECT_EQ(rules.Menus().inputCodes, rules.Menus().outputCodes);
    EXPECT_EQ(rules.Menus().bertPatterns.size(), 18u);
    EXPECT_EQ(rules.Labels().loopBandwidth, "0.50%");
    EXPECT_EQ(rules.Labels().bitRate, "2.50M bps");
    EXPECT_EQ(rules.Labels().inputCode, "NRZ-L");
    ASSERT_TRUE(rules.HasStatus());
    EXPECT_EQ(rules.Status().fpgaVersion, "2024.0115");
    EXPECT_EQ(rules.Status().dspVersion, "0001.0203");

    Clear();
    streamcards::SetupStatusSnapshot status;
    // A later tick repeats the status read but not the identity read, so the versions shown must
    // survive from the opening.
    window->rules.Tick(status);
    EXPECT_TRUE(CallLog::Instance().Calls({"TarnReadIdentityValues"}).empty());
    EXPECT_EQ(CallLog::Instance().Calls({"TarnRead_rxBertStatus"}),
              Strings{"TarnRead_rxBertStatus 1 0"});
    EXPECT_EQ(window->rules.Status().fpgaVersion, "2024.0115");  // kept from the first tick
}

// Both windows are open before the copy, so the second one holds labels that the copy makes stale.
TEST_F(TarnRulesTest, CopyToBs2SendsTheSetupToTheSecondChannelInOrderAndItsWindowRereads) {
    const auto first = OpenWindow(0);
    const auto second = OpenWindow(1);
    // The answer must be queued first: an empty script cancels the prompt, and no bit rate would
    // be sent.
    prompts_.numbers.push_back({panels::SetupPrompts::Answer::Taken, 1'500'000});
    first->rules.MenuBitRate();
    // Rows 3 and 4 and the rate of 1,500,000 are written out as literals in the expected calls, so
    // a copy that sent stale values would not match.
    first->rules.MenuSetting(TarnSetting::LoopBandwidth, 3);
    first->rules.MenuSetting(TarnSetting::OutputCode, 4);
    Clear();
    first->rules.CopyToBs2();
    const TarnSetupCopy& c = first->rules.Copy();
    // The order is part of the check. The target's BERT enable is read right after its input
    // selection and written back last, so that value is channel 1's own and not the first
    // channel's. The remaining values come from the copy record. The direct call in the last line
    // is not logged.
    const Strings expected = {"TarnSetBitRateAndBitDM_AndRRC_FilterBeta 1 1500000 0 0 0",
                              "TarnSetInputSelection 1 " + N(c.inputSelection) + " 0",
                              "TarnGetRxBertEnable 1 0",
                              "TarnSetPCM_InputCode 1 " + N(c.inputCode) + " 0",
                              "TarnSetPCM_OututCode 1 4 0",
                              "TarnSetOutClockPhase 1 " + N(c.clockPhase) + " 0",
                              "TarnSetLoopBandWidth 1 3 0",
                              "TarnSetTape_OututCode 1 " + N(c.tapeOutputCode) + " 0",
                              "TarnSetInputImpedance 1 " + N(c.impedance) + " 0",
                              "TarnSetBertPattern 1 " + N(c.bertPattern) + " 0",
                              "TarnSetBertUserPattern 1 " + N(c.userPattern) + " 0",
                              "TarnSetBertUserPatternLength 1 " + N(c.userPatternLength) + " 0",
                              "TarnSetBertForceErrors 1 " + N(c.forceErrors) + " 0",
                              "TarnSetRxBertEnable 1 " + N(::TarnGetRxBertEnable(1, 0)) + " 0"};
    EXPECT_EQ(Calls(), expected);

    // The second channel's window reads its setup again at its next tick.
    EXPECT_EQ(second->rules.Labels().loopBandwidth, "0.01%");
    Clear();
    // The tick picks up the reread that the copy asked for: loop bandwidth goes from "0.01%" to
    // row 3, "0.10%", and output code row 4 reads "Inv.NRZ-M".
    second->rules.Tick({});
    EXPECT_EQ(CallLog::Instance().Calls({"TarnReadCurrentSetup"}),
              Strings{"TarnReadCurrentSetup 1 0"});
    EXPECT_EQ(second->rules.Labels().loopBandwidth, "0.10%");
    EXPECT_EQ(second->rules.Labels().bitRate, "1.50M bps");
    EXPECT_EQ(second->rules.Labels().outputCode, "Inv.NRZ-M");
    Clear();
    // Without this step the 100 ms limit alone could keep the tick from reading, and the empty
    // list would prove nothing.
    clock_.Advance(1.0);
    second->rules.Tick({});
    EXPECT_TRUE(CallLog::Instance().Calls({"TarnReadCurrentSetup"}).empty());  // once only
}

TEST_F(TarnRulesTest, CopyToBs2IsOnlyOnTheFirstChannelOfATwoChannelCard) {
    struct Case {
        std::int32_t channel, channels;
        bool shown;
    };
    // The cases vary one condition at a time: the first channel of two, the second of two, and the
    // only channel of one. Firmware visibility follows the channel alone, so the last case shows
    // firmware but no copy.
    for (const Case c : {Case{0, 2, true}, Case{1, 2, false}, Case{0, 1, false}}) {
        TestTarnCard card(table_, c.channel);
        card.channels = c.channels;
        InlineRunner runner;
        TarnSetupRules rules(card, runner, {{}, &prompts_, {}});
        rules.Open();
        EXPECT_EQ(rules.CopyToBs2Visible(), c.shown) << c.channel << " of " << c.channels;
        EXPECT_EQ(rules.FirmwareVisible(), c.channel == 0);
        Clear();
        // The action itself has to refuse where the button is hidden, so it is called in every
        // case and must leave the log empty in the last two.
        rules.CopyToBs2();
        EXPECT_EQ(Calls().empty(), !c.shown);
    }
}

TEST_F(TarnRulesTest, DecomSimToBsyncNeedsADecommutatorRevisionFrom8To9999) {
    // The revisions sit on both sides of each limit: 7 and 8 at the lower end, 9,999 and 10,000 at
    // the upper.
    for (const auto& [revision, shown] :
         {std::pair{7, false}, {8, true}, {9'999, true}, {10'000, false}}) {
        TestTarnCard card(table_, 0);
        card.revision = revision;
        InlineRunner runner;
        TarnSetupRules rules(card, runner, {{}, &prompts_, {}});
        rules.Open();
        EXPECT_EQ(rules.DecomSimVisible(), shown) << revision;
    }
    // This window uses the card's default revision of 8, the lowest one that offers the box.
    const auto window = OpenWindow(0);
    Clear();
    window->rules.DecomSimToBsync(true);
    EXPECT_EQ(Calls(), Strings{"TARNWriteFPGA_GPIO_ORVA_SimRoutedToSE1andSE2 0 1 0"});
    EXPECT_TRUE(window->rules.Labels().decomSimToBsync);
}

TEST_F(TarnRulesTest, TheDifferentialInputSetsItsImpedanceAndOnlyTheDpItems) {
    const auto window = OpenWindow(0);
    TarnSetupRules& rules = window->rules;
    ASSERT_EQ(rules.Labels().inputSource, "SINGLE_ENDED_ONE_INPUT");
    // Rows 0 to 3 are the single-ended impedances and rows 4 and 5 the differential ones; just one
    // group is enabled at a time.
    EXPECT_EQ(rules.ImpedanceEnabled(),
              (std::array<bool, 6>{true, true, true, true, false, false}));
    Clear();
    // Crossing from single-ended to differential makes the present impedance unusable, so the
    // source is sent first and then row 4, the first differential row.
    rules.MenuInputSource(2);
    EXPECT_EQ(Calls(), (Strings{"TarnSetInputSelection 0 2 0", "TarnSetInputImpedance 0 4 0"}));
    EXPECT_EQ(rules.Labels().inputSource, "DIFFERENTIAL_PAIR_INPUT");
    EXPECT_EQ(rules.Labels().impedance, "DP_120_OHMS");
    EXPECT_EQ(rules.ImpedanceEnabled(),
              (std::array<bool, 6>{false, false, false, false, true, true}));
    Clear();
    // Crossing back sends row 0, the first single-ended row, and does not bring back an earlier
    // choice.
    rules.MenuInputSource(1);
    EXPECT_EQ(Calls(), (Strings{"TarnSetInputSelection 0 1 0", "TarnSetInputImpedance 0 0 0"}));
    EXPECT_EQ(rules.Labels().impedance, "SE_50_OHMS");
    Clear();
    rules.MenuInputSource(0);  // single-ended to single-ended keeps the impedance
    EXPECT_EQ(Calls(), Strings{"TarnSetInputSelection 0 0 0"});
}

TEST_F(TarnRulesTest, MenusPromptsAndBoxesSendTheirSettingAndShowIt) {
    const auto window = OpenWindow(0);
    TarnSetupRules& rules = window->rules;
    struct Case {
        TarnSetting setting;
        int row;
        const char* call;
    };
    // The row chosen is sent unchanged as the middle number. Row 6 of the input codes gives "0 6
    // 0": channel 0, then the row, then a trailing 0.
    const Case settings[] = {{TarnSetting::InputCode, 6, "TarnSetPCM_InputCode 0 6 0"},
                             {TarnSetting::OutputCode, 3, "TarnSetPCM_OututCode 0 3 0"},
                             {TarnSetting::ClockPhase, 2, "TarnSetOutClockPhase 0 2 0"},
                             {TarnSetting::LoopBandwidth, 7, "TarnSetLoopBandWidth 0 7 0"},
                             {TarnSetting::TapeOutputCode, 9, "TarnSetTape_OututCode 0 9 0"},
                             {TarnSetting::Impedance, 1, "TarnSetInputImpedance 0 1 0"},
                             {TarnSetting::PatternSource, 4, "TarnSetBertPattern 0 4 0"}};
    for (const Case& c : settings) {
        Clear();
        rules.MenuSetting(c.setting, c.row);
        EXPECT_EQ(Calls(), Strings{c.call});
    }
    // Taken after all seven settings, so it also shows that no later setting disturbed the label
    // of an earlier one.
    const TarnLabels labels = rules.Labels();
    EXPECT_EQ(labels.inputCode, "R11NRZ-L");
    EXPECT_EQ(labels.outputCode, "Inv.NRZ-L");
    EXPECT_EQ(labels.clockPhase, "180°");
    EXPECT_EQ(labels.loopBandwidth, "2.00%");
    EXPECT_EQ(labels.tapeOutputCode, "Inv.R11NRZ-L");
    EXPECT_EQ(labels.impedance, "SE_75_OHMS");
    EXPECT_EQ(labels.patternSource, "2^4-1, PN 15-bit");
    Clear();
    // The last rows are 7 for loop bandwidth and 5 for impedance, so these are the first rows past
    // the end and must be dropped before a call is made.
    rules.MenuSetting(TarnSetting::LoopBandwidth, 8);  // no such row
    rules.MenuSetting(TarnSetting::Impedance, 6);
    EXPECT_TRUE(Calls().empty());

    // Answers are used up in order: the first bit rate is taken, the second prompt is cancelled,
    // and 12 goes to the pattern length.
    prompts_.numbers = {{panels::SetupPrompts::Answer::Taken, 1'500'000},
                        {panels::SetupPrompts::Answer::Cancelled, 0},
                        {panels::SetupPrompts::Answer::Taken, 12}};
    Clear();
    rules.MenuBitRate();
    rules.MenuBitRate();
    rules.MenuUserPatternLength();
    // The cancelled prompt still counts as asked, yet it leaves no call below. The upper bound of
    // 20000000 equals the maximum bit rate the library reports.
    EXPECT_EQ(prompts_.asked,
              (Strings{"Enter the Bit Rate [100-20000000]", "Enter the Bit Rate [100-20000000]",
                       "Enter the User Pattern Length [1-32]"}));
    EXPECT_EQ(Calls(), (Strings{"TarnSetBitRateAndBitDM_AndRRC_FilterBeta 0 1500000 0 0 0",
                                "TarnSetBertUserPatternLength 0 12 0"}));
    EXPECT_EQ(rules.Labels().bitRate, "1.50M bps");
    EXPECT_EQ(rules.Labels().userPatternLength, "12");

    Clear();
    rules.ForceErrors(true);
    rules.EnableBert(true);
    EXPECT_EQ(Calls(), (Strings{"TarnSetBertForceErrors 0 1 0", "TarnSetRxBertEnable 0 1 0"}));
    EXPECT_TRUE(rules.Labels().forceErrors);
    EXPECT_TRUE(rules.Labels().enableBert);
}

TEST_F(TarnRulesTest, AUserPatternThatIsNotHexIsAskedAgain) {
    const auto window = OpenWindow(0);
    // The list of boxes is shared by the whole process, so it is emptied for the count below to
    // cover this test alone.
    platform::ClearUnattendedBoxes();
    // "12G4" holds a letter that is not hex, and "123456789" has nine digits where 32 bits hold
    // eight. "1F2e" is accepted in mixed case: 4096 + 3840 + 32 + 14 = 7982. The last entry
    // cancels the second menu call.
    prompts_.texts = {{true, "12G4"}, {true, "123456789"}, {true, "1F2e"}, {false, ""}};
    Clear();
    window->rules.MenuUserPattern();
    EXPECT_EQ(Calls(), Strings{"TarnSetBertUserPattern 0 7982 0"});
    EXPECT_EQ(window->rules.Labels().userPattern, "1F2E");
    // One box for each refused text; the accepted one raises none.
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "INPUT IS NOT A VALID HEX VALUE");
    EXPECT_EQ(boxes[0].caption, "INVALID INPUT");
    // The prompt offers the current pattern, here 0, which the script records in brackets.
    EXPECT_EQ(prompts_.asked.front(), "User Pattern: Enter the User Pattern in Hex (0)");
    Clear();
    window->rules.MenuUserPattern();  // cancelled
    EXPECT_TRUE(Calls().empty());
}

TEST_F(TarnRulesTest, TheLoopbackSelectsTheTestInputAndGoesBackToTheReadBackOne) {
    // Input 1 is chosen before opening so that the way back can be told from a plain reset to
    // input 0.
    ASSERT_EQ(::TarnSetInputSelection(0, 1, 0), 1);
    const auto window = OpenWindow(0);
    TarnSetupRules& rules = window->rules;
    EXPECT_FALSE(rules.LoopbackVisible());
    Clear();
    rules.Loopback(true);
    // Row 3 is the test input. The BERT enable is read again after the selection because the
    // library may have changed it, and the label would otherwise be out of date.
    EXPECT_EQ(Calls(), (Strings{"TarnSetInputSelection 0 3 0", "TarnGetRxBertEnable 0 0"}));
    EXPECT_EQ(rules.Labels().inputSource, "BSYNC_LOOPBACK_TEST");
    EXPECT_TRUE(rules.Labels().enableBert);  // the library turns it on for the loopback
    Clear();
    rules.Loopback(false);
    // Leaving the loopback sends the selection alone, without another read of the BERT enable.
    EXPECT_EQ(Calls(), Strings{"TarnSetInputSelection 0 1 0"});
    EXPECT_EQ(rules.Labels().inputSource, "SINGLE_ENDED_TWO_INPUT");
}

// Each window has its own 100 ms: a second window's tick was swallowed by
// the first one's when all windows shared one.
TEST_F(TarnRulesTest, EachWindowTicksAtMostOncePer100Ms) {
    const auto first = OpenWindow(0);
    const auto second = OpenWindow(1);
    const auto statusReads = [] { return CallLog::Instance().Calls({"TarnRead_rxBertStatus"}); };
    const std::int64_t start = clock_.Counter();
    Clear();
    // Both ticks come at the same counter value, so a time limit shared between windows would drop
    // the second.
    first->rules.Tick({});
    second->rules.Tick({});
    EXPECT_EQ(statusReads(), (Strings{"TarnRead_rxBertStatus 0 0", "TarnRead_rxBertStatus 1 0"}));
    Clear();
    // A counter 50,000 past the start is still inside the 100 ms, so neither window reads; 250,000
    // past it is beyond the limit and both read again.
    clock_.SetCounter(start + 50'000);
    first->rules.Tick({});
    second->rules.Tick({});
    EXPECT_TRUE(statusReads().empty());
    clock_.SetCounter(start + 250'000);
    first->rules.Tick({});
    second->rules.Tick({});
    EXPECT_EQ(statusReads(), (Strings{"TarnRead_rxBertStatus 0 0", "TarnRead_rxBertStatus 1 0"}));
}

TEST_F(TarnRulesTest, NoTickWhileTheProgramCloses) {
    TestTarnCard card(table_, 0);
    InlineRunner runner;
    bool closing = false;
    // The flag is captured by reference, so the rules see it change after opening; it stays false
    // through Open so that only the tick is affected.
    TarnSetupRules rules(card, runner, {[&closing] { return closing; }, &prompts_, {}});
    rules.Open();
    closing = true;
    Clear();
    rules.Tick({});
    EXPECT_TRUE(Calls().empty());
}

// Without the library every entry is empty: the window said nothing and
// called through them.
TEST_F(TarnRulesTest, WithoutTheLibraryTheWindowSaysSoAndCallsNothing) {
    // The card keeps a reference to this table, so it is declared before the card and outlives it.
    const BitsyncDllTable empty;
    TestTarnCard card(empty, 0);
    card.loaded = false;
    InlineRunner runner;
    int changes = 0;
    TarnSetupRules rules(card, runner, {{}, &prompts_, [&changes] { ++changes; }});
    rules.Open();
    EXPECT_TRUE(rules.LibraryMissing());
    EXPECT_FALSE(rules.Opened());
    // At least one change must be reported even though nothing opened, since that is how a window
    // learns to show the missing-library text.
    EXPECT_GT(changes, 0);
    // A tick, a setting and a copy each reach the library by a different path, and none of them
    // may go through the empty table.
    rules.Tick({});
    rules.ForceErrors(true);
    rules.CopyToBs2();
    EXPECT_TRUE(Calls().empty());
}

// A library that lacks entries: each call checks its entry and answers its
// failure value, where it jumped to address 0.
TEST_F(TarnRulesTest, ALibraryWithoutSomeEntriesAnswersTheirFailureValues) {
    // A copy of the recording table, so the entries that are left still work and log while the six
    // cleared ones are null.
    BitsyncDllTable partial = table_;
    partial.TarnGetBitRate = nullptr;
    partial.TarnEnumInputSources = nullptr;
    partial.TarnBorGetSoftBitValues = nullptr;
    partial.TarnRead_rxBertStatus = nullptr;
    partial.TarnSetInputSelection = nullptr;
    partial.TarnMaxBitRate = nullptr;
    TestTarnCard card(partial, 0);
    InlineRunner runner;
    TarnSetupRules rules(card, runner, {{}, &prompts_, {}});
    rules.Open();
    // A missing entry does not stop the opening; the values it would have supplied take their
    // failure values instead.
    ASSERT_TRUE(rules.Opened());
    EXPECT_EQ(rules.Copy().bitRate, 0);
    // The four rows remain, with empty names, so the menu keeps its length.
    EXPECT_EQ(rules.Menus().inputSources, (Strings{"", "", "", ""}));
    EXPECT_EQ(rules.MaxBitRate(), 0u);
    // The status read is among the cleared entries, yet the tick still has to complete and leave a
    // status.
    rules.Tick({});
    EXPECT_TRUE(rules.HasStatus());
    rules.MenuInputSource(2);  // nameless rows are not offered
    // The input selection cannot be sent, so the loopback must not be shown as on.
    rules.Loopback(true);
    EXPECT_FALSE(rules.Labels().loopback);
}

}  // namespace
}  // namespace screens::tarn::test
