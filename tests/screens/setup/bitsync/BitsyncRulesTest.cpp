/*
 * Checks the bit-sync page's rules without a window or a second thread: a test sets the card's
 * record or options, calls a rule, then compares the record, the returned view and the calls the
 * recording cards logged. Prompts, sleeps, the quick react flag and the edited mark go through an
 * environment the fixture supplies, so the answers are scripted and the waits take no time. The
 * rules object is made on first use and kept, so state such as "not loaded" carries over between
 * steps of one test. The last test calls the link-analysis computation directly on an options
 * block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Speaker.h"
#include "screens/setup/bitsync/BitsyncSetupRules.h"
#include "screens/setup/panels/PanelColours.h"
#include "support/Beeps.h"
#include "support/RecordingDevices.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {
namespace {

using bitsync::BitsyncSetupRules;
using bitsync::PatternSource;

// Owns the fake card, the scripted prompts and the logs that the environment's callbacks write to.
// The callbacks capture the fixture and the rules hold a pointer to its flag, so rules_ is
// declared last and is destroyed first.
class BitsyncRulesTest : public ::testing::Test {
  protected:
    // Beeps are recorded rather than waited for, and the record is emptied so that ErrorBeeped()
    // reports this test's beeps alone. TearDown turns waiting back on because the setting is
    // global.
    void SetUp() override {
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
    }
    void TearDown() override { platform::SetBeepWaiting(true); }

    // Builds the rules at the first call. underServer is copied into the environment then, so it
    // has to be set earlier, while quickReact is passed by address and can be changed at any time.
    BitsyncSetupRules& Rules() {
        if (!rules_) {
            bitsync::BitsyncPageEnvironment environment;
            environment.quickReactOption = &quickReact;
            environment.setQuickReact = [this](bool on) {
                quickReact = on;
                quickReactSets.push_back(on);
            };
            environment.underServer = underServer;
            environment.prompts = &prompts;
            environment.markSetupEdited = [this] { ++edited; };
            // Stands in for the load's waits: it logs the time asked for instead of sleeping, and
            // probes the poll rules at that moment. It uses rules_ directly, which is set by the
            // time a rule can sleep.
            environment.sleepMs = [this](int ms) {
                sleeps.push_back(ms);
                loadingAtSleep.push_back(rules_->Loading());
                // Tries to start a poll read in the middle of the load. One that did start is
                // ended at once, so that the probe leaves no read under way for the load to wait
                // on.
                const bool began = rules_->BeginPollRead();
                if (began) rules_->EndPollRead();
                readRefusedAtSleep.push_back(!began);
                // Ends the read that the test itself began, which lets the waiting load go on. The
                // count is at least 1 here, so the default of 0 never matches.
                if (static_cast<int>(sleeps.size()) == readEndsAtSleep) rules_->EndPollRead();
            };
            rules_ = std::make_unique<BitsyncSetupRules>(cards, std::move(environment));
        }
        return *rules_;
    }
    // The record the rules edit in place, so a test can prepare it and read the outcome without
    // going through a view.
    setup::BitsyncSetupRecord& Record() { return cards.bitsync.setup; }

    RecordingDeviceCards cards;
    ScriptedPrompts prompts;
    bool quickReact = false;
    std::vector<bool> quickReactSets;  // the options' flag set (and saved)
    bool underServer = false;
    int edited = 0;
    int readEndsAtSleep = 0;  // the poll's read under way ends at this sleep
    std::vector<int> sleeps;
    std::vector<bool> loadingAtSleep;
    std::vector<bool> readRefusedAtSleep;
    std::unique_ptr<BitsyncSetupRules> rules_;
};

// The fast models 0 and 4 allow 25,000,000 bit/s, the others 10,000,000, half
// that for bi-phase codes; a new input code lowers a rate above its limit.
TEST_F(BitsyncRulesTest, AnInputCodeLowersTheBitRateToTheModelsLimit) {
    struct Case {
        std::uint32_t model;
        int code;
        std::uint32_t rate;
        std::uint32_t after;
    };
    const Case cases[] = {
        {4, 3, 20'000'000, 12'500'000}, {0, 11, 20'000'000, 12'500'000},
        {4, 0, 20'000'000, 20'000'000}, {5, 0, 20'000'000, 10'000'000},
        {3, 3, 20'000'000, 5'000'000},  {3, 0, 20'000'000, 10'000'000},
        {1, 4, 4'000'000, 4'000'000},
    };
    // Model 4 with code 3 gives 25,000,000 / 2 = 12,500,000, and model 3 with the same code
    // 10,000,000 / 2 = 5,000,000. A rate under the limit stays: 20,000,000 for model 4 with code
    // 0, and 4,000,000 for model 1 with code 4.
    for (const Case& c : cases) {
        Record().Model = c.model;
        // One rules object serves the whole table, so code and rate are put back before each
        // choice.
        Record().InputCode = 0;
        Record().BitRate = c.rate;
        Rules().ChooseInputCode(c.code);
        EXPECT_EQ(Record().InputCode, static_cast<std::uint32_t>(c.code));
        EXPECT_EQ(Record().BitRate, c.after) << "model " << c.model << " code " << c.code;
    }
    EXPECT_TRUE(Rules().ChangedSinceSave());
    EXPECT_TRUE(Rules().NotLoaded());
}

TEST_F(BitsyncRulesTest, TheBitRatePromptAsksUpToTheLimit) {
    using Answer = panels::SetupPrompts::Answer;
    Record().Model = 4;
    Record().InputCode = 3;
    // The answers are used up in order, one for each EditBitRate call. Cancelled returns false and
    // marks nothing; Taken stores 30,000,000 cut to the limit without a beep; Refused beeps and
    // keeps the rate, yet still returns true.
    prompts.numbers = {{Answer::Cancelled, 0}, {Answer::Taken, 30'000'000}, {Answer::Refused, 0}};
    EXPECT_FALSE(Rules().EditBitRate());
    EXPECT_FALSE(Rules().NotLoaded());
    EXPECT_TRUE(Rules().EditBitRate());
    EXPECT_EQ(Record().BitRate, 12'500'000u);
    EXPECT_FALSE(ErrorBeeped());
    EXPECT_TRUE(Rules().EditBitRate());
    EXPECT_TRUE(ErrorBeeped());
    EXPECT_EQ(Record().BitRate, 12'500'000u);
    // The upper bound in the prompt is already the halved limit for model 4 with code 3, not the
    // model's full 25,000,000.
    EXPECT_EQ(prompts.asked.front(), "Enter the Bit Rate [10-12500000]");
}

// A load never meets a poll read: the loading flag goes up before the wait
// for a read in progress, a read that would begin meanwhile is refused, and
// the wait lasts as long as the read (2.5 s here, past the second the page
// once gave up after and loaded during the read).
TEST_F(BitsyncRulesTest, LoadBitsyncWaitsForTheWholeReadWithTheLoadingFlagUp) {
    // Left open on purpose: the sleep callback ends it at the 250th wait, which makes 250 waits of
    // 10 ms.
    ASSERT_TRUE(Rules().BeginPollRead());  // a read under way
    readEndsAtSleep = 250;
    // No runner is given, so the load has run to its end when Accept returns and the logs can be
    // checked straight away.
    Rules().Accept();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 10), 250);
    EXPECT_EQ(sleeps.back(), 5);  // the settle after the load
    for (bool loading : loadingAtSleep) EXPECT_TRUE(loading);
    // This includes the last sleep, after the read has ended, where only the loading flag can
    // still refuse a new one. Lowering the flag before the settle would fail here.
    for (bool refused : readRefusedAtSleep) EXPECT_TRUE(refused);
    EXPECT_FALSE(Rules().Loading());
    // rfind with position 0 tests for a prefix, so the rate and flags in the call do not matter.
    EXPECT_EQ(cards.Take().front().rfind("LoadBitsync", 0), 0u);
    EXPECT_TRUE(Rules().BeginPollRead());  // the load is over: reads go on
    Rules().EndPollRead();
}

TEST_F(BitsyncRulesTest, ViewExtendedFunctionsTurnsBerTestingOffAndLoads) {
    Record().Model = 4;
    cards.bitsync.options.HasLinkAnalysis = 1;
    // BER testing and the forced error are switched on first, so that the click has something to
    // turn off.
    Rules().ChoosePatternSource(PatternSource::Internal);
    Rules().ToggleForcedError();
    for (bool checked : {true, false}) {
        // The result is the state the check box should take: the one asked for here, false where
        // the extended view is not available.
        EXPECT_EQ(Rules().ViewExtendedClick(checked), checked);
        EXPECT_EQ(Record().BerTestingEnabled, 0);
        EXPECT_EQ(Record().KnownErrorMode, 0);
    }
    const std::vector<std::string> calls = cards.Take();
    // Opening and closing the view each load the card, with BER testing and forced errors off both
    // times. The stream summary is updated once over the whole sequence.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "LoadBitsync rate 1024000 ber 0 forced 0"), 2);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "UpdateStreamSummary"), 1);
    // Models 2 and 3 and a card without link analysis have no extended view.
    for (std::uint32_t model : {2u, 3u}) {
        Record().Model = model;
        EXPECT_FALSE(Rules().ViewExtendedClick(true));
    }
    // The model is put back to one that has the view, so the missing link analysis alone causes
    // the refusal.
    Record().Model = 4;
    cards.bitsync.options.HasLinkAnalysis = 0;
    EXPECT_FALSE(Rules().ViewExtendedClick(true));
}

TEST_F(BitsyncRulesTest, LoadOnADualTarnCardSendsNothingButUpdatesTheSummary) {
    cards.devices.tarnCard = true;
    // An edit first raises "not loaded", so the check below shows that Accept clears it even
    // though no LoadBitsync call is made. The change still counts as unsaved, because loading is
    // not saving.
    Rules().ToggleUseFilter();
    Rules().Accept();
    EXPECT_EQ(cards.Take(), std::vector<std::string>{"UpdateStreamSummary"});
    EXPECT_FALSE(Rules().NotLoaded());
    EXPECT_TRUE(Rules().ChangedSinceSave());
}

// Frame bits, tolerance, length and the pattern, in the driver's order.
TEST_F(BitsyncRulesTest, FspModeSendsTheDecommutatorsPattern) {
    // Four words of 16 bits make the 64 frame bits in the expected call, followed by tolerance 2
    // and length 32. The eight digits fill the low 32-bit half of the pattern and leave the high
    // half 00000000; the two X digits are sent as 0, so FE6BXX40 becomes FE6B0040.
    setup::DecomSetupRecord& decom = cards.Decom();
    decom.WdArrayLength = 4;
    for (int w = 0; w < 4; ++w) decom.Words[w].WordLen = 16;
    decom.FspLength = 32;
    decom.FrameSyncTolerance = 2;
    decom.FspRadix = 2;
    std::strcpy(decom.Fsp, "0xFE6BXX40");
    Rules().SwitchFspMode(true);
    std::strcpy(decom.Fsp, "FE6G");  // does not convert: nothing is sent
    Rules().SwitchFspMode(true);
    Rules().SwitchFspMode(false);
    // Three switches give two calls: G is no hex digit, so the second leaves no trace, neither a
    // partial pattern nor a disable.
    EXPECT_EQ(cards.Take(),
              (std::vector<std::string>{"EnableFsp 64 2 32 00000000 FE6B0040", "DisableFsp"}));
}

TEST_F(BitsyncRulesTest, TheViewFollowsTheRecord) {
    Record().InputSource = 3;
    Record().InputCode = 40;  // changed elsewhere: shown as its number
    Record().BitDecisionDetector = 0;
    // This is the one edit made through the rules. It raises "not loaded" and the single edited
    // mark; the direct writes to the record above do neither.
    Rules().ChoosePatternSource(PatternSource::External);
    bitsync::BitsyncSetupView view = Rules().Refresh();
    EXPECT_EQ(view.inputSource, "SE_INPUT 4 (J1-39)");
    // A code without a menu item still shows its number as text, and -1 tells the form that there
    // is no item to check.
    EXPECT_EQ(view.inputCode, "40");
    EXPECT_EQ(view.inputCodeItem, -1);
    EXPECT_EQ(view.filterMethod, "USE RRC FILTER");
    EXPECT_TRUE(view.useFilterChecked);
    EXPECT_EQ(view.patternSourceText, "External");
    EXPECT_TRUE(view.berVisible);
    // An external pattern shows the BER part but offers no forced error.
    EXPECT_FALSE(view.forcedErrorVisible);
    EXPECT_TRUE(view.settingsNotLoadedVisible);
    EXPECT_EQ(edited, 1);
}

// "Quick React Mode" sets the options' flag (the program saves it) and the
// record; another page's change shows at the next refresh. Under the server
// the item is disabled and changes nothing.
TEST_F(BitsyncRulesTest, QuickReactIsTheOptionsChoiceExceptUnderTheServer) {
    for (const bool server : {false, true}) {
        SCOPED_TRACE(server ? "under the server" : "stand-alone");
        // Whether the page is under the server is fixed when the rules are made, so each round
        // needs new ones. The card's record outlives them.
        rules_.reset();
        underServer = server;
        quickReact = false;
        quickReactSets.clear();
        Rules().ToggleQuickReact();
        EXPECT_EQ(quickReactSets, server ? std::vector<bool>{} : std::vector<bool>{true});
        // The record still holds 1 from the stand-alone round, so the 0 expected under the server
        // means it was brought back to the flag, not merely left alone.
        EXPECT_EQ(Record().QuickReactMode, server ? 0 : 1);
        bitsync::BitsyncSetupView view = Rules().Refresh();
        EXPECT_EQ(view.settingsNotLoadedVisible, !server);
        EXPECT_EQ(view.quickReactChecked, !server);
        EXPECT_EQ(view.quickReactEnabled, !server);
    }
    quickReact = false;  // changed on another stream's page
    EXPECT_FALSE(Rules().Refresh().quickReactChecked);
    EXPECT_EQ(Record().QuickReactMode, 0);
}

TEST_F(BitsyncRulesTest, StatusShowsConfidenceAndDensityUnlessTheSynchronizerIsMissing) {
    cards.bitsync.options.HasConfidenceSums = 1;
    streamcards::SetupStatusSnapshot status;
    status.bitsyncState = 2;
    // Four percentages share one word, from the top byte down: ones density 50, medium 70, strong
    // 80, confidence 90. The zeros are not sent; they are 100 less the ones.
    status.bitsyncPercentages = 50u << 24 | 70u << 16 | 80u << 8 | 90u;
    bitsync::BitsyncStatusView view = Rules().DisplayStatus(status);
    EXPECT_EQ(view.statusText, "LOCK");
    EXPECT_EQ(view.statusColour, panels::kGreen);
    EXPECT_TRUE(view.confidenceVisible);
    EXPECT_EQ(view.confidence.percent, 90);
    EXPECT_EQ(view.confidence.hint, "Confidence 90%");
    EXPECT_EQ(view.strong.percent, 80);
    EXPECT_EQ(view.medium.percent, 70);
    EXPECT_EQ(view.confidenceValue, "90 % ");
    EXPECT_EQ(view.zeros.hint, "Zeros 50%");
    EXPECT_EQ(view.densityColour, panels::kGreen);
    struct Density {
        std::uint32_t ones;
        std::uint32_t colour;
    };
    // The edges of the colour bands: no ones or nothing but ones is red, 10 and 90 are still
    // yellow, and 11 is already green.
    for (const Density d :
         {Density{0, panels::kRed}, Density{100, panels::kRed}, Density{10, panels::kYellow},
          Density{90, panels::kYellow}, Density{11, panels::kGreen}}) {
        status.bitsyncPercentages = d.ones << 24;
        EXPECT_EQ(Rules().DisplayStatus(status).densityColour, d.colour) << d.ones;
    }
    // The card still has confidence sums here, so it is the missing synchronizer that hides them.
    status.bitsyncState = bitsync::kStatusDoesNotExist;
    view = Rules().DisplayStatus(status);
    EXPECT_FALSE(view.confidenceVisible);
    EXPECT_EQ(view.statusText, "DOES NOT EXIST");
}

TEST_F(BitsyncRulesTest, TheFspCountIsReadEveryTenthStatus) {
    cards.bitsync.fspEnabled = true;
    cards.bitsync.fspCount = 17;
    streamcards::SetupStatusSnapshot status;
    status.bitsyncState = 2;
    int shown = 0;
    for (int tick = 0; tick < 25; ++tick) {
        const bitsync::BitsyncStatusView view = Rules().DisplayStatus(status);
        if (!view.fspCountChanged) continue;
        ++shown;
        EXPECT_EQ(view.fspCount, "17");
    }
    // 25 statuses give two reads, so the count starts with a full wait: reading at the first
    // status as well would give three, at the 1st, 11th and 21st.
    EXPECT_EQ(shown, 2);
    // The statuses in between make no card call, which is the point of reading only now and then.
    EXPECT_EQ(cards.Take().size(), 2u);
}

// Each percentage the page holds (confidence, strong, medium, ones density)
// is held to 100: a byte above it shows a full bar and 100 %, the zeros bar
// none.
TEST_F(BitsyncRulesTest, PercentagesAreHeldTo100) {
    cards.bitsync.options.HasConfidenceSums = 1;
    struct Case {
        std::uint32_t sent;
        int shown;
    };
    streamcards::SetupStatusSnapshot status;
    status.bitsyncState = 2;
    for (const Case c : {Case{0, 0}, Case{99, 99}, Case{100, 100}, Case{101, 100}, Case{255, 100}}) {
        SCOPED_TRACE(c.sent);
        // The same byte goes into all four fields, so one pass checks the limit on each. Without
        // it, 255 would also make the zeros bar 100 - 255 = -155.
        status.bitsyncPercentages = c.sent << 24 | c.sent << 16 | c.sent << 8 | c.sent;
        const bitsync::BitsyncStatusView view = Rules().DisplayStatus(status);
        for (const bitsync::PercentBar* bar : {&view.confidence, &view.strong, &view.medium,
                                                &view.ones}) {
            EXPECT_EQ(bar->percent, c.shown);
        }
        EXPECT_EQ(view.zeros.percent, 100 - c.shown);
        EXPECT_EQ(view.confidence.hint, "Confidence " + std::to_string(c.shown) + "%");
        EXPECT_EQ(view.ones.hint, "Ones " + std::to_string(c.shown) + "%");
        EXPECT_EQ(view.confidenceValue, std::to_string(c.shown) + " % ");
        EXPECT_EQ(view.densityValue, std::to_string(c.shown) + " % ");
    }
}

// The link-analysis bit count is the "Clock Count" the extended view shows
// and the divisor of its "BER"; no bits counted yet is a BER of 0.
TEST_F(BitsyncRulesTest, TheLinkAnalysisReadShowsTheClockCountAndTheErrorRate) {
    cards.bitsync.options.HasLinkAnalysis = 1;
    // The error count shows as 0 while BER testing is off, so an internal pattern is chosen before
    // the reads.
    Rules().ChoosePatternSource(PatternSource::Internal);  // the error count and BER shown
    streamcards::SetupStatusSnapshot status;
    status.bitsyncState = 2;
    Rules().DisplayStatus(status);
    Rules().SetPageShown(true);
    Rules().SetExtendedChecked(true);
    struct Case {
        std::uint32_t bits;
        std::uint32_t errors;
        const char* clock;
        const char* ber;
    };
    // 3 / 4,000,000,000 is 7.5E-10, written with a four-digit exponent. That bit count does not
    // fit a signed 32-bit integer, so it must stay unsigned on the way to the text. With 0 bits
    // and 7 errors the division is avoided and the BER is 0, while the error count still shows 7.
    for (const Case c : {Case{4'000'000'000u, 3, "4000000000", "7.5000E-0010"},
                         Case{1'000'000, 0, "1000000", "0.0000E+0000"},
                         Case{0, 7, "0", "0.0000E+0000"}}) {
        SCOPED_TRACE(c.clock);
        cards.bitsync.options.BitCount = c.bits;
        cards.bitsync.options.ErrorCount = c.errors;
        Rules().ReadBitsyncStatus();
        bitsync::LinkAnalysisView view;
        // The read stores its values and TakeLinkAnalysis hands them over. The assertion stops the
        // test before it compares a view that was never filled.
        ASSERT_TRUE(Rules().TakeLinkAnalysis(view));
        EXPECT_EQ(view.clockCount, c.clock);
        EXPECT_EQ(view.errorCount, std::to_string(c.errors));
        EXPECT_EQ(view.ber, c.ber);
    }
}

TEST(BitsyncLinkAnalysis, ValuesAndLedsFromTheOptionsBlock) {
    // The braces zero the block, so flags not set below count as clear. BitCount stays 0 too: the
    // clock count computed here comes from ClockCount.
    setup::BitsyncOptionsRecord o{};
    o.BitRate = 1'234'567'890;
    o.ErrorCount = 12;
    o.ClockCount = 99;
    o.OffsetFrequencyHz = 1500.0;
    o.SignalVoltage = 1.25;
    o.EstimatedEsNoDb = 12.54;
    o.SignalVoltageState[1] = 1;
    o.SignalVoltageState[2] = 1;
    o.PllLocked = 1;
    o.PrnCorrelatorNotLocked = 1;
    o.BuiltInTestFlags = 0x81;   // overall health, synchronization
    o.PcmGeneratorFlags = 0x42;  // symbol tracker, link analysis active
    o.SoftwareVersion = 0x2A;
    bitsync::LinkAnalysisView view = bitsync::ComputeLinkAnalysisView(o, false, 2);
    // The rate is shown divided by ten, 1,234,567,890 as 123456789.
    EXPECT_EQ(view.bitRate, "123456789");
    EXPECT_EQ(view.errorCount, "0");  // BER testing off
    EXPECT_EQ(view.clockCount, "99");
    EXPECT_EQ(view.offsetFrequency, "1.5000E+0003");
    // 1.25 is an exact tie in binary and is expected to round up. Formatting that rounds ties to
    // even would give 1.2.
    EXPECT_EQ(view.agcThreshold, "1.3");
    EXPECT_EQ(view.esNo, "12.5");
    EXPECT_TRUE(view.signalVoltageVisible);
    EXPECT_EQ(view.signalVoltageColour, panels::kGreen);
    // States 0, 1 and 1 give red, green and red, so a set state is not green for every light.
    EXPECT_EQ(view.thresholdLeds,
              (std::array<std::uint32_t, 3>{panels::kRed, panels::kGreen, panels::kRed}));
    // Grey means not applicable: without BER testing the correlator light shows neither lock nor
    // loss.
    EXPECT_EQ(view.prnLeds[0], panels::kGrey);
    // 0x81 has bits 0 and 7 set, which light the first and last of the six; the four between them
    // are red.
    EXPECT_EQ(view.bitLeds,
              (std::array<std::uint32_t, 6>{panels::kGreen, panels::kRed, panels::kRed,
                                            panels::kRed, panels::kRed, panels::kGreen}));
    EXPECT_EQ(view.pcmGenLeds[0], panels::kGreen);
    EXPECT_EQ(view.pcmGenLeds[4], panels::kGreen);
    EXPECT_EQ(view.swVersion, "002A");
    view = bitsync::ComputeLinkAnalysisView(o, true, 2);
    EXPECT_EQ(view.errorCount, "12");
    // These flags report faults, so the sense is reversed: the one set to 1 is red and the two
    // left at 0 are green.
    EXPECT_EQ(view.prnLeds,
              (std::array<std::uint32_t, 3>{panels::kRed, panels::kGreen, panels::kGreen}));
    o.PcmGeneratorFlags = 0;
    // This light goes grey when its flag is clear, unlike the built-in test lights, which go red.
    EXPECT_EQ(bitsync::ComputeLinkAnalysisView(o, true, 2).pcmGenLeds[4], panels::kGrey);
}

}  // namespace
}  // namespace screens::test
