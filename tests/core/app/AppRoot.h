#pragma once

// A scratch root with the program's folders and its log open in it.

#include "common/ProgramLog.h"
#include "common/ScratchRoot.h"
#include "platform/Speaker.h"

namespace test {

class AppRootTest : public ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("SYSTEM/ERLOGS");
        MakeFolder("SYSTEM/HARDWARECONFIGURATION");
        MakeFolder("USER/SERVERFILES/DDBASE");
        platform::SetBeepWaiting(false);
        common::OpenProgramLog(false, "2.48", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    }

    void TearDown() override {
        common::CloseProgramLog(false);
        ScratchRoot::TearDown();
    }

    std::string Log() const { return ReadFile("SYSTEM/ERLOGS/Orvane.Log"); }
};

}  // namespace test
