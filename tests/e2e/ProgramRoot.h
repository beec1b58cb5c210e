#pragma once

// A scratch root folder for the real program on simulated cards, made the
// current folder (the program's root is the folder it starts in).

#include <filesystem>
#include <string>
#include <vector>

#include "common/ScratchRoot.h"

namespace test {

inline const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen"};

class ProgramRoot : public ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("SYSTEM/ERLOGS");
        MakeFolder("SYSTEM/HARDWARECONFIGURATION");
        WriteFile("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM",
                  "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=2\r\n");
        savedFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }

    void TearDown() override {
        std::filesystem::current_path(savedFolder_);
        ScratchRoot::TearDown();
    }

    std::filesystem::path savedFolder_;
};

}  // namespace test
