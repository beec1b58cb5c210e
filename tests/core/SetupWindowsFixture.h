#pragma once

// The whole program with the setup windows: the main window running on the
// offscreen platform, its first stream's setup window, and the program's
// numeric prompts answered as they show (`AnswerNextPrompt`).

#include "MainFormFixture.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"

namespace test {

class SetupWindowsTest : public MainFormFixture {
  protected:
    static screens::cardsetup::TMfCardSetupMMIForm* SetupWindow(TOrvaneMainForm& form) {
        return form.findChild<screens::cardsetup::TMfCardSetupMMIForm*>();
    }
};

}  // namespace test
