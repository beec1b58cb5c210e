#pragma once

// The decommutator page's rules over a recording stream, with scripted
// prompts, the speaker's beeps recorded and boxes unattended.

#include <gtest/gtest.h>

#include <memory>

#include "platform/Speaker.h"
#include "platform/UiHooks.h"
#include "screens/setup/decom/DecomSetupRules.h"
#include "support/Beeps.h"
#include "support/RecordingStreamCards.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {

class DecomRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
        platform::ClearUnattendedBoxes();
    }
    void TearDown() override { platform::SetBeepWaiting(true); }

    decom::DecomPageEnvironment Environment() {
        decom::DecomPageEnvironment environment;
        environment.appState = [this] { return appState; };
        environment.prompts = &prompts;
        environment.markSetupEdited = [this] { ++edited; };
        return environment;
    }
    decom::DecomSetupRules& Rules() {
        if (!rules_) rules_ = std::make_unique<decom::DecomSetupRules>(cards, Environment());
        return *rules_;
    }
    // The next Rules() are made afresh, on the devices as they then are.
    void ResetRules() { rules_.reset(); }
    setup::DecomSetupRecord& Record() { return cards.Decom(); }

    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : platform::UnattendedBoxes()) texts.push_back(box.text);
        return texts;
    }

    RecordingStreamCards cards;
    ScriptedPrompts prompts;
    std::int32_t appState = 6;
    int edited = 0;
    std::unique_ptr<decom::DecomSetupRules> rules_;
};

}  // namespace screens::test
