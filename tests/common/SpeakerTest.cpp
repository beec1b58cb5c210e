/*
 * Plays sounds through the speaker class and the shared speaker's functions, and compares the
 * recorded frequency and duration pairs. The shared speaker outlives a single test, so the fixture
 * drops it before and after.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/Speaker.h"
#include "platform/Speaker.h"

namespace common {
namespace {

using Beeps = std::vector<platform::BeepRecord>;

class SpeakerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetBeepWaiting(false);
        DestroySpeaker();
        platform::ClearRecordedBeeps();
    }
    void TearDown() override {
        DestroySpeaker();
        platform::SetBeepWaiting(true);
    }
};

TEST_F(SpeakerTest, TonesAreRaisedToTheLowestFrequency) {
    kelspeakerclass speaker;
    // Making a speaker records a beep of its own, which would otherwise lead the list.
    platform::ClearRecordedBeeps();
    speaker.Tone(10, 20);
    speaker.Tone(37, 0);
    speaker.Tone(-5, 3);
    speaker.Tone(440, 100);
    // 10 and -5 are raised to 37, while durations pass unchanged, even 0.
    EXPECT_EQ(platform::RecordedBeeps(), (Beeps{{37, 20}, {37, 0}, {37, 3}, {440, 100}}));
}

TEST_F(SpeakerTest, SoundFunctionsPlayTheirPatterns) {
    struct Case {
        void (*play)();
        Beeps beeps;
    };
    const Case cases[] = {
        {SpeakerClick, {{37, 1}}},
        {SpeakerWarningBeep, {{800, 50}, {700, 50}}},
        {SpeakerErrorBeep, {{100, 50}, {250, 10}, {100, 50}, {250, 10}}},
    };
    // Made beforehand, so its creation beep is cleared before the first pattern plays.
    CreateSpeaker();
    for (const auto& c : cases) {
        platform::ClearRecordedBeeps();
        c.play();
        EXPECT_EQ(platform::RecordedBeeps(), c.beeps);
    }
}

TEST_F(SpeakerTest, MutedSpeakerPlaysNothing) {
    Speaker()->SetMute(true);
    platform::ClearRecordedBeeps();
    SpeakerClick();
    SpeakerWarningBeep();
    SpeakerErrorBeep();
    Speaker()->ErrorPair();
    EXPECT_TRUE(platform::RecordedBeeps().empty());
}

TEST_F(SpeakerTest, MuteTakesEffectBetweenSteps) {
    kelspeakerclass speaker;
    platform::ClearRecordedBeeps();
    std::vector<ToneStep> steps = {{500, 1}, {600, 1}};
    speaker.Play(steps);
    speaker.SetMute(true);
    speaker.Play(steps);
    EXPECT_EQ(platform::RecordedBeeps(), (Beeps{{500, 1}, {600, 1}}));
}

TEST_F(SpeakerTest, MakingAndDroppingTheSpeakerSilencesIt) {
    SpeakerClick();   // made on first use
    CreateSpeaker();  // a new one replaces it
    DestroySpeaker();
    // The first click records the creation beep and then {37, 1}. The three silences after it come
    // from the replaced speaker going, the new one arriving, and the new one being dropped.
    EXPECT_EQ(platform::RecordedBeeps(), (Beeps{{0, 0}, {37, 1}, {0, 0}, {0, 0}, {0, 0}}));
}

}  // namespace
}  // namespace common
