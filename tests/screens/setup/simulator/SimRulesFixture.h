/*
 * Test base that runs the page rules against recording fakes, so a test can type into the grids,
 * call a rule and then check the record, the device calls and the message boxes. SetUp clears the
 * shared beep and box logs before it attaches the simulator to the cards. Rules() builds its
 * object on first use, which lets a test change the record or install another environment
 * beforehand.
 */
#pragma once

// The simulator page's rules over a recording stream and simulator, with
// scripted prompts, the speaker's beeps recorded and boxes unattended.

#include <gtest/gtest.h>

#include <memory>

#include "platform/Speaker.h"
#include "platform/UiHooks.h"
#include "screens/setup/simulator/SimSetupRules.h"
#include "support/Beeps.h"
#include "support/RecordingSimulator.h"
#include "support/RecordingStreamCards.h"
#include "support/ScriptedPrompts.h"

namespace screens::test {

class SimRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Beep waiting is global platform state, so TearDown switches it back on for whatever test
        // runs next.
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
        platform::ClearUnattendedBoxes();
        cards.devices.simulator = true;
        cards.simulator = &simulator;
    }
    void TearDown() override { platform::SetBeepWaiting(true); }

    simulator::SimPageEnvironment Environment() {
        simulator::SimPageEnvironment environment;
        environment.prompts = &prompts;
        environment.markSetupEdited = [this] { ++edited; };
        return environment;
    }
    simulator::SimSetupRules& Rules() {
        if (!rules_) rules_ = std::make_unique<simulator::SimSetupRules>(cards, Environment());
        return *rules_;
    }
    setup::SimSetupRecord& Record() { return simulator.Setup(); }

    // The grids as the page shows the record now.
    simulator::SimGridTexts Grids() {
        // Feeding these texts straight back to Collect should change nothing, so a test alters one
        // cell and knows that any effect comes from it.
        const simulator::SimPanelView view = Rules().View();
        simulator::SimGridTexts grids;
        for (int row = 0; row < simulator::kDynamicRows; ++row) {
            grids.dynamic[row] = {view.dynamicRows[row].start, view.dynamicRows[row].interval};
        }
        for (int row = 0; row < simulator::kUniqueRows; ++row) {
            grids.unique[row] = view.uniqueRows[row].cells;
        }
        return grids;
    }

    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : platform::UnattendedBoxes()) texts.push_back(box.text);
        return texts;
    }
    static std::vector<std::string> BoxCaptions() {
        std::vector<std::string> captions;
        for (const auto& box : platform::UnattendedBoxes()) captions.push_back(box.caption);
        return captions;
    }

    RecordingStreamCards cards;
    RecordingSimulator simulator;
    ScriptedPrompts prompts;
    int edited = 0;
    // Declared last so that it is destroyed first, while the cards, simulator and prompts it was
    // built over still exist.
    std::unique_ptr<simulator::SimSetupRules> rules_;
};

}  // namespace screens::test
