/*
 * Gives each test its own temporary folder tree and points the program's root at it, so paths
 * built from the root land there. TearDown puts the earlier root back and deletes the tree.
 */
#pragma once

// A scratch root folder with the program log open in it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/ProgramLog.h"
#include "platform/Paths.h"
#include "platform/Speaker.h"

namespace test {

class ScratchRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRoot_ = platform::RootFolder();
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/orvane-app-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "SYSTEM" / "ERLOGS");
        std::filesystem::create_directories(root_ / "SYSTEM" / "HARDWARECONFIGURATION");
        std::filesystem::create_directories(root_ / "USER" / "SERVERFILES" / "DDBASE");
        // The root is set before the log opens, because the log's folder is found under it.
        platform::SetRootFolder(root_.string());
        platform::SetBeepWaiting(false);
        common::OpenProgramLog(false, "2.48", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    }

    void TearDown() override {
        // Close the log while its root and folder still stand.
        common::CloseProgramLog(false);
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    void Write(const std::string& relative, const std::string& text) {
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }

    std::string Read(const std::string& relative) const {
        std::ifstream file(root_ / relative, std::ios::binary);
        // A missing file reads as an empty string, not as a failure.
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    std::string Log() const { return Read("SYSTEM/ERLOGS/Orvane.Log"); }

    std::filesystem::path root_;
    std::string savedRoot_;
};

}  // namespace test
