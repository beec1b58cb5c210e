#pragma once

// The whole program with the setup windows: the main window running on the
// offscreen platform, its first stream's setup window, and the program's
// numeric prompts answered as they show (`AnswerNextPrompt`).

#include <memory>

#include "MainFormFixture.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"
#include "setup/files/SetupRecordFile.h"

namespace test {

class SetupWindowsTest : public MainFormFixture {
  protected:
    static screens::cardsetup::TMfCardSetupMMIForm* SetupWindow(TOrvaneMainForm& form) {
        return form.findChild<screens::cardsetup::TMfCardSetupMMIForm*>();
    }

    // The server's project setup "PROJ": default records, `words` words a frame.
    std::unique_ptr<setup::StreamSetup> WriteProjectSetup(std::int16_t words) {
        MakeFolder("USER/SERVERFILES/DDBASE");
        auto project = std::make_unique<setup::StreamSetup>();
        setup::SetStreamSetupDefaults(*project);
        project->decom.WordsPerFrame = words;
        EXPECT_TRUE(setup::WriteSetupFile(Path("USER/SERVERFILES/DDBASE/PROJ.BOV"),
                                          setup::SetupFileVersions{}, *project));
        return project;
    }
};

}  // namespace test
