#pragma once

// A scratch root for the data-ready tests: the log's and the archives'
// folders, the program log open, beeps and boxes unattended.

#include <string>

#include "common/ProgramLog.h"
#include "common/ScratchRoot.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"

namespace test {

class DataReadyRoot : public ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("SYSTEM/ERLOGS");
        MakeFolder("USER/SERVERFILES/MISCUSER");
        platform::SetBeepWaiting(false);
        platform::ClearUnattendedBoxes();
        common::OpenProgramLog(false, "2.48", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    }

    void TearDown() override {
        common::CloseProgramLog(false);
        ScratchRoot::TearDown();
    }

    std::string LogText() const { return ReadFile("SYSTEM/ERLOGS/Orvane.Log"); }
};

}  // namespace test
