/*
 * Exercises the rules behind the IRIG setup page without a form. Choices change the record and
 * mark it as not loaded, Refresh turns record and reader status into a view, and seeds and loads
 * end as calls on the recording cards. Time prompts are answered from a list the test fills
 * beforehand, and message boxes and beeps are recorded instead of shown or awaited. The fixture
 * clears those records before each test, since they are kept outside it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/Speaker.h"
#include "platform/UiHooks.h"
#include "screens/setup/irig/IrigSetupRules.h"
#include "support/Beeps.h"
#include "support/RecordingDevices.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {
namespace {

using irig::IrigSetupRules;

// 123:04:05:06.5 as seconds of the year.
constexpr double kProposed = 123 * 86400.0 + 4 * 3600.0 + 5 * 60.0 + 6.5;

class IrigRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
        platform::ClearUnattendedBoxes();
    }
    void TearDown() override { platform::SetBeepWaiting(true); }

    // Built at the first call, so a test can change the devices first. The callbacks capture the
    // fixture and read appState when called, which lets one rules object serve cases with
    // different states.
    IrigSetupRules& Rules() {
        if (!rules_) {
            irig::IrigPageEnvironment environment;
            environment.appState = [this] { return appState; };
            environment.prompts = &prompts;
            environment.markSetupEdited = [this] { ++edited; };
            // A fixed clock keeps the time proposed in the prompt, and so the expected text, the
            // same on every run.
            environment.localTimeOfYear = [] { return kProposed; };
            rules_ = std::make_unique<IrigSetupRules>(cards, std::move(environment));
        }
        return *rules_;
    }
    // Direct access to the record, for putting in values that no menu choice would give.
    setup::IrigSetupRecord& Record() { return cards.irig.setup; }

    RecordingDeviceCards cards;
    ScriptedPrompts prompts;
    std::int32_t appState = 6;
    int edited = 0;
    std::unique_ptr<IrigSetupRules> rules_;
};

// The reader's seeds are refused while a project is loaded; the generator's are not.
TEST_F(IrigRulesTest, SeedingTheReaderIsRefusedInAProjectTheGeneratorIsNot) {
    struct Case {
        // A pointer to the member function lets one loop run the four seed commands with the same
        // checks.
        void (IrigSetupRules::*seed)();
        std::int32_t appState;
        const char* call;  // none: refused
    };
    const Case cases[] = {
        {&IrigSetupRules::SeedReaderToCpuTime, 6, "SeedReader -1.000"},
        {&IrigSetupRules::SeedReaderToCpuTime, 7, nullptr},
        {&IrigSetupRules::SeedReaderToSpecifiedTime, 7, nullptr},
        {&IrigSetupRules::SeedGeneratorToCpuTime, 7, "SeedGenerator -1.000"},
        {&IrigSetupRules::SeedGeneratorToSpecifiedTime, 7, "SeedGenerator 10630000.000"},
        {&IrigSetupRules::SeedReaderToSpecifiedTime, 6, "SeedReader 10630000.000"},
    };
    for (const Case& c : cases) {
        platform::ClearRecordedBeeps();
        appState = c.appState;
        // Day 123 is 10,627,200 s and 46 min 40 s add 2,800, which gives the 10630000.000 expected
        // above. The list is assigned anew for each case so that an answer left unused by a
        // refused seed cannot reach the next one.
        prompts.texts = {{true, "123:00:46:40.000000"}};
        (Rules().*c.seed)();
        // Take also empties the list, so each case sees its own calls only.
        const std::vector<std::string> calls = cards.Take();
        if (c.call == nullptr) {
            EXPECT_TRUE(calls.empty());
            EXPECT_TRUE(WarningBeeped());
        } else {
            EXPECT_EQ(calls, std::vector<std::string>{c.call});
            EXPECT_FALSE(WarningBeeped());
        }
    }
}

TEST_F(IrigRulesTest, TheSeedPromptProposesTheComputersTime) {
    prompts.texts = {{true, "123:04:05:06.500000"}};
    Rules().SeedGeneratorToSpecifiedTime();
    EXPECT_EQ(prompts.asked,
              std::vector<std::string>{
                  ": Enter the seed time in the form xxx:xx:xx:xx.xxxxxx (123:04:05:06.500000)"});
    // The sum is 10,627,200 s for the days, 14,400 for the hours, 300 for the minutes and 6.5 for
    // the seconds.
    EXPECT_EQ(cards.Take(), std::vector<std::string>{"SeedGenerator 10641906.500"});
}

// Cancel means no seed: the proposed time is not sent.
TEST_F(IrigRulesTest, CancelOnTheSeedPromptSeedsNothing) {
    // One refusal for each of the two prompts. The empty text that comes with it must not be
    // checked as a time, or a format box would appear.
    prompts.texts = {{false, ""}, {false, ""}};
    Rules().SeedReaderToSpecifiedTime();
    Rules().SeedGeneratorToSpecifiedTime();
    EXPECT_TRUE(cards.Take().empty());
    EXPECT_TRUE(platform::UnattendedBoxes().empty());
}

TEST_F(IrigRulesTest, ATimeNotInTheFormSaysWhichFieldAndSeedsNothing) {
    struct Case {
        const char* text;
        const char* field;
    };
    // Each text breaks one field: a day, hour or minute beyond its range, seconds without the
    // decimal point, and a letter in the fraction. The named field is the end of the message.
    const Case cases[] = {{"400:00:00:00.0", "days."},
                          {"001:24:00:00.0", "hours."},
                          {"001:00:60:00.0", "minutes."},
                          {"001:00:00:00", "seconds."},
                          {"001:00:00:00.12a", "miliseconds."}};
    for (const Case& c : cases) {
        platform::ClearUnattendedBoxes();
        prompts.texts = {{true, c.text}};
        Rules().SeedReaderToSpecifiedTime();
        EXPECT_TRUE(cards.Take().empty()) << c.text;
        // An assertion that stops the test, because the lines below read the first box.
        ASSERT_EQ(platform::UnattendedBoxes().size(), 1u) << c.text;
        EXPECT_EQ(platform::UnattendedBoxes()[0].caption, "TIME FORMAT");
        EXPECT_EQ(platform::UnattendedBoxes()[0].text,
                  std::string(irig::kTimeFormatText) + c.field);
    }
}

TEST_F(IrigRulesTest, TheViewShowsCodesTracksAndTheReader) {
    Rules().ChooseGeneratorCode(irig::kCodeA);
    Rules().ChooseGeneratorTrack(2);
    Rules().ChooseReaderCode(irig::kCodeG);
    Rules().ChooseReaderTrack(1);
    Rules().ToggleFlywheel();
    // Status 3 is shown as FLYWHEEL although the flywheel was just switched off: the text follows
    // the status reported by the reader, not the setting.
    Rules().TakeReaderStatus(3, kProposed);
    irig::IrigSetupView view = Rules().Refresh();
    EXPECT_EQ(view.generatorCode, irig::kCodeA);
    EXPECT_EQ(view.generatorTrack, "TWICE RATE");
    EXPECT_EQ(view.generatorTrackItem, 2);
    EXPECT_EQ(view.code, "IRIG G");
    EXPECT_EQ(view.readerCodeItem, 2);
    EXPECT_EQ(view.readerTrack, "HALF RATE");
    EXPECT_EQ(view.flywheelText, "Off");
    EXPECT_EQ(view.source, "External");
    EXPECT_EQ(view.status, "FLYWHEEL");
    EXPECT_EQ(view.time, "123:04:05:06.500");
    EXPECT_TRUE(view.settingsNotLoadedVisible);
    EXPECT_TRUE(view.generatorVisible);
    // Five choices were made before this point, yet the setup was marked as edited once.
    EXPECT_EQ(edited, 1);

    // An internal reader always shows "INTERNAL RTC"; a time that is not finite shows 0.
    Rules().ChooseSourceExternal(false);
    Rules().TakeReaderStatus(1, std::numeric_limits<double>::quiet_NaN());
    // The format 9 is in no code table. The generator then falls back to code B, while the reader
    // selects no menu item (-1) and shows the bare number.
    Record().GeneratorFormat = 9;
    Record().SourceFormat = 9;
    view = Rules().Refresh();
    EXPECT_EQ(view.source, "Internal RTC");
    EXPECT_EQ(view.status, "INTERNAL RTC");
    EXPECT_EQ(view.time, "000:00:00:00.000");
    EXPECT_EQ(view.generatorCode, irig::kCodeB);
    EXPECT_EQ(view.readerCodeItem, -1);
    EXPECT_EQ(view.code, "9");
}

TEST_F(IrigRulesTest, TheSecondChannelHasNoGenerator) {
    cards.devices.daughter = true;
    // The bit synchronizer's status goes by its own flag, separate from the one that hides the
    // generator.
    cards.devices.bitsync = false;
    const irig::IrigSetupView view = Rules().Refresh();
    EXPECT_FALSE(view.generatorVisible);
    EXPECT_FALSE(view.bitsyncStatusVisible);
}

TEST_F(IrigRulesTest, LoadIrigUpdatesTheSummaryOnlyWhenNotLoaded) {
    // Nothing has been chosen yet, so this load leaves the summary alone. The choice that follows
    // marks the settings as not loaded, and the second load adds the summary call.
    Rules().Accept();
    Rules().ChooseSourceExternal(true);
    Rules().Accept();
    EXPECT_EQ(cards.Take(),
              (std::vector<std::string>{"LoadIrig", "LoadIrig", "UpdateStreamSummary"}));
    EXPECT_FALSE(Rules().NotLoaded());
    // Loading the card clears the not-loaded mark but does not count as saving the setup.
    EXPECT_TRUE(Rules().ChangedSinceSave());
}

}  // namespace
}  // namespace screens::test
