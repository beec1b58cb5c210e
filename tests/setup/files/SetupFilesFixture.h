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
#include "common/ScratchRoot.h"
#include "platform/Paths.h"
#include "platform/Speaker.h"
#include "setup/files/StreamSetup.h"

namespace test {

class SetupFilesTest : public ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("SYSTEM/ERLOGS");
        platform::SetBeepWaiting(false);
        common::OpenProgramLog(false, "7.1", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
        platform::ClearRecordedBeeps();
    }

    void TearDown() override {
        common::CloseProgramLog(false);
        platform::SetBeepWaiting(true);
        ScratchRoot::TearDown();
    }

    std::string LogText() const { return ReadFile("SYSTEM/ERLOGS/Orvane.Log"); }

    // Whole files by their full paths.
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
};

// A zeroed setup with every record at its defaults.
inline std::unique_ptr<setup::StreamSetup> DefaultSetup() {
    auto setup = std::make_unique<setup::StreamSetup>();
    setup::SetStreamSetupDefaults(*setup);
    return setup;
}
// Every record with fields set away from their defaults, still valid.
std::unique_ptr<setup::StreamSetup> ChangedSetup();

inline bool SameBytes(const void* a, const void* b, std::size_t size) {
    return std::memcmp(a, b, size) == 0;
}

}  // namespace test
