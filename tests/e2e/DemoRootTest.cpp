// The demo roots the run command starts the program in (simulated cards, and
// virtual cards with a Tarn, a Pell and a Wend): their setup files are what
// the generator writes today, and the program started in a copy of each
// starts without a failure line in its log or the driver library's, runs
// every demo stream on its own setup file, at that file's bit rate and in
// its frame format, and saves on SIGTERM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ControllerAnswer.h"
#include "common/ScratchRoot.h"
#include "driver/card/SharedMemOutBlock.h"
#include "setup/TimeTag.h"
#include "setup/files/SetupRecordFile.h"
#include "setup/files/StreamSetup.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kSourceFolder = fs::path(ORVANE_DEMO_ROOT).parent_path();

// Which of a stream's records its bit rate comes from: the stream is fed
// through its card's bit synchronizer or Wend demodulator.
enum class RateFrom { Bitsync, Wend };

struct DemoRoot {
    const char* folder;
    const char* generatorOption;  // null for none
    const char* filePrefix;
    std::vector<RateFrom> streams;
};

const DemoRoot kDemoRoots[] = {
    {"demo-root",
     nullptr,
     "DEMO_STREAM_",
     {RateFrom::Bitsync, RateFrom::Bitsync, RateFrom::Bitsync, RateFrom::Bitsync}},
    {"demo-root-virtual-cards",
     "--virtual-cards",
     "VCARD_STREAM_",
     {RateFrom::Bitsync, RateFrom::Bitsync, RateFrom::Wend, RateFrom::Bitsync}},
};

void PrintTo(const DemoRoot& demo, std::ostream* out) { *out << demo.folder; }

std::string SetupName(const DemoRoot& demo, int stream) {
    return demo.filePrefix + std::to_string(stream) + ".BOV";
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines that report a failure, in either log.
std::vector<std::string> FailureLines(const std::string& log) {
    static const std::regex failure("fail|error|corrupt|invalid|could not|cannot|not found",
                                    std::regex::icase);
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (std::regex_search(line, failure)) lines.push_back(line);
    }
    return lines;
}

// One block of a stream as another program reads it from the shared-memory
// output (sharedmem_reader): the setup copy and the frames.
struct PublishedBlock {
    std::uint32_t length = 0;
    std::unique_ptr<setup::DecomSetupRecord> setup = std::make_unique<setup::DecomSetupRecord>();
    std::vector<char> frames;
};

class DemoRootTest : public test::ScratchRoot {
  protected:
    void TearDown() override {
        if (!savedFolder_.empty()) fs::current_path(savedFolder_);
        ScratchRoot::TearDown();
    }

    // The program's root folder is the folder it starts in.
    void EnterCopyOf(const DemoRoot& demo) {
        fs::copy(kSourceFolder / demo.folder, root_, fs::copy_options::recursive);
        savedFolder_ = fs::current_path();
        fs::current_path(root_);
    }

    // The stream's latest block once it has published a few; false when it
    // has not by the deadline (the virtual cards' attach takes seconds).
    static bool ReadPublishedBlock(int stream, const fs::path& out, PublishedBlock& block,
                                   std::chrono::steady_clock::time_point deadline) {
        const std::string number = std::to_string(stream);
        for (;;) {
            test::ChildProcess reader("sharedmem_reader",
                                      {driver::kSharedMemMappingName + number,
                                       driver::kSharedMemEventName + number, "3", out.string()});
            if (reader.Wait(60000) == 0) break;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(200ms);
        }
        const std::string shot = ReadWhole(out);
        constexpr std::size_t kFramesAt = 8 + sizeof(setup::DecomSetupRecord);
        if (shot.size() < kFramesAt) return false;
        std::memcpy(&block.length, shot.data() + 4, sizeof block.length);
        std::memcpy(block.setup.get(), shot.data() + 8, sizeof(setup::DecomSetupRecord));
        block.frames.assign(shot.begin() + kFramesAt, shot.end());
        return true;
    }

    // The block is in the file's format, and its frames' time tags lie one
    // frame time of the file's bit rate apart.
    static void ExpectRateAndFormat(const PublishedBlock& block, const setup::StreamSetup& file,
                                    double bitRate) {
        const int words = file.decom.WordsPerFrame;
        const int frames = file.decom.FramesPerInterrupt;
        ASSERT_GE(frames, 2) << "a rate shows between the frames of a block";
        EXPECT_EQ(block.setup->WordsPerFrame, words);
        EXPECT_EQ(block.setup->FramesPerInterrupt, frames);
        const std::size_t frameBytes = (static_cast<std::size_t>(words) + 5) * 2;
        ASSERT_EQ(block.length, frameBytes * static_cast<std::size_t>(frames));
        ASSERT_GE(block.frames.size(), block.length);
        double bitsPerFrame = 0;
        for (int w = 0; w < words; ++w) bitsPerFrame += file.decom.Words[w].WordLen;
        double first = 0, last = 0;
        std::uint32_t flag13 = 0, flag14 = 0, counter = 0;
        setup::DecodeTimeTag(block.frames.data(), first, flag13, counter, flag14);
        setup::DecodeTimeTag(block.frames.data() + frameBytes * (frames - 1), last, flag13, counter,
                             flag14);
        ASSERT_GT(last, first);
        const double measured = (frames - 1) * bitsPerFrame / (last - first);
        EXPECT_NEAR(measured, bitRate, bitRate * 0.01);
    }

    fs::path savedFolder_;
};

TEST_F(DemoRootTest, SetupFilesAreWhatTheGeneratorWrites) {
    // Stale files (a record that grew, a default that changed) show here.
    for (const DemoRoot& demo : kDemoRoots) {
        SCOPED_TRACE(demo.folder);
        const fs::path folder = fs::path(root_) / demo.folder;
        fs::create_directories(folder);
        std::vector<std::string> arguments;
        if (demo.generatorOption != nullptr) arguments.push_back(demo.generatorOption);
        arguments.push_back(folder.string());
        test::ChildProcess generator("orvane_demo_setups", arguments);
        ASSERT_EQ(generator.Wait(20000), 0);
        const int streams = static_cast<int>(demo.streams.size());
        for (int stream = 1; stream <= streams; ++stream) {
            SCOPED_TRACE(SetupName(demo, stream));
            const std::string committed = ReadWhole(
                kSourceFolder / demo.folder / "USER/SERVERFILES/DDBASE" / SetupName(demo, stream));
            ASSERT_FALSE(committed.empty());
            EXPECT_TRUE(ReadWhole(folder / SetupName(demo, stream)) == committed)
                << "regenerate the demo files";
        }
        EXPECT_FALSE(fs::exists(folder / SetupName(demo, streams + 1)));
    }
}

class DemoRootStartTest : public DemoRootTest, public ::testing::WithParamInterface<DemoRoot> {};

TEST_P(DemoRootStartTest, StartsCleanRunsEachStreamAtItsFilesRateAndFormatAndSavesOnSigterm) {
    const DemoRoot& demo = GetParam();
    const int streams = static_cast<int>(demo.streams.size());
    EnterCopyOf(demo);
    // The streams' blocks go out to other programs too: the test reads them there.
    WriteFile("EnableOrvaneSharedMemMode.txt", "");
    test::ChildProcess program("Orvane", {}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(program.Started());

    // The program answers an external controller once its streams have
    // started (their cards publish blocks while they load, before their
    // readers start): the blocks read below come after that.
    EXPECT_EQ(test::FirstControllerAnswer(), "CmdAck 1") << "the streams never started";
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    for (int stream = 1; stream <= streams; ++stream) {
        SCOPED_TRACE(SetupName(demo, stream));
        auto file = std::make_unique<setup::StreamSetup>();
        ASSERT_TRUE(setup::ReadSetupFile(Path("USER/SERVERFILES/DDBASE/" + SetupName(demo, stream)),
                                         *file));
        EXPECT_EQ(file->decom.eInputSource, 4) << "fed through the daughter card";
        const double rate =
            demo.streams[stream - 1] == RateFrom::Wend ? file->wend.BitRate : file->bitsync.BitRate;
        PublishedBlock block;
        ASSERT_TRUE(ReadPublishedBlock(stream - 1, Path("block.bin"), block, deadline))
            << "no blocks published";
        ExpectRateAndFormat(block, *file, rate);
    }
    ASSERT_TRUE(program.Running()) << "the program ended";
    program.Signal(SIGTERM);
    ASSERT_EQ(program.Wait(30000), 0);

    const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
    EXPECT_EQ(FailureLines(log), std::vector<std::string>{}) << log;
    const std::string library = ReadFile("SYSTEM/ERLOGS/Orvane_Dll.Log");
    ASSERT_FALSE(library.empty());
    EXPECT_EQ(FailureLines(library), std::vector<std::string>{});
    for (int stream = 1; stream <= streams; ++stream) {
        SCOPED_TRACE(stream);
        const std::regex loaded("Stream " + std::to_string(stream) + " Setup File \\S*/DDBASE/" +
                                SetupName(demo, stream) + " loaded");
        EXPECT_TRUE(std::regex_search(log, loaded)) << log;
        // Both demos' cards make every frame: every frame counted lost lies
        // in a block the reader missed, however many the host's stalls cost.
        std::smatch counts;
        const std::regex blocks("Stream " + std::to_string(stream) +
                                " blocks (\\d+), lost frames (\\d+), missed blocks \\d+, "
                                "frames in missed blocks (\\d+)");
        ASSERT_TRUE(std::regex_search(log, counts, blocks));
        EXPECT_GT(std::stoul(counts[1]), 0u);
        EXPECT_EQ(std::stoul(counts[2]), std::stoul(counts[3])) << counts[0];
    }

    const std::string last = ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last");
    for (int stream = 1; stream <= streams; ++stream) {
        const std::string name = SetupName(demo, stream);
        EXPECT_NE(last.find("Stream_" + std::to_string(stream - 1) + "=" +
                            name.substr(0, name.rfind('.'))),
                  std::string::npos)
            << last;
    }
    EXPECT_NE(
        ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos").find("[ORVANE Position Area Main]"),
        std::string::npos);
}

// A termination signal that comes while the program starts on the virtual
// cards (opening them takes the longest, then starting the streams) ends the
// start at its next step: the program closes in order and starts no stream
// unless the signal came while they started (or, on a loaded machine, after
// the start had finished, when it went at the start's end). The signal was
// seen only once the main loop ran, after the whole start: every stream
// started and ran for seconds before the close.
TEST_F(DemoRootTest, ATerminationSignalWhileTheProgramStartsEndsTheStartAtItsNextStep) {
    EnterCopyOf(kDemoRoots[1]);
    const std::string stopLine = "A close was asked for: the start ends before ";
    // Where the start may end, and whether it had shown the window by then.
    struct Stop {
        const char* before;
        bool windowShown;
    };
    const Stop stops[] = {{"opening the cards", false},       {"building the menus", false},
                          {"loading the setup files", false}, {"showing the window", false},
                          {"the deferred start", true},       {"starting the streams", true},
                          {"restoring the windows", true}};
    struct Moment {
        const char* logLine;  // the signal goes as soon as the log shows it
        int signal;
        std::vector<std::string> stops;  // where the start may end
    };
    const Moment moments[] = {
        {"---- Creating Shared Memory", SIGINT, {"opening the cards", "building the menus"}},
        {"---- Creating Card Class", SIGTERM, {"building the menus"}},
        {"__gListDragDrop created",
         SIGINT,
         {"loading the setup files", "showing the window", "the deferred start",
          "starting the streams", "restoring the windows"}},
        {"---- Setup Done Successfully",
         SIGTERM,
         {"showing the window", "the deferred start", "starting the streams",
          "restoring the windows", ""}},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(std::string(moment.logLine) +
                     (moment.signal == SIGINT ? ", SIGINT" : ", SIGTERM"));
        fs::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        test::ChildProcess program("Orvane", {}, {"QT_QPA_PLATFORM=offscreen"});
        ASSERT_TRUE(program.Started());
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (ReadFile("SYSTEM/ERLOGS/Orvane.Log").find(moment.logLine) == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the start never got there";
            ASSERT_TRUE(program.Running()) << "the program ended on its own";
            std::this_thread::sleep_for(2ms);
        }
        program.Signal(moment.signal);
        EXPECT_EQ(program.Wait(60000), 0) << "the signal was lost: the program runs on";
        const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
        EXPECT_NE(log.find("At CloseProgram()"), std::string::npos) << log;
        // Where the start ended; empty when it had finished.
        const std::size_t at = log.find(stopLine);
        const std::string step =
            at == std::string::npos
                ? ""
                : log.substr(at + stopLine.size(),
                             log.find_first_of("\r\n", at) - at - stopLine.size());
        EXPECT_NE(std::find(moment.stops.begin(), moment.stops.end(), step), moment.stops.end())
            << "ended before \"" << step << "\": " << log;
        if (at != std::string::npos) {
            EXPECT_EQ(log.find(stopLine, at + 1), std::string::npos) << "ended twice";
        }
        // No stream started before they were started, nor any step after.
        EXPECT_EQ(log.find(" blocks ") != std::string::npos,
                  step.empty() || step == "restoring the windows")
            << log;
        for (const Stop& stop : stops) {
            if (step != stop.before) continue;
            EXPECT_EQ(log.find("---- Setup Done Successfully") != std::string::npos,
                      stop.windowShown || step == "showing the window")
                << log;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothDemos, DemoRootStartTest, ::testing::ValuesIn(kDemoRoots),
                         [](const ::testing::TestParamInfo<DemoRoot>& info) {
                             return std::string(info.param.generatorOption != nullptr
                                                    ? "VirtualCards"
                                                    : "Simulation");
                         });

}  // namespace
