// The real Orvane under the stand-in Sarvex server, in a root folder of its
// own on simulated cards: every server code's effect and acknowledgement,
// the heartbeat and closing bytes, the per-block signals, both close paths,
// and a server that dies under the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "ProgramRoot.h"
#include "setup/files/SetupRecordFile.h"
#include "support/ChildProcess.h"

namespace {

using test::kOffscreen;

class ServerLinkProgramTest : public test::ProgramRoot {
  protected:
    void SetUp() override {
        ProgramRoot::SetUp();
        StartServer();
    }

    // A new stand-in server, which launches the program once.
    void StartServer() {
        StopServer();
        server_ = std::make_unique<test::ChildProcess>("orvane_standin_server",
                                                       std::vector<std::string>{"--root", root_},
                                                       kOffscreen, test::ChildPipes{true, true});
        ASSERT_EQ(server_->ReadLine(), "ready");
    }

    // Ending its input ends the stand-in, which ends the program it launched.
    void StopServer() {
        if (!server_) return;
        server_->CloseInput();
        server_->Wait(30000);
        server_.reset();
    }

    // One command to the stand-in server and its answer.
    std::string Ask(const std::string& command) {
        EXPECT_TRUE(server_->WriteLine(command)) << command;
        return server_->ReadLine(30000);
    }

    // Launches the program and waits until it runs.
    int Launch() {
        const std::string launched = Ask("launch");
        EXPECT_EQ(launched.rfind("launched ", 0), 0u) << launched;
        EXPECT_EQ(Ask("wait state 6 20000"), "state 6");
        return launched.size() > 9 ? std::stoi(launched.substr(9)) : -1;
    }

    // A field of the stand-in's report line ("ack" is not the end of "playback").
    long Reported(const std::string& field) {
        const std::string report = Ask("report");
        std::smatch match;
        if (!std::regex_search(report, match, std::regex("(^| )" + field + " (\\d+)"))) return -1;
        return std::stol(match[2]);
    }

    void WriteSetupFile(const std::string& baseName, int framesPerInterrupt) {
        MakeFolder("USER/SERVERFILES/DDBASE");
        auto setup = std::make_unique<setup::StreamSetup>();
        setup::SetStreamSetupDefaults(*setup);
        setup->decom.FramesPerInterrupt = framesPerInterrupt;
        ASSERT_TRUE(setup::WriteSetupFile(Path("USER/SERVERFILES/DDBASE/" + baseName + ".BOV"),
                                          setup::SetupFileVersions{}, *setup));
    }

    void TearDown() override {
        StopServer();
        ProgramRoot::TearDown();
    }

    // Closes the program in order and waits for its end.
    void CloseInOrder() {
        Ask("code 3");
        EXPECT_EQ(Ask("wait-exit 20000"), "exit 0");
    }

    // The block count of a "blocks" answer, or -1 without a block.
    static long BlockCount(const std::string& answer) {
        std::smatch match;
        if (!std::regex_search(answer, match, std::regex("^blocks \\d+ (\\d+)"))) return -1;
        return std::stol(match[1]);
    }

    std::string Log() const { return ReadFile("SYSTEM/ERLOGS/Orvane.Log"); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    std::unique_ptr<test::ChildProcess> server_;
};

TEST_F(ServerLinkProgramTest, EachCodeTakesEffectAndIsAcknowledged) {
    Launch();
    EXPECT_EQ(Ask("wait-alive").rfind("alive ", 0), 0u);

    // 1: the window takes the server's place and reports its height.
    EXPECT_EQ(Ask("place 700 30 40 0"), "ok");
    EXPECT_EQ(Ask("code 1"), "ok");
    EXPECT_EQ(Ask("ack").rfind("ack ", 0), 0u);
    // 2 does nothing, 5 brings the window to the front; both are taken.
    for (const char* code : {"code 2", "code 5"}) {
        SCOPED_TRACE(code);
        Ask(code);
        EXPECT_EQ(Ask("ack").rfind("ack ", 0), 0u);
    }

    // 6: the options are read again (the log shows it at the end).
    Ask("code 6");
    EXPECT_EQ(Ask("ack").rfind("ack ", 0), 0u);

    // 7: each stream loads the setup file the server names, from DDBASE only.
    WriteSetupFile("PROJA", 2);
    MakeFolder("SYSTEM/elsewhere");
    std::filesystem::copy_file(Path("USER/SERVERFILES/DDBASE/PROJA.BOV"),
                               Path("SYSTEM/elsewhere/OUTSIDE.BOV"));
    Ask("project 0 PROJA.BOV");
    Ask("project 1 ../../../SYSTEM/elsewhere/OUTSIDE");
    Ask("code 7");
    EXPECT_EQ(Ask("ack").rfind("ack ", 0), 0u);
    EXPECT_EQ(Ask("wait state 7"), "state 7");

    // 8: the project goes, the streams run on.
    Ask("code 8");
    EXPECT_EQ(Ask("ack").rfind("ack ", 0), 0u);
    EXPECT_EQ(Ask("wait state 6"), "state 6");

    // 10 then 9: playback shows the streams the server flags, live again after.
    Ask("playback 1,1,0,1");
    Ask("code 10");
    EXPECT_EQ(Ask("ack").rfind("ack ", 0), 0u);
    EXPECT_EQ(Ask("wait playback 1"), "playback 1");
    Ask("code 9");
    EXPECT_EQ(Ask("ack").rfind("ack ", 0), 0u);
    EXPECT_EQ(Ask("wait playback 0"), "playback 0");
    EXPECT_GT(Reported("height"), 0);

    // Each delivered block moves its stream's counter and sets its event.
    for (int stream : {0, 1}) {
        const std::regex blocks("blocks " + std::to_string(stream) + " (\\d+) time .*");
        std::smatch first;
        std::smatch second;
        const std::string a = Ask("blocks " + std::to_string(stream));
        const std::string b = Ask("blocks " + std::to_string(stream));
        ASSERT_TRUE(std::regex_match(a, first, blocks)) << a;
        ASSERT_TRUE(std::regex_match(b, second, blocks)) << b;
        EXPECT_GT(std::stoul(second[1]), std::stoul(first[1]));
    }

    CloseInOrder();
    const std::string log = Log();
    for (const char* line : {"got message to reload options", "got message to load project",
                             "got message to unload project", "Playback shows 2 streams",
                             "got message to set to live mode"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    EXPECT_NE(
        log.find("Stream 1 Setup File " + Path("USER/SERVERFILES/DDBASE/PROJA.BOV") + " loaded"),
        std::string::npos)
        << log;
    // The second stream's name led outside DDBASE: only its base name was
    // tried, in DDBASE, where there is no such file.
    EXPECT_NE(log.find("Stream 2 Setup File \"" + Path("USER/SERVERFILES/DDBASE/OUTSIDE.BOV") +
                       "\" not loaded (no such file)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("elsewhere/OUTSIDE"), std::string::npos);
}

// The server counts a code as taken once it is acknowledged and never sends
// it again. A code sent as soon as the program is launched reaches it while
// it starts (a virtual card's attach takes a while): the program carries it
// out once its start has finished, a close included.
TEST_F(ServerLinkProgramTest, ACodeSentWhileTheProgramStartsIsCarriedOutAfterTheStart) {
    std::filesystem::remove(Path("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM"));
    WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt", "[card]\r\nbit-rate = 1000000\r\n");
    struct Row {
        const char* code;
        const char* logged;  // once carried out
        bool ends;
    };
    const Row rows[] = {
        {"code 6", "got message to reload options", false},
        {"code 7", "got message to load project", false},
        {"code 8", "got message to unload project", false},
        {"code 9", "got message to set to live mode", false},
        {"code 10", "got message to set to playback mode", false},
        {"code 3", "At CloseProgram()", true},
        {"code 4", "At CloseProgramImmediate()", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        ASSERT_NO_FATAL_FAILURE(StartServer());
        const std::string launched = Ask("launch");
        ASSERT_EQ(launched.rfind("launched ", 0), 0u) << launched;
        Ask(row.code);
        if (!row.ends) {
            EXPECT_EQ(Ask("ack 20000").rfind("ack ", 0), 0u);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!Logged(row.logged) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(Logged(row.logged)) << Log();
        if (row.ends) {
            EXPECT_EQ(Ask("wait-exit 20000"), "exit 0");
        } else {
            CloseInOrder();
        }
    }
}

// A project's name the stream cannot use is refused at the load with one
// line naming the file and the reason; the stream keeps its setup and its
// last setup file. A FIFO held the program in its open until a writer came,
// so the load and every code after it never ended; a folder was passed over
// without a word; a name with a line break loaded, and the close dropped the
// stream's entry, so the next start loaded nothing for it.
TEST_F(ServerLinkProgramTest, AProjectNameTheStreamCannotUseKeepsItsSetupAndSaysWhy) {
    const std::string ddbase = "USER/SERVERFILES/DDBASE/";
    const std::string lastFile = "SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last";
    struct Row {
        const char* project;  // as the stand-in takes it
        std::string file;     // the name's file in DDBASE
        std::function<void(const std::string& path)> make;
        std::string shown;  // the file as the line names it
        const char* reason;
    };
    const Row rows[] = {
        {"PIPE", "PIPE.BOV",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }, "PIPE.BOV",
         "not a regular file"},
        {"FOLDER", "FOLDER.BOV",
         [](const std::string& path) { ASSERT_TRUE(std::filesystem::create_directory(path)); },
         "FOLDER.BOV", "a folder"},
        {"L\\nM", "L\nM.BOV", [&](const std::string&) { WriteSetupFile("L\nM", 2); }, "L\\x0AM.BOV",
         "the name cannot be kept in OrvaneLast.last"},
    };
    WriteSetupFile("KEPT", 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.project);
        std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        WriteFile(lastFile, "[FileNameArea]\r\nStream_0=KEPT\r\n");
        ASSERT_NO_FATAL_FAILURE(row.make(Path(ddbase + row.file)));
        ASSERT_NO_FATAL_FAILURE(StartServer());
        Launch();
        Ask(std::string("project 0 ") + row.project);
        Ask("code 7");
        EXPECT_EQ(Ask("wait state 7 20000"), "state 7");
        CloseInOrder();
        EXPECT_TRUE(Logged("Stream 1 Setup File \"" + Path(ddbase + row.shown) + "\" not loaded (" +
                           row.reason + "), the stream keeps its setup"))
            << Log();
        EXPECT_NE(ReadFile(lastFile).find("Stream_0=KEPT\r\n"), std::string::npos)
            << ReadFile(lastFile);
        std::filesystem::remove_all(Path(ddbase + row.file));
    }
}

// A termination signal while the program starts ends its start, and the
// close follows; a code the server sent with the launch is acknowledged only
// if it is carried out. The code was read as the whole start ran on after
// the signal, acknowledged, and dropped by the close.
TEST_F(ServerLinkProgramTest,
       ACodeSentWithTheLaunchIsAcknowledgedOnlyIfCarriedOutWhenASignalEndsTheStart) {
    std::filesystem::remove(Path("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM"));
    WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt", "[card]\r\nbit-rate = 1000000\r\n");
    struct Row {
        const char* code;
        const char* carriedOut;
        const char* signalAt;  // the signal goes as soon as the log shows it
    };
    const Row rows[] = {
        {"code 7", "got message to load project", "---- Creating Card Class"},
        {"code 6", "got message to reload options", "---- Setup Done Successfully"},
        {"code 7", "got message to load project", "---- Setup Done Successfully"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.code) + ", signal at " + row.signalAt);
        std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        ASSERT_NO_FATAL_FAILURE(StartServer());
        const std::string launched = Ask("launch");
        ASSERT_EQ(launched.rfind("launched ", 0), 0u) << launched;
        Ask(row.code);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!Logged(row.signalAt)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the start never got there";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Ask("signal TERM");
        EXPECT_EQ(Ask("wait-exit 60000"), "exit 0");
        const std::string log = Log();
        EXPECT_NE(log.find("At CloseProgram()"), std::string::npos) << log;
        EXPECT_EQ(Reported("ack") > 0, Logged(row.carriedOut)) << log;
    }
}

// The server counts a code as taken once it is acknowledged, and never sends
// it again. Once the close has begun (here with a SIGTERM) the link takes no
// code: none is acknowledged or carried out, as after the shutdown codes.
// They were acknowledged and then dropped by the close.
TEST_F(ServerLinkProgramTest, ACodeAfterTheCloseHasBegunIsNeitherAcknowledgedNorCarriedOut) {
    struct Row {
        const char* code;
        const char* carriedOut;
        int afterSignalMs;
    };
    const Row rows[] = {
        {"code 6", "got message to reload options", 0},
        {"code 7", "got message to load project", 0},
        {"code 8", "got message to unload project", 0},
        {"code 7", "got message to load project", 20},
        {"code 6", "got message to reload options", 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.code) + " " + std::to_string(row.afterSignalMs) +
                     " ms after the signal");
        std::filesystem::remove(Path("SYSTEM/ERLOGS/Orvane.Log"));
        ASSERT_NO_FATAL_FAILURE(StartServer());
        Launch();
        const long acknowledged = Reported("ack");
        Ask("signal TERM");
        if (row.afterSignalMs > 0) Ask("sleep " + std::to_string(row.afterSignalMs));
        Ask(row.code);
        EXPECT_EQ(Ask("ack 300"), "no ack");
        EXPECT_EQ(Ask("wait-exit 20000"), "exit 0");
        EXPECT_EQ(Reported("ack"), acknowledged);
        const std::string log = Log();
        EXPECT_EQ(log.find(row.carriedOut), std::string::npos) << log;
        EXPECT_EQ(log.find("Received a mode Server Message"), std::string::npos) << log;
    }
}

TEST_F(ServerLinkProgramTest, CodesThatDoNotCountAreNotAcknowledged) {
    Launch();
    const std::string dropped[] = {"code 7 6", "code 0", "code 11", "code 6 0"};
    for (const std::string& code : dropped) {
        SCOPED_TRACE(code);
        Ask(code);
        EXPECT_EQ(Ask("ack 300"), "no ack");
    }
    EXPECT_EQ(Reported("state"), 6);
    CloseInOrder();
    EXPECT_FALSE(Logged("Received a mode Server Message"));
    EXPECT_FALSE(Logged("Received an unknown Server Message"));
}

TEST_F(ServerLinkProgramTest, LoadingAProjectEndsTheBertWindowAndItsMode) {
    // A virtual card (the driver has no BERT in simulation); the options
    // open the BERT window at start.
    std::filesystem::remove(Path("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM"));
    WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt", "[card]\r\nbit-rate = 1000000\r\n");
    MakeFolder("SYSTEM/OPTIONS");
    WriteFile("SYSTEM/OPTIONS/Server8xOptions.Opt",
              "[OPERATIONS]\r\nStartOrvaneInBertMode=YES\r\n");
    const std::string settings = "SYSTEM/HARDWARECONFIGURATION/OrvaBert.Cfg";
    Launch();
    EXPECT_FALSE(std::filesystem::exists(Path(settings))) << "written when the window closes";
    Ask("code 7");
    EXPECT_EQ(Ask("wait state 7"), "state 7");
    // The window wrote its settings as it closed.
    EXPECT_TRUE(std::filesystem::exists(Path(settings)));
    // The stream runs again: a block signalled after the load's, with a
    // higher count (the first wait may meet a signal left from before).
    // A wake-up can belong to a count already read (the count is raised before
    // its signal): wait until a higher one comes.
    const long first = BlockCount(Ask("blocks 0 20000"));
    ASSERT_GE(first, 0);
    long next = first;
    for (int wakeUps = 0; wakeUps < 10 && next == first; ++wakeUps)
        next = BlockCount(Ask("blocks 0 20000"));
    EXPECT_GT(next, first);
    CloseInOrder();
}

TEST_F(ServerLinkProgramTest, TheOrderlyCloseEndsWithAClosingBeat) {
    Launch();
    Ask("code 3");
    EXPECT_EQ(Ask("ack 300"), "no ack");
    EXPECT_EQ(Ask("wait-exit 20000"), "exit 0");
    EXPECT_EQ(Reported("closing"), 1);
    EXPECT_EQ(Reported("alive"), 0);
    EXPECT_TRUE(Logged("Got Shutdown Command From Server"));
    EXPECT_TRUE(Logged("At CloseProgram()"));
    EXPECT_TRUE(std::filesystem::exists(Path("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last")));
}

TEST_F(ServerLinkProgramTest, TheImmediateCloseSavesNothing) {
    Launch();
    const long heartbeat = Reported("heartbeat");
    Ask("code 4");
    EXPECT_EQ(Ask("ack 300"), "no ack");
    EXPECT_EQ(Ask("wait-exit 20000"), "exit 0");
    EXPECT_GE(Reported("heartbeat"), heartbeat);
    EXPECT_TRUE(Logged("Got Immediate Shutdown Command From Server"));
    EXPECT_TRUE(Logged("At CloseProgramImmediate()"));
    EXPECT_FALSE(std::filesystem::exists(Path("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last")));
    EXPECT_FALSE(std::filesystem::exists(Path("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos")));
}

TEST_F(ServerLinkProgramTest, AKilledServerLeavesTheProgramRunningAndClosingCleanly) {
    // The program outlives its parent, the stand-in: it becomes this test's child.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const int program = Launch();
    ASSERT_GT(program, 0);
    // Whatever fails below, the orphan does not outlive the test.
    struct Reaper {
        int pid;
        ~Reaper() {
            if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        }
    } reaper{program};
    EXPECT_EQ(Ask("blocks 0").rfind("blocks 0 ", 0), 0u);
    server_->Kill();
    ASSERT_EQ(server_->Wait(10000), -SIGKILL);

    // The program runs on for a while without its server.
    int status = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(::waitpid(program, &status, WNOHANG), 0) << "the program ended";
        ::usleep(100'000);
    }
    ::kill(program, SIGTERM);
    int reaped = 0;
    for (int i = 0; i < 400 && reaped == 0; ++i) {
        reaped = ::waitpid(program, &status, WNOHANG);
        if (reaped == 0) ::usleep(50'000);
    }
    if (reaped == 0) ::kill(program, SIGKILL);
    ASSERT_EQ(reaped, program) << "the program did not end on SIGTERM";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Logged("At CloseProgram()"));
}

}  // namespace
