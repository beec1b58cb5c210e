// The program as a user starts it, in a root folder of its own on simulated
// cards: its streams run, a second copy is refused, SIGTERM or SIGINT closes
// it in order, and the options file stays as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

#include "ControllerAnswer.h"
#include "ProgramRoot.h"
#include "driver/card/SharedMemOutBlock.h"
#include "setup/files/SetupRecordFile.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/NonRegularFiles.h"

namespace {

using test::kOffscreen;

class ProgramTest : public test::ProgramRoot {
  protected:
    // A file's bytes and when it was last changed.
    struct FileState {
        std::string bytes;
        std::int64_t modifiedNs = 0;
        bool operator==(const FileState&) const = default;
    };
    FileState StateOf(const std::string& relative) const {
        struct stat info {};
        if (::stat(Path(relative).c_str(), &info) != 0) return {};
        return {ReadFile(relative),
                std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
    }
    // Whether the stream has delivered a block, as another program sees it
    // in the shared-memory output, before the deadline. (A stream fed by its
    // idle simulator delivers about one block a second; a loaded machine can
    // take seconds to start the program.)
    bool DeliversABlock(int stream, std::chrono::steady_clock::time_point deadline) const {
        const std::string number = std::to_string(stream);
        do {
            test::ChildProcess reader(
                "sharedmem_reader", {driver::kSharedMemMappingName + number,
                                     driver::kSharedMemEventName + number, "1", Path("block.bin")});
            if (reader.Wait(60000) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // The file as the server left it, an hour ago.
    void WriteOldFile(const std::string& relative, const std::string& bytes) const {
        WriteFile(relative, bytes);
        timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Path(relative).c_str(), times, 0), 0);
    }
};

TEST_F(ProgramTest, RunsItsStreamsRefusesASecondCopyAndClosesOnSignals) {
    // The options file is the server's too: the program reads it and leaves
    // it, and its backup, exactly as they were.
    const std::string options = "SYSTEM/OPTIONS/Server8xOptions.Opt";
    MakeFolder("SYSTEM/OPTIONS");
    WriteOldFile(options,
                 "[DIRS]\r\nProjectDir=D:\\SERVER\\PROJECT\\\r\n"
                 "[OPERATIONS]\r\nRxStatusSampleRateHz=20\r\n");
    WriteOldFile(options + ".BAK", "[OPERATIONS]\r\nRxStatusSampleRateHz=10\r\n");
    const FileState optionsBefore = StateOf(options);
    const FileState backupBefore = StateOf(options + ".BAK");
    // The streams' blocks go out to other programs too: the test waits there
    // until both streams run.
    WriteFile("EnableOrvaneSharedMemMode.txt", "");

    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        test::ChildProcess program("Orvane", {}, kOffscreen);
        ASSERT_TRUE(program.Started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int stream : {0, 1}) EXPECT_TRUE(DeliversABlock(stream, deadline)) << stream;
        ASSERT_TRUE(program.Running()) << "the program ended on its own";

        test::ChildProcess second("Orvane", {}, kOffscreen);
        EXPECT_EQ(second.Wait(20000), 3) << "a second copy runs";

        program.Signal(signal);
        ASSERT_EQ(program.Wait(20000), 0);

        const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
        EXPECT_NE(log.find("---- Setup Done Successfully"), std::string::npos);
        EXPECT_NE(log.find("At CloseProgram()"), std::string::npos);
        // Both simulated cards' streams ran. The simulated cards make every
        // frame, so every frame counted lost lies in a block the thread
        // missed (how many it misses depends on the machine's load); the
        // count is never one of late wake-ups or jittering time tags. The
        // blocks a reader could not take close the line.
        const std::regex counts(
            R"(Stream (\d) blocks (\d+), lost frames (\d+), missed blocks (\d+), frames in missed blocks (\d+), blocks not taken \d+)");
        int streams = 0;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), counts);
             it != std::sregex_iterator(); ++it, ++streams) {
            SCOPED_TRACE(it->str());
            EXPECT_GT(std::stoul((*it)[2]), 0u);
            EXPECT_EQ(std::stoul((*it)[3]), std::stoul((*it)[5]));
        }
        EXPECT_GE(streams, 2);
        EXPECT_TRUE(std::filesystem::exists(Path("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last")));
        EXPECT_NE(ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos")
                      .find("[ORVANE Position Area Main]"),
                  std::string::npos);
        EXPECT_TRUE(StateOf(options) == optionsBefore) << ReadFile(options);
        EXPECT_TRUE(StateOf(options + ".BAK") == backupBefore) << ReadFile(options + ".BAK");
    }
}

// SIGTERM and SIGINT close the program in order from the first moment of its
// `main`, before its application object exists: taken only once that was
// built (20-50 ms after the launch, later under load), a signal before it
// ended the program by the signal. The launcher here holds the two signals
// at first, as one may: a signal sent before `main` begins waits for it.
// A start that a signal has ended starts no stream.
TEST_F(ProgramTest, ASignalFromTheFirstMomentOfItsMainClosesTheProgramInOrder) {
    struct Row {
        int afterLaunchMs;
        int signal;
    };
    for (const Row& row :
         {Row{0, SIGTERM}, Row{0, SIGINT}, Row{10, SIGTERM}, Row{20, SIGINT}, Row{30, SIGTERM}}) {
        SCOPED_TRACE(std::to_string(row.afterLaunchMs) + " ms, " +
                     (row.signal == SIGTERM ? "SIGTERM" : "SIGINT"));
        std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        test::ChildProcess program("Orvane", {}, kOffscreen, {}, {SIGTERM, SIGINT});
        ASSERT_TRUE(program.Started());
        std::this_thread::sleep_for(std::chrono::milliseconds(row.afterLaunchMs));
        program.Signal(row.signal);
        ASSERT_EQ(program.Wait(30000), 0) << "not closed in order";
        const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
        EXPECT_NE(log.find("At CloseProgram()"), std::string::npos) << log;
        EXPECT_EQ(log.find(" blocks "), std::string::npos) << "a stream started: " << log;
    }
}

// A signal closes the program as the window manager's close does: the main
// window's close keeps the places of the windows shown, and only then are
// they closed. The signal quit the application instead, which closed the
// other windows first, in no fixed order, and stream 1's setup window,
// restored at the start, was saved as hidden in some runs.
TEST_F(ProgramTest, ASignalCloseKeepsTheSetupWindowShownForTheNextStart) {
    MakeFolder("SYSTEM/OPTIONS");
    WriteFile("SYSTEM/OPTIONS/Server8xOptions.Opt", "[OPERATIONS]\r\nDisplayLastHwSetup=YES\r\n");
    WriteFile("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last", "[FileNameArea]\r\n");
    const std::string places = "SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos";
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteFile(places, "[ORVA Position Area OrvaNum_0]\r\nCard 1_WasVisible=YES\r\n");
        test::ChildProcess program("Orvane", {}, kOffscreen);
        ASSERT_TRUE(program.Started());
        // The setup window is shown by then.
        ASSERT_EQ(test::FirstControllerAnswer(), "CmdAck 1") << "the start never finished";
        program.Signal(round % 2 == 0 ? SIGTERM : SIGINT);
        ASSERT_EQ(program.Wait(30000), 0);
        EXPECT_NE(ReadFile(places).find("Card 1_WasVisible=YES"), std::string::npos)
            << ReadFile(places);
    }
}

// The command line's "=" file is taken only by the rule every name a stream
// takes goes through: one stream 1 cannot take, or one that does not load,
// is refused with one line that says why, the stream loads its last setup
// file instead, and the close keeps that. A FIFO or a link to /dev/zero was
// refused at the load, but the close wrote its name over the stream's entry
// and the next start failed on it again; a damaged file the same; a folder
// was said not to exist. A line break or a carriage return never reaches the
// name (the command line drops blanks and line ends), and a name too long
// for the file is cut to a file name's length.
TEST_F(ProgramTest, ACommandLineSetupFileStreamOneCannotTakeLeavesItsLastFileForTheNextStart) {
    const std::string ddbase = "USER/SERVERFILES/DDBASE/";
    MakeFolder(ddbase);
    const auto writeSetup = [this, &ddbase](const std::string& name, std::int16_t words) {
        auto setup = std::make_unique<setup::StreamSetup>();
        setup::SetStreamSetupDefaults(*setup);
        setup->decom.WordsPerFrame = words;
        return setup::WriteSetupFile(Path(ddbase + name), setup::SetupFileVersions{}, *setup);
    };
    ASSERT_TRUE(writeSetup("GOOD.BOV", 120));
    ASSERT_TRUE(writeSetup("OTHER.BOV", 90));
    ASSERT_TRUE(writeSetup("L\nM.BOV", 77));
    ASSERT_TRUE(writeSetup("L\rM.BOV", 77));
    WriteFile(ddbase + "DAMAGED.BOV", "not a setup file");
    MakeFolder(ddbase + "FOLDER.BOV");
    ASSERT_TRUE(test::kNonRegularFiles[0].make(Path(ddbase + "PIPE.BOV")));
    ASSERT_TRUE(test::kNonRegularFiles[1].make(Path(ddbase + "ZERO.BOV")));
    const std::string longName(1100, 'N');
    struct Row {
        std::string argument;
        std::string line;  // what the first start logs of it
        std::string kept;  // stream 1's entry after the close
    };
    const std::string file = "Stream 1 Setup File \"" + Path(ddbase);
    const Row rows[] = {
        {"-S=L\nM", "The Setup File " + Path(ddbase) + "LM.BOV does not exist", "GOOD"},
        {"-S=L\rM", "The Setup File " + Path(ddbase) + "LM.BOV does not exist", "GOOD"},
        {"-S=" + longName, file + "NNNNNNNNNN", "GOOD"},
        {"-S=pipe", file + "PIPE.BOV\" not loaded (not a regular file)", "GOOD"},
        {"-S=zero", file + "ZERO.BOV\" not loaded (not a regular file)", "GOOD"},
        {"-S=folder", file + "FOLDER.BOV\" not loaded (a folder)", "GOOD"},
        {"-S=damaged",
         "Stream 1 Setup File " + Path(ddbase) +
             "DAMAGED.BOV could not be loaded, the stream keeps its setup",
         "GOOD"},
        // A file stream 1 takes is its file from then on.
        {"-S=other", "Stream 1 Setup File " + Path(ddbase) + "OTHER.BOV loaded", "OTHER"},
    };
    const std::string lastFile = "SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last";
    const std::string logFile = "SYSTEM/ERLOGS/Orvane.Log";
    // Runs the program until its start has read the last setup files, then
    // closes it in order.
    const auto runOnce = [&](const std::vector<std::string>& arguments) {
        std::filesystem::remove(Path(logFile));
        test::ChildProcess program("Orvane", arguments, kOffscreen);
        ASSERT_TRUE(program.Started());
        EXPECT_TRUE(test::Eventually(
            [&] {
                return ReadFile(logFile).find("---- Setup Done Successfully") != std::string::npos;
            },
            std::chrono::seconds(60)))
            << ReadFile(logFile);
        program.Signal(SIGTERM);
        ASSERT_EQ(program.Wait(30000), 0);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument.substr(0, 16));
        WriteFile(lastFile, "[FileNameArea]\r\nStream_0=GOOD\r\n");
        ASSERT_NO_FATAL_FAILURE(runOnce({row.argument}));
        const std::string first = ReadFile(logFile);
        EXPECT_NE(first.find(row.line), std::string::npos) << first;
        EXPECT_NE(first.find("Stream 1 Setup File " + Path(ddbase) + row.kept + ".BOV loaded"),
                  std::string::npos)
            << first;
        const std::string kept = ReadFile(lastFile);
        EXPECT_NE(kept.find("Stream_0=" + row.kept + "\r\n"), std::string::npos) << kept;

        // The next start, without the option, loads the file kept.
        ASSERT_NO_FATAL_FAILURE(runOnce({}));
        const std::string next = ReadFile(logFile);
        EXPECT_NE(next.find("Stream 1 Setup File " + Path(ddbase) + row.kept + ".BOV loaded"),
                  std::string::npos)
            << next;
        EXPECT_EQ(next.find("could not be loaded"), std::string::npos) << next;
    }
}

}  // namespace
