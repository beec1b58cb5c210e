/*
 * Starts real child processes and changes this process's own priority and affinity, then compares
 * the outcome with what the kernel reports. A helper program writes its process id, priority,
 * folder, descriptor state and arguments to a report file in the scratch folder, and the tests
 * wait for that file before they judge the start. Each started handle is put under a guard so that
 * no child outlives its test. The priority and affinity tests act on the test process itself, so
 * they set it back before they end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "ScratchRoot.h"
#include "common/ProcessControl.h"
#include "common/ProgramLog.h"
#include "platform/Process.h"
#include "support/ChildProcess.h"

namespace common {
namespace {

// Ends the process when the test leaves, passed or not.
struct ProcessGuard {
    // A reference, not a copy: KillProcess sets the handle to 0, so after a test has ended its
    // child the guard sees the null handle and does nothing.
    platform::Handle& process;
    ~ProcessGuard() { KillProcess(process); }
};

class ProcessControlTest : public test::ScratchRoot {
  protected:
    std::string Child() const { return test::ExecutableFolder() + "/common_test_child"; }

    // The child's report lines, once it has written them.
    std::vector<std::string> WaitForReport(const std::string& name) const {
        // The limit keeps a child that never reports from hanging the run; the steady clock is
        // unaffected by changes to the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(Path(name)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::istringstream text(ReadFile(name));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(ProcessControlTest, StartsAChildAndEndsIt) {
    // A descriptor without close-on-exec must not reach the child.
    const int leaked = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC
    ASSERT_GE(leaked, 0);
    platform::Handle process = 0;
    // With the escapes of the literal removed, the child is given a\"b, which must arrive as a"b.
    // The quotes around the path protect blanks in it, and the two blanks before "last" must not
    // create an empty argument.
    const std::string commandLine = "\"" + Child() + "\" report.txt \"two words\" a\\\"b  last";
    // With no application path, the program is taken from the first word of the command line.
    ASSERT_TRUE(StartProcess("", commandLine, true, process, root_));
    ProcessGuard guard{process};
    ::close(leaked);
    const auto report = WaitForReport("report.txt");
    ASSERT_EQ(report.size(), 8u);
    // Taken while the handle is valid, since KillProcess clears it and the id is needed
    // afterwards.
    const int pid = platform::ProcessIdOf(process);
    EXPECT_EQ(report[0], std::to_string(pid));
    EXPECT_EQ(report[1], "19");  // idle priority, from its first instruction
    // Both sides are resolved because the scratch path may contain symbolic links, which the
    // child's own view of its folder does not show.
    EXPECT_EQ(std::filesystem::canonical(report[2]), std::filesystem::canonical(root_));
    EXPECT_EQ(report[3], "closed");
    EXPECT_EQ(std::vector<std::string>(report.begin() + 4, report.end()),
              (std::vector<std::string>{"report.txt", "two words", "a\"b", "last"}));
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that was
    // not reaped would still answer 0, so the -1 further down proves both steps.
    EXPECT_EQ(::kill(pid, 0), 0);

    KillProcess(process);
    EXPECT_EQ(process, 0u);
    EXPECT_EQ(::kill(pid, 0), -1);  // ended and reaped
    EXPECT_EQ(errno, ESRCH);
    KillProcess(process);  // nothing for a null handle
}

// The program keeps SIGTERM and SIGINT blocked in every thread for its
// event loop: a program it starts must not inherit that, or it would no
// longer end on them. Before, a program started from a worker (which blocks
// the two) never ended on SIGTERM.
TEST_F(ProcessControlTest, AProgramStartedWhileTheTerminationSignalsAreBlockedEndsOnThem) {
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGTERM);
    sigaddset(&termination, SIGINT);
    sigset_t previous;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &termination, &previous), 0);
    platform::Handle process = 0;
    // The child inherits the signal mask of the thread that starts it, so the block must be in
    // force during this call. It is lifted before the assertion, so a failed start cannot leave
    // the later tests with blocked signals.
    const bool started = StartProcess("", "\"" + Child() + "\" report.txt", false, process, root_);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(started);
    ProcessGuard guard{process};
    // The report shows that the child is running its own program, so the signal below tests that
    // program and not a half-finished start.
    ASSERT_FALSE(WaitForReport("report.txt").empty());
    const int pid = platform::ProcessIdOf(process);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Ended: its state in /proc is "Z" until it is reaped.
    const auto ended = [pid] {
        // The first three fields of the file are the id, the name in parentheses and the state.
        // Splitting at blanks works because the helper's name has none.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string id, name, state;
        stat >> id >> name >> state;
        return state == "Z";
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ended() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended());
}

TEST_F(ProcessControlTest, ApplicationPathWithExeAndNormalPriority) {
    platform::Handle process = 0;
    // When an application path is given, the command line's first word is only the child's own
    // name, and its arguments start with the second. The ".EXE" ending is dropped to find the
    // file. No working folder is passed, so the report needs its full path.
    ASSERT_TRUE(StartProcess(Child() + ".EXE", "child " + Path("report.txt"), false, process, ""));
    ProcessGuard guard{process};
    const auto report = WaitForReport("report.txt");
    ASSERT_GE(report.size(), 5u);
    // Without the idle flag the child runs at the same priority as the test process, whatever that
    // is.
    EXPECT_EQ(report[1], std::to_string(::getpriority(PRIO_PROCESS, 0)));
    EXPECT_EQ(report[4], Path("report.txt"));
}

TEST_F(ProcessControlTest, MissingProgramLeavesTheHandle) {
    // An arbitrary value that must survive both failures; no process is behind it, so it gets no
    // guard.
    platform::Handle process = 1234;
    EXPECT_FALSE(StartProcess("\\TOOLS\\Ostrel.exe", "", false, process, ""));
    EXPECT_FALSE(StartProcess("", "", false, process, ""));
    EXPECT_EQ(process, 1234u);
}

TEST_F(ProcessControlTest, ProgramsOfTheSystemAreFoundAndGivenTheirArgumentsAsTheyAre) {
    // Beside the program, ignoring case, ".exe" dropped; then on PATH.
    EXPECT_EQ(platform::FindProgramFile("COMMON_TEST_CHILD.exe"), Child());
    EXPECT_EQ(platform::FindProgramFile("common_test_child"), Child());
    const std::string shell = platform::FindProgramFile("sh.exe");
    // The shell's folder differs between systems, so only the file name is fixed.
    EXPECT_TRUE(shell.ends_with("/sh")) << shell;
    for (const char* missing : {"NoSuchProgram.exe", ".exe", "", "\\TOOLS\\common_test_child"})
        EXPECT_EQ(platform::FindProgramFile(missing), "") << missing;

    // The list is passed on without any splitting or unquoting, so double blanks, quotes and
    // backslashes arrive unchanged. Its first element is the name the child sees for itself and is
    // not among the reported arguments.
    platform::Handle process = platform::StartProgram(
        Child(), {"viewer", Path("report.txt"), "two  words", "a\"b \\c\\"}, false, root_);
    ASSERT_NE(process, platform::kInvalidHandle);
    ProcessGuard guard{process};
    const auto report = WaitForReport("report.txt");
    EXPECT_EQ(std::vector<std::string>(report.begin() + 4, report.end()),
              (std::vector<std::string>{Path("report.txt"), "two  words", "a\"b \\c\\"}));
    platform::Handle none = platform::StartProgram("", {}, false, "");
    EXPECT_EQ(none, platform::kInvalidHandle);
}

TEST_F(ProcessControlTest, PriorityClassIsAppliedAndLogged) {
    OpenProgramLog(false, "1", 0, "Prio", "", "Prio");
    SetProcessPriority(true, true);  // high wins
    // Raising the priority needs a privilege that the test may lack, so the kernel's value decides
    // which log text is expected.
    const bool raised = ::getpriority(PRIO_PROCESS, 0) == -10;
    SetProcessPriority(false, false);
    CloseProgramLog(false);
    const std::string text = ReadFile("Prio.Log");
    if (raised) {
        EXPECT_NE(text.find("000000  "), std::string::npos);
        EXPECT_NE(text.find("  SETTING PRIORITY OF APPLICATION TO HIGH\r\n"), std::string::npos);
    } else {
        EXPECT_NE(text.find("000001  "), std::string::npos);
        EXPECT_NE(text.find("  COULD NOT SET PRIORITY OF APPLICATION TO HIGH\r\n"),
                  std::string::npos);
    }
    // The text starts at "PRIORITY" so that it matches both the success and the failure wording.
    EXPECT_NE(text.find("PRIORITY OF APPLICATION TO NORMAL\r\n"), std::string::npos);
    // Going from -10 back to 0 needs no privilege, so this holds whether or not the raise worked.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 0);
}

TEST_F(ProcessControlTest, AffinityKeepsPresentProcessors) {
    std::uint32_t systemMask = 0, count = 0, original = 0;
    ASSERT_TRUE(GetAffinityInfo(systemMask, count, original));
    ASSERT_GE(count, 1u);
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. With 4 processors the
    // result is 0xF.
    const std::uint32_t present = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
    EXPECT_EQ(systemMask & ~present, 0u);
    ASSERT_TRUE(SetProcessAffinity(0x1u));
    std::uint32_t mask = 0;
    GetAffinityInfo(systemMask, count, mask);
    EXPECT_EQ(mask, 0x1u);
    // Naming processors that do not exist is accepted; the mask read back must hold only present
    // ones.
    ASSERT_TRUE(SetProcessAffinity(0xFFFFFFFFu));
    GetAffinityInfo(systemMask, count, mask);
    EXPECT_EQ(mask & ~(present & systemMask), 0u);
    // The full set is demanded only if the process began with it, since its surroundings may
    // confine it to fewer.
    if (original == systemMask) {
        EXPECT_EQ(mask, present & systemMask);
    }
    EXPECT_FALSE(SetProcessAffinity(0));
    // Affinity belongs to the process, so without this the later tests would run with the changed
    // mask.
    SetProcessAffinity(original);
}

// A 32-bit mask names processors 0..31 only: on a larger machine the
// processors above keep their setting instead of being dropped.
TEST(AffinityMask, LeavesProcessorsAbove31AsTheyWere) {
    // A set built by hand makes the test independent of the machine. Processor 40 is cleared so
    // that code which simply switched on all the high ones would fail.
    cpu_set_t current;
    CPU_ZERO(&current);
    for (int cpu = 0; cpu < 64; ++cpu) CPU_SET(cpu, &current);
    CPU_CLR(40, &current);

    const cpu_set_t set = platform::WithLowAffinityMask(current, 0x0000000Fu);
    for (int cpu = 0; cpu < 32; ++cpu) EXPECT_EQ(CPU_ISSET(cpu, &set) != 0, cpu < 4) << cpu;
    for (int cpu = 32; cpu < 64; ++cpu) EXPECT_EQ(CPU_ISSET(cpu, &set) != 0, cpu != 40) << cpu;
    // 100 was never set, so the upper part must be copied and not filled.
    EXPECT_EQ(CPU_ISSET(100, &set), 0);
}

// The expectation follows the pointer size, so the test also holds in a 32-bit build, where true
// is expected.
TEST(IsWow64, NotOnA64BitProcess) { EXPECT_EQ(IsWow64(), sizeof(void*) == 4); }

}  // namespace
}  // namespace common
