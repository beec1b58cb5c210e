/*
 * Checks the rules behind the Wend setup page without a window. Edits go through WendSetupRules
 * into the card's setup record, Refresh turns that record into the texts and menu items of a view,
 * and Accept and Reset reach the recording cards. The bit rate limit and the status view are plain
 * functions, tested by tables without the fixture. Prompts, sleeps and edit marks are replaced by
 * scripted answers and counters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/Speaker.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/wend/WendSetupRules.h"
#include "support/Beeps.h"
#include "support/RecordingDevices.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {
namespace {

using wend::WendSetupRules;

class WendRulesTest : public ::testing::Test {
  protected:
    // Beep waiting and the recorded beeps are shared by the whole process, so each test starts
    // with waiting off and an empty record, and TearDown turns waiting back on for whatever runs
    // next.
    void SetUp() override {
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
    }
    void TearDown() override { platform::SetBeepWaiting(true); }

    WendSetupRules& Rules() {
        if (!rules_) {
            wend::WendPageEnvironment environment;
            environment.prompts = &prompts;
            environment.markSetupEdited = [this] { ++edited; };
            // Adds up the requested pauses instead of waiting, so a test can check their total.
            environment.sleepMs = [this](int ms) { slept += ms; };
            rules_ = std::make_unique<WendSetupRules>(cards, std::move(environment));
        }
        return *rules_;
    }
    // A reference to the card's own record, not a copy: what a test writes here the rules see, and
    // their edits can be read back through it.
    setup::WendSetupRecord& Record() { return cards.wend.setup; }

    RecordingDeviceCards cards;
    ScriptedPrompts prompts;
    int edited = 0;
    int slept = 0;
    std::unique_ptr<WendSetupRules> rules_;
};

TEST(WendBitRateLimit, HalvedForBiPhaseCodes) {
    struct Case {
        std::uint32_t demodType;
        std::uint32_t inputCode;
        std::uint32_t limit;
    };
    // The demodulator type sets the base, 20'000'000 for 0 and 23'000'000 for 1, and input codes
    // 3, 4, 5 and 11 halve it: 23'000'000 / 2 = 11'500'000. Codes 0, 10 and 20 leave it whole.
    const Case cases[] = {{0, 0, 20'000'000},  {1, 0, 23'000'000},  {0, 3, 10'000'000},
                          {1, 3, 11'500'000},  {1, 4, 11'500'000},  {0, 5, 10'000'000},
                          {0, 11, 10'000'000}, {0, 10, 20'000'000}, {1, 20, 23'000'000}};
    for (const Case& c : cases) {
        EXPECT_EQ(wend::WendBitRateLimit(c.demodType, c.inputCode), c.limit)
            << c.demodType << " " << c.inputCode;
    }
}

TEST_F(WendRulesTest, AnInputCodeLowersTheBitRateToItsLimit) {
    for (std::uint32_t demod : {0u, 1u}) {
        Record().DemodType = demod;
        Record().InputCode = 0;
        // Above both halved limits, so the choice below has to cut it in either pass. One rules
        // object serves both passes, which shows that the demodulator type is taken from the
        // record at each choice.
        Record().BitRate = 20'000'000;
        Rules().ChooseInputCode(3);  // "BIOL"
        EXPECT_EQ(Record().BitRate, demod == 1 ? 11'500'000u : 10'000'000u);
    }
    // The demodulator type is still 1, so code 0 lifts the limit to 23'000'000, but a limit only
    // cuts a rate and never restores the old one.
    Rules().ChooseInputCode(0);
    EXPECT_EQ(Record().BitRate, 11'500'000u);  // not raised again
    EXPECT_TRUE(Rules().ChangedSinceSave());
    EXPECT_TRUE(Rules().NotLoaded());
}

TEST_F(WendRulesTest, EditsStoreTheirEntries) {
    using Answer = panels::SetupPrompts::Answer;
    // An unused entry is stored as 0, not as its own position.
    Rules().ChooseFmDemodIndex(1);  // "unused 1 AUTO"
    EXPECT_EQ(Record().FmDemodIndex, 0u);
    Rules().ChooseFmDemodIndex(5);
    EXPECT_EQ(Record().FmDemodIndex, 5u);
    Rules().ChooseDemodFormat(1);
    Rules().ChooseLoopBandwidth(3);
    Rules().ChooseOutputCode(18);
    // The choice is ignored, so entry 18 from the line before must still be in the view.
    Rules().ChooseOutputCode(19);  // no such item
    Rules().ToggleClockPolarity();
    Rules().ToggleDerandomizer();
    // The answers are used up in order. The first, 40'000'000, is cut to 23'000'000, the limit for
    // demodulator type 1 with input code 0 and the upper bound named in the prompt; the second
    // cancels, returns false and leaves the rate alone.
    prompts.numbers = {{Answer::Taken, 40'000'000}, {Answer::Cancelled, 0}};
    EXPECT_TRUE(Rules().EditBitRate());
    EXPECT_FALSE(Rules().EditBitRate());
    EXPECT_EQ(prompts.asked[0], "Enter the Bit Rate [30000-23000000]");
    const wend::WendSetupView view = Rules().Refresh();
    EXPECT_EQ(Record().BitRate, 23'000'000u);
    EXPECT_EQ(view.demodFormat, "SOQPSK");
    EXPECT_FALSE(view.fmDemodIndexVisible);
    EXPECT_EQ(view.loopBandwidth, "0.2");
    EXPECT_EQ(view.outputCode, "RNRZ9");
    EXPECT_EQ(view.outputCodeItem, 18);
    EXPECT_EQ(view.clockPolarity, "Inverted");
    EXPECT_EQ(view.dataPolarity, "Normal");
    EXPECT_EQ(view.derandomizer, "On");
    EXPECT_TRUE(view.settingsNotLoadedVisible);
    // Many edits, one mark: the page reports the setup as edited at the first change and not again
    // for the following ones.
    EXPECT_EQ(edited, 1);
}

// A record changed elsewhere is named by its number, never read past a table.
TEST_F(WendRulesTest, CodesOutsideTheirTablesShowTheirNumbers) {
    Record().InputCode = 32;
    Record().OutputCode = 19;
    Record().BitsyncLoopBw = 9;
    // The largest unsigned value has to print as 4294967295; a signed conversion on the way would
    // show -1.
    Record().FmDemodIndex = 0xFFFFFFFF;
    const wend::WendSetupView view = Rules().Refresh();
    EXPECT_EQ(view.inputCode, "32");
    EXPECT_EQ(view.outputCode, "19");
    EXPECT_EQ(view.loopBandwidth, "9");
    EXPECT_EQ(view.fmDemodIndex, "4294967295");
    // -1 means that no menu item matches the code.
    EXPECT_EQ(view.inputCodeItem, -1);
    EXPECT_EQ(view.outputCodeItem, -1);
}

TEST_F(WendRulesTest, LoadAndResetReachTheDemodulator) {
    // Nothing has changed yet, so this Accept only loads the card. The second one follows an edit
    // and also updates the stream summary.
    Rules().Accept();
    Rules().ToggleDataPolarity();
    Rules().Accept();
    Rules().Reset();
    EXPECT_EQ(cards.Take(),
              (std::vector<std::string>{"LoadWend rate 1024000", "LoadWend rate 1024000",
                                        "UpdateStreamSummary", "ResetWend"}));
    EXPECT_EQ(slept, 15);
    EXPECT_FALSE(Rules().NotLoaded());
    EXPECT_FALSE(Rules().Busy());
}

TEST(WendStatusView, LampsGaugesAndSlider) {
    setup::WendStatusRecord status{};
    setup::SetWendStatusDefaults(status);
    status.SignalLocked = 1;
    status.ClockCount = 1'250'000;
    status.FmDemodIndex = 13;
    wend::WendStatusView view = wend::ComputeWendStatusView(status);
    EXPECT_EQ(view.clockCount, "1250000");
    EXPECT_EQ(view.fmDemodIndex, "unused 2 AUTO");
    EXPECT_EQ(view.signalStrength, "-99.9");
    EXPECT_EQ(view.qualityGoodLamp, panels::kRed);
    EXPECT_EQ(view.lockedLamp, panels::kGreen);
    EXPECT_EQ(view.presentLamp, panels::kRed);
    // The default strength of -99.9 lies below the gauge's range and stops at its lower end.
    EXPECT_EQ(view.strengthGauge, -50);
    EXPECT_EQ(view.slider, 70);

    struct Strength {
        double dbm;
        bool saturationVisible;
        std::uint32_t saturation;
        int gauge;
        std::uint32_t colour;
    };
    // Each colour limit is tried on both sides: -5.0 is still green and -5.1 yellow, -10.0 still
    // yellow and -10.1 red. The gauge drops the fraction and stays within -50 to 0. The saturation
    // lamp appears above 0 and is red at 1.0.
    const Strength strengths[] = {
        {0.0, false, panels::kGreen, 0, panels::kGreen},
        {0.5, true, panels::kGreen, 0, panels::kGreen},
        {1.0, true, panels::kRed, 0, panels::kGreen},
        {-5.0, false, panels::kGreen, -5, panels::kGreen},
        {-5.1, false, panels::kGreen, -5, panels::kYellow},
        {-10.0, false, panels::kGreen, -10, panels::kYellow},
        {-10.1, false, panels::kGreen, -10, panels::kRed},
        {-60.0, false, panels::kGreen, -50, panels::kRed},
    };
    for (const Strength& s : strengths) {
        status.SignalStrengthDbm = s.dbm;
        view = wend::ComputeWendStatusView(status);
        EXPECT_EQ(view.saturationVisible, s.saturationVisible) << s.dbm;
        // A hidden lamp's colour does not matter, so it is compared only when the lamp is visible.
        if (s.saturationVisible) EXPECT_EQ(view.saturationLamp, s.saturation) << s.dbm;
        EXPECT_EQ(view.strengthGauge, s.gauge) << s.dbm;
        EXPECT_EQ(view.strengthColour, s.colour) << s.dbm;
    }

    struct Quality {
        std::uint8_t number;
        std::uint32_t colour;
    };
    // Below 5 is red, 5 to 29 yellow, 30 and up green. The gauge value passes through unscaled, up
    // to the byte's 255.
    for (const Quality q : {Quality{0, panels::kRed}, Quality{4, panels::kRed},
                            Quality{5, panels::kYellow}, Quality{29, panels::kYellow},
                            Quality{30, panels::kGreen}, Quality{255, panels::kGreen}}) {
        status.SignalQualityNumber = q.number;
        view = wend::ComputeWendStatusView(status);
        EXPECT_EQ(view.qualityGauge, q.number);
        // Without the conversion to int the byte would print as a character.
        EXPECT_EQ(view.qualityColour, q.colour) << int{q.number};
    }

    // Indexes 2 to 12 map to 56 + 2 x index, so 4 gives 64 and 12 gives 80. The others, 0, 1 and
    // 13 to 15, rest at the middle, 70, which index 7 also reaches by the formula.
    const int slider[16] = {70, 70, 60, 62, 64, 66, 68, 70, 72, 74, 76, 78, 80, 70, 70, 70};
    for (std::uint32_t index = 0; index < 16; ++index) {
        status.FmDemodIndex = index;
        EXPECT_EQ(wend::ComputeWendStatusView(status).slider, slider[index]) << index;
    }
}

}  // namespace
}  // namespace screens::test
