/*
 * Runs the error log against a fake clock and a scratch folder and compares the files it writes
 * byte for byte. A line passes through two named mutexes on its way: one guards the timer that
 * supplies the time stamp, the other the file. The tests block each in turn, because the results
 * differ: a busy timer costs only a note on the line, while a busy log mutex costs the line
 * itself. The rest covers when a file is emptied, how stamps roll over and how concurrent writers
 * share one file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "ScratchRoot.h"
#include "common/ErrorLog.h"
#include "platform/Mutex.h"
#include "support/FakeClock.h"

namespace common {
namespace {

// 45 days, 13:07:09.25 into the year: day 45 is 14 February.
constexpr LocalDateTime kDay45{2024, 2, 14, 13, 7, 9, 250};

// The log is never handed clock_, yet its stamps follow it, so the clock must exist before a log
// is made.
class ErrorLogTest : public test::ScratchRoot {
  protected:
    std::string LogPath() const { return Path("Test.Log"); }
    std::string LogText() const { return ReadFile("Test.Log"); }

    test::FakeClock clock_{kDay45};
};

// Holds a named mutex on another thread until released.
class MutexHolder {
  public:
    // Returns only once the other thread has finished its wait, so the mutex is already taken when
    // the test goes on. A separate thread is needed because the test's own thread is the one that
    // must find it busy.
    explicit MutexHolder(const std::string& name) {
        thread_ = std::thread([this, name] {
            auto mutex = platform::Mutex::ProcessLocal(name);
            if (mutex) mutex->Wait(platform::kInfinite);
            // Set even when no mutex was obtained, since the constructor would otherwise spin for
            // ever.
            held_ = true;
            while (!release_) std::this_thread::yield();
            if (mutex) mutex->Release();
        });
        while (!held_) std::this_thread::yield();
    }
    // The flag must be set before the join, as the thread ends only after seeing it. The mutex is
    // free again once the destructor returns.
    ~MutexHolder() {
        release_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> held_{false}, release_{false};
    std::thread thread_;
};

TEST_F(ErrorLogTest, LineBytes) {
    struct Case {
        std::int32_t code;
        const char* text;
        double advance;
        const char* line;
    };
    // The advances add up over the rows: 9.25 s plus 1.5 gives 10.75, and 50.75 more gives 61.5,
    // which carries into 13:08:01.5. Codes are padded to six characters including the sign, and
    // longer ones are not cut.
    const Case cases[] = {
        {0, "T", 0.0, "000000  045:13:07:09.250000  T\r\n"},
        {0, "", 0.0, "000000  045:13:07:09.250000  \r\n"},
        {123456789, "x", 0.0, "123456789  045:13:07:09.250000  x\r\n"},
        {-5, "neg", 0.0, "-00005  045:13:07:09.250000  neg\r\n"},
        {255, "later", 1.5, "000255  045:13:07:10.750000  later\r\n"},
        {1, "next minute", 50.75, "000001  045:13:08:01.500000  next minute\r\n"},
    };
    kelerrorlog log(LogPath().c_str());
    std::string expected;
    for (const auto& c : cases) {
        clock_.Advance(c.advance);
        log.Write(c.text, c.code);
        expected += c.line;
    }
    EXPECT_EQ(LogText(), expected);
}

TEST_F(ErrorLogTest, StartOfTheYearStamp) {
    clock_.SetLocalNow({2024, 1, 1, 0, 0, 0, 500});
    kelerrorlog log(LogPath().c_str());
    log.Write("", 0);
    // Days count from 001, and the 500 milliseconds appear as six digits of microseconds.
    EXPECT_EQ(LogText(), "000000  001:00:00:00.500000  \r\n");
}

TEST_F(ErrorLogTest, MakingALogEmptiesItsFileButClosingDoesNot) {
    {
        kelerrorlog first(LogPath().c_str());
        first.Write("first", 0);
    }
    // Making the second log empties the file before any line is written.
    kelerrorlog second(LogPath().c_str());
    EXPECT_EQ(LogText(), "");
    second.Write("a", 0);
    second.CloseFile();
    second.Write("b", 0);  // reopens and appends: the closed log is not erased
    EXPECT_EQ(LogText(), "000000  045:13:07:09.250000  a\r\n000000  045:13:07:09.250000  b\r\n");
}

TEST_F(ErrorLogTest, DefaultFileIsEmptiedAtItsFirstLine) {
    WriteFile("ErrorLog.Log", "old run\r\n");
    kelerrorlog log;
    // Without a given path, making the log leaves the old file alone; the first Write empties it.
    EXPECT_EQ(ReadFile("ErrorLog.Log"), "old run\r\n");
    log.Write("new", 0);
    EXPECT_EQ(ReadFile("ErrorLog.Log"), "000000  045:13:07:09.250000  new\r\n");
    EXPECT_EQ(log.MutexName(), "ERRORLOGGING_ErrorLog" + std::to_string(::getpid()));
}

TEST_F(ErrorLogTest, MutexNameCarriesTheBaseNameAndProcessId) {
    MakeFolder("SYSTEM/ERLOGS");
    kelerrorlog log("\\SYSTEM\\ERLOGS\\LogFile.Log");
    EXPECT_EQ(log.MutexName(), "ERRORLOGGING_LogFile" + std::to_string(::getpid()));
    EXPECT_EQ(platform::Mutex::OpenNamed(log.MutexName()), nullptr)
        << "known in this process only: nothing in shared memory";
    // The backslash path is resolved below the scratch root, while the mutex name uses just the
    // file's base name.
    EXPECT_EQ(log.Path(), Path("SYSTEM/ERLOGS/LogFile.Log"));
}

TEST_F(ErrorLogTest, LineIsDroppedWhileAnotherThreadKeepsTheMutex) {
    kelerrorlog log(LogPath().c_str());
    {
        // The holder lives only in this block, so the mutex is free again for the second line.
        MutexHolder holder(log.MutexName());
        log.Write("dropped", 0);  // gives up after 100 ms
    }
    log.Write("kept", 0);
    EXPECT_EQ(LogText(), "000000  045:13:07:09.250000  kept\r\n");
}

TEST_F(ErrorLogTest, MutexLeftByADeadThreadStillTakesLines) {
    kelerrorlog log(LogPath().c_str());
    // The thread ends as owner, so the log has to take over an abandoned mutex. The second line
    // shows that the log then releases it properly.
    std::thread([&] {
        auto mutex = platform::Mutex::ProcessLocal(log.MutexName());
        ASSERT_TRUE(mutex);
        mutex->Wait(platform::kInfinite);  // and ends without releasing it
    }).join();
    log.Write("first", 0);
    log.Write("second", 0);
    EXPECT_EQ(LogText(),
              "000000  045:13:07:09.250000  first\r\n000000  045:13:07:09.250000  second\r\n");
}

TEST_F(ErrorLogTest, FailedTimerReadingIsReplacedAndNoted) {
    kelerrorlog log(LogPath().c_str());
    {
        // This holds the timer's mutex, not the log's, so the line is still written. The
        // substitute time comes from the same fake clock and gives the same stamp.
        MutexHolder holder(log.Timer().MutexName());
        log.Write("t", 3);
    }
    EXPECT_EQ(LogText(), "000003  045:13:07:09.250000  t  >>>> HAD TO USE THE CPU TIME\r\n");
}

TEST_F(ErrorLogTest, TimerBeyondTheYearIsRestarted) {
    clock_.SetLocalNow({2024, 12, 31, 23, 59, 59, 0});  // day 366 of a leap year
    kelerrorlog log(LogPath().c_str());
    // The timer started one second before the end of day 366, so ten seconds carry it past the
    // year. The restarted timer takes the new local time, five seconds into day 001.
    clock_.Advance(10.0);
    clock_.SetLocalNow({2025, 1, 1, 0, 0, 5, 0});
    log.Write("t", 0);
    EXPECT_EQ(LogText(), "000000  001:00:00:05.000000  t  >>>> HAD TO REINIT ErrorLog TIMER\r\n");
}

TEST_F(ErrorLogTest, BothNotesWhenTheRestartedTimerStillFails) {
    clock_.SetLocalNow({2024, 12, 31, 23, 59, 59, 0});
    kelerrorlog log(LogPath().c_str());
    clock_.Advance(10.0);
    clock_.SetLocalNow({2025, 0, 1, 0, 0, 0, 0});  // no such month: time of year 0
    log.Write("t", 0);
    // The notes appear in the order of the steps: the restart is tried first, then its failed
    // reading is replaced.
    EXPECT_EQ(LogText(),
              "000000  000:00:00:00.000000  t  >>>> HAD TO REINIT ErrorLog TIMER"
              "  >>>> HAD TO USE THE CPU TIME\r\n");
}

TEST_F(ErrorLogTest, OverlongTextIsCutToTheLineBuffer) {
    kelerrorlog log(LogPath().c_str());
    log.Write(std::string(20'000, 'x'), 0);
    const std::string text = LogText();
    // kLineSize counts the whole line with its ending, so the text is shortened and the \r\n
    // survives.
    ASSERT_EQ(text.size(), kelerrorlog::kLineSize);
    EXPECT_EQ(text.substr(text.size() - 3), "x\r\n");
}

TEST_F(ErrorLogTest, MissingFolderDropsLinesUntilItExists) {
    const std::string path = Path("LOGS/Test.Log");
    // Neither making the log nor writing creates the folder. Each Write tries to open the file
    // again, which is why the second line arrives without a new log object.
    kelerrorlog log(path.c_str());
    log.Write("lost", 0);
    MakeFolder("LOGS");
    log.Write("kept", 0);
    EXPECT_EQ(ReadFile("LOGS/Test.Log"), "000000  045:13:07:09.250000  kept\r\n");
}

TEST_F(ErrorLogTest, CallbackGetsEachWrittenLine) {
    std::vector<std::string> lines;
    kelerrorlog log(LogPath().c_str(), [&](const char* line) { lines.emplace_back(line); });
    log.Write("one", 7);
    ASSERT_EQ(lines.size(), 1u);
    // The callback receives the finished line, stamp and line ending included.
    EXPECT_EQ(lines[0], "000007  045:13:07:09.250000  one\r\n");
}

TEST_F(ErrorLogTest, WholeLinesFromManyThreadsAndLogObjects) {
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    // Two objects on one file share the mutex by the file's base name.
    kelerrorlog first(LogPath().c_str());
    kelerrorlog second(LogPath().c_str());
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            // Odd threads use one object and even threads the other, so both locking within an
            // object and locking between objects are exercised.
            kelerrorlog& log = t % 2 ? first : second;
            for (int i = 0; i < kLines; ++i) {
                log.Write("thread " + std::to_string(t) + " line " + std::to_string(i), t);
            }
        });
    }
    for (auto& writer : writers) writer.join();
    std::istringstream text(LogText());
    std::set<std::pair<int, int>> seen;
    for (std::string line; std::getline(text, line);) {
        // If a line cannot be parsed these stay -1, and the rebuilt line below then fails to
        // match.
        int code = -1, thread = -1, index = -1;
        std::sscanf(line.c_str(), "%d  045:13:07:09.250000  thread %d line %d", &code, &thread,
                    &index);
        char whole[96];
        // Rebuilding the line from the parsed numbers exposes any mixing of two writers. The \r
        // remains because getline removes only the \n, and the code equals the thread number.
        std::snprintf(whole, sizeof(whole), "%06d  045:13:07:09.250000  thread %d line %d\r",
                      thread, thread, index);
        ASSERT_EQ(line, whole);
        seen.emplace(thread, index);
    }
    // The set drops duplicates, so 8 * 200 = 1600 distinct pairs mean that no line was lost.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace common
