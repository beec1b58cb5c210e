#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "ScratchRoot.h"
#include "common/ProgramLog.h"
#include "common/options/OptionKeys.h"
#include "common/options/OptionValues.h"
#include "common/options/ServerOptions.h"
#include "platform/Paths.h"
#include "platform/Speaker.h"

namespace test {

using common::options::OptionKey;
using common::options::OptionKeys;
using common::options::OptionsRecord;
using common::options::OptionText;
using common::options::ReadRule;

// A scratch root with the options folder, beeps that do not wait, and
// helpers to write options files and compare records key by key.
class OptionsTest : public ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        platform::SetBeepWaiting(false);
        MakeFolder("SYSTEM/OPTIONS");
        MakeFolder("SYSTEM/ERLOGS");
    }
    void TearDown() override {
        if (common::ProgramLogIsOpen()) common::CloseProgramLog(false);
        platform::SetBeepWaiting(true);
        ScratchRoot::TearDown();
    }

    static constexpr const char* kFile = "SYSTEM/OPTIONS/Server8xOptions.Opt";

    void WriteOptions(const std::string& text) const { WriteFile(kFile, text); }

    void OpenLog() const {
        common::OpenProgramLog(false, "1.0", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    }
    std::string LogText() const { return ReadFile("SYSTEM/ERLOGS/Orvane.Log"); }

    // Folders and files that the record names where a read takes a value only
    // when it exists.
    static void MakeExistingTargets(const OptionsRecord& record) {
        for (const OptionKey& key : OptionKeys()) {
            if (key.form != common::options::OptionForm::Text) continue;
            const std::string& value = common::options::OptionField<std::string>(record, key);
            if (value.empty()) continue;
            const std::filesystem::path path = platform::ToRootPath(value);
            if (key.rule == ReadRule::ExistingFolder) {
                std::filesystem::create_directories(path);
            } else if (key.rule == ReadRule::ExistingFile || key.rule == ReadRule::FileOrEmpty) {
                std::filesystem::create_directories(path.parent_path());
                std::ofstream(path) << "x";
            }
        }
    }

    // Every key of the writers in `savedBy` holds the same value in both.
    static void ExpectSameKeys(const OptionsRecord& expected, const OptionsRecord& actual,
                               std::uint8_t savedBy = 0xFF) {
        for (const OptionKey& key : OptionKeys()) {
            if ((key.savedBy & savedBy) == 0) continue;
            EXPECT_EQ(OptionText(key, actual), OptionText(key, expected))
                << "[" << key.section << "] " << key.key;
        }
    }

    // Last changed an hour ago, so reads trust the cached parse at once.
    void AgeFile(const std::string& relative) const {
        timespec times[2]{};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ::utimensat(AT_FDCWD, Path(relative).c_str(), times, 0);
    }
};

}  // namespace test
