/*
 * Gives each test a temporary folder as the platform's root and puts the previous root back
 * afterwards. Derived fixtures that override SetUp or TearDown must call these versions, SetUp
 * before touching a file.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Paths.h"

namespace test {

// A fresh root folder for one test: system paths ("\SYSTEM\OPTIONS\x")
// resolve under it; it is removed afterwards.
class ScratchRoot : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRoot_ = platform::RootFolder();
        char pattern[] = "/tmp/orvane-common-XXXXXX";
        // mkdtemp writes the unique name into its argument, which is why pattern is a writable
        // array.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        platform::SetRootFolder(root_);
    }

    void TearDown() override {
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    void MakeFolder(const std::string& relative) const {
        std::filesystem::create_directories(Path(relative));
    }

    void WriteFile(const std::string& relative, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are there for the
        // next reader.
        std::ofstream(Path(relative), std::ios::binary) << bytes;
    }

    std::string ReadFile(const std::string& relative) const {
        std::ifstream in(Path(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string root_;

  private:
    std::string savedRoot_;
};

}  // namespace test
