// The demo root the run command starts the program in: its setup files are
// what the generator writes today, and the program started in a copy of it
// runs every demo stream on its own setup file and saves on SIGTERM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/ScratchRoot.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

const fs::path kDemoRoot = ORVANE_DEMO_ROOT;
constexpr int kDemoStreams = 4;

std::string DemoSetupName(int stream) { return "DEMO_STREAM_" + std::to_string(stream) + ".BOV"; }

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DemoRootTest : public test::ScratchRoot {
  protected:
    void TearDown() override {
        if (!savedFolder_.empty()) fs::current_path(savedFolder_);
        ScratchRoot::TearDown();
    }

    // The program's root folder is the folder it starts in.
    void EnterCopyOfDemoRoot() {
        fs::copy(kDemoRoot, root_, fs::copy_options::recursive);
        savedFolder_ = fs::current_path();
        fs::current_path(root_);
    }

    fs::path savedFolder_;
};

TEST_F(DemoRootTest, SetupFilesAreWhatTheGeneratorWrites) {
    // Stale files (a record that grew, a default that changed) show here.
    test::ChildProcess generator("orvane_demo_setups", {root_});
    ASSERT_EQ(generator.Wait(20000), 0);
    for (int stream = 1; stream <= kDemoStreams; ++stream) {
        SCOPED_TRACE(DemoSetupName(stream));
        const std::string committed =
            ReadWhole(kDemoRoot / "USER/SERVERFILES/DDBASE" / DemoSetupName(stream));
        ASSERT_FALSE(committed.empty());
        EXPECT_TRUE(ReadFile(DemoSetupName(stream)) == committed) << "regenerate the demo files";
    }
    EXPECT_FALSE(fs::exists(Path(DemoSetupName(kDemoStreams + 1))));
}

TEST_F(DemoRootTest, ProgramRunsEachDemoStreamOnItsSetupFileAndSavesOnSigterm) {
    EnterCopyOfDemoRoot();
    test::ChildProcess program("Orvane", {}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.Wait(4000), test::ChildProcess::kStillRunning) << "the program ended";
    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(20000), 0);

    const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
    std::vector<unsigned long> blockCounts;
    for (int stream = 1; stream <= kDemoStreams; ++stream) {
        SCOPED_TRACE(stream);
        const std::regex loaded("Stream " + std::to_string(stream) + " Setup File \\S*/DDBASE/" +
                                "DEMO_STREAM_" + std::to_string(stream) + "\\.BOV loaded");
        EXPECT_TRUE(std::regex_search(log, loaded)) << log;
        std::smatch counts;
        const std::regex blocks("Stream " + std::to_string(stream) + " blocks (\\d+)");
        ASSERT_TRUE(std::regex_search(log, counts, blocks));
        EXPECT_GT(std::stoul(counts[1]), 0u);
        blockCounts.push_back(std::stoul(counts[1]));
    }
    // The streams share one frame rate and their files 1 and 8 frames per
    // interrupt: the default setup would give them alike counts.
    EXPECT_GT(blockCounts.front(), 3 * blockCounts.back());
    EXPECT_EQ(log.find("could not be loaded"), std::string::npos);

    const std::string last = ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last");
    for (int stream = 1; stream <= kDemoStreams; ++stream) {
        EXPECT_NE(last.find("Stream_" + std::to_string(stream - 1) + "=DEMO_STREAM_" +
                            std::to_string(stream)),
                  std::string::npos)
            << last;
    }
    EXPECT_NE(ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos").find("[ORVANE Position Area Main]"),
              std::string::npos);
}

}  // namespace
