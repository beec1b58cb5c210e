#pragma once

// A scratch root with the program log open in it, beeps recorded, and the
// stream setups the file tests write and read.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "common/ProgramLog.h"
#include "platform/Paths.h"
#include "platform/Speaker.h"
#include "setup/files/StreamSetup.h"

namespace test {

class SetupFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRoot_ = platform::RootFolder();
        char pattern[] = "/tmp/orvane-setupfiles-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "SYSTEM" / "ERLOGS");
        platform::SetRootFolder(root_.string());
        platform::SetBeepWaiting(false);
        common::OpenProgramLog(false, "7.1", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
        platform::ClearRecordedBeeps();
    }

    void TearDown() override {
        common::CloseProgramLog(false);
        platform::SetBeepWaiting(true);
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    std::string Path(const std::string& name) const { return (root_ / name).string(); }

    std::string LogText() const {
        std::ifstream in(root_ / "SYSTEM" / "ERLOGS" / "Orvane.Log", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void WriteBytes(const std::string& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    }

    // The warning and error sounds heard (their first tones: 800 Hz and, twice
    // per sound, 250 Hz).
    static int WarningBeeps() { return Tones(800); }
    static int ErrorBeeps() { return Tones(250) / 2; }
    static int Tones(std::uint32_t frequencyHz) {
        int count = 0;
        for (const auto& beep : platform::RecordedBeeps()) count += beep.frequencyHz == frequencyHz;
        return count;
    }

    std::filesystem::path root_;
    std::string savedRoot_;
};

// A zeroed setup with every record at its defaults.
std::unique_ptr<setup::StreamSetup> DefaultSetup();
// Every record with fields set away from their defaults, still valid.
std::unique_ptr<setup::StreamSetup> ChangedSetup();

inline bool SameBytes(const void* a, const void* b, std::size_t size) {
    return std::memcmp(a, b, size) == 0;
}

}  // namespace test
