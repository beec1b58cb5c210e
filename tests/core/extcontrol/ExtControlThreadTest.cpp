// The block and event as two processes see them, and the control thread's
// hand-over to a GUI thread that this test plays.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "common/ProgramLog.h"
#include "common/ScratchRoot.h"
#include "core/extcontrol/ExtControlMemory.h"
#include "core/extcontrol/ExtControlThread.h"
#include "platform/Event.h"
#include "platform/Mapping.h"

namespace test {
namespace {

using namespace core::extcontrol;
using namespace std::chrono_literals;

TEST(ExtControlMemoryTest, TheBlockAndEventAreCreatedOnceAndSharedByName) {
    orvaneextctrlsharedmemclass program;
    ASSERT_NE(program.Block(), nullptr);
    ASSERT_NE(program.Event(), nullptr);
    EXPECT_EQ(program.Block()->CmdAck, 0);  // created zero-filled
    program.Block()->Stream = 5;

    orvaneextctrlsharedmemclass controller;
    ASSERT_NE(controller.Block(), nullptr);
    EXPECT_EQ(controller.Block()->Stream, 5);
    // Auto-reset: one set releases one wait.
    controller.Event()->Set();
    EXPECT_EQ(program.Event()->Wait(0), platform::WaitResult::Signalled);
    EXPECT_EQ(program.Event()->Wait(0), platform::WaitResult::Timeout);
}

TEST(ExtControlMemoryTest, AMappingTooSmallForTheBlockIsNotUsed) {
    auto small = platform::Mapping::Create(kExtControlMemoryName, 64).mapping;
    ASSERT_NE(small, nullptr);
    orvaneextctrlsharedmemclass memory;
    EXPECT_EQ(memory.Block(), nullptr);
    EXPECT_NE(memory.Event(), nullptr);
}

// The GUI thread's queue: the control thread posts, the test runs.
class GuiQueue {
  public:
    void Post(GuiHandOver::Work work) {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(std::move(work));
        posted_.notify_all();
    }
    // Waits for the next posted call; false when none came.
    bool Next(GuiHandOver::Work& work) {
        std::unique_lock<std::mutex> hold(lock_);
        if (!posted_.wait_for(hold, 10s, [&] { return !queue_.empty(); })) return false;
        work = std::move(queue_.front());
        queue_.pop_front();
        return true;
    }

  private:
    std::mutex lock_;
    std::condition_variable posted_;
    std::deque<GuiHandOver::Work> queue_;
};

class ExtControlThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        thread_ = std::make_unique<orvaneextcontrolclassthread>([this](ExtControlBlock& block) {
            ++runs_;
            block.CmdAck = block.Cmd + 100;
        });
        thread_->SetWindow([this](GuiHandOver::Work work) { gui_.Post(std::move(work)); });
        thread_->Resume();
    }

    // A controller's command: the block written, then the event set.
    void Command(std::int32_t cmd) {
        controller_.Block()->Cmd = cmd;
        controller_.Event()->Set();
    }

    // The close, on the GUI thread; a deadlock is reported, not waited out.
    void TerminateWithin() {
        auto done = std::async(std::launch::async, [this] { thread_->Terminate(); });
        ASSERT_EQ(done.wait_for(20s), std::future_status::ready) << "the close deadlocks";
    }

    GuiQueue gui_;
    orvaneextctrlsharedmemclass controller_;
    int runs_ = 0;
    std::unique_ptr<orvaneextcontrolclassthread> thread_;
};

TEST_F(ExtControlThreadTest, EachCommandRunsOnTheGuiThreadOneAtATime) {
    for (std::int32_t cmd : {9, 11}) {
        Command(cmd);
        GuiHandOver::Work work;
        ASSERT_TRUE(gui_.Next(work));
        work();
        EXPECT_EQ(controller_.Block()->CmdAck, cmd + 100);
    }
    EXPECT_EQ(runs_, 2);
    TerminateWithin();
}

TEST_F(ExtControlThreadTest, TheCloseEndsTheThreadWhileACommandWaitsForTheGuiThread) {
    Command(13);
    GuiHandOver::Work pending;
    ASSERT_TRUE(gui_.Next(pending));  // the thread now waits for the GUI thread
    TerminateWithin();
    // The GUI thread reaches the posted call only after the close: it does nothing.
    pending();
    EXPECT_EQ(runs_, 0);
    EXPECT_EQ(controller_.Block()->CmdAck, 0);
    // The close's wake-up is not left for a later run to take as a command.
    EXPECT_EQ(controller_.Event()->Wait(0), platform::WaitResult::Timeout);
}

TEST_F(ExtControlThreadTest, ACloseBeforeAnyCommandEndsTheWait) { TerminateWithin(); }

// Another program waits on the public event too (a script's `orvane_event
// wait`). It queues while the thread runs a command, so the thread is behind
// it in the event's queue from then on: a close that set the event would
// wake the other program, never the thread.
TEST_F(ExtControlThreadTest, TheCloseEndsTheThreadWhileAnotherProgramWaitsOnTheEvent) {
    Command(9);
    GuiHandOver::Work work;
    ASSERT_TRUE(gui_.Next(work));
    orvaneextctrlsharedmemclass foreign;
    auto foreignWait = std::async(std::launch::async, [&] { return foreign.Event()->Wait(30'000); });
    std::this_thread::sleep_for(200ms);  // the other program blocks first
    work();                              // then the thread waits again, behind it

    auto done = std::async(std::launch::async, [this] { thread_->Terminate(); });
    const bool ended = done.wait_for(20s) == std::future_status::ready;
    // Let both waits go, whatever happened, so that the test itself ends.
    for (int i = 0; i < 2 && !ended; ++i) controller_.Event()->Set();
    EXPECT_TRUE(ended) << "the close waits for a wake-up that went to another program";
    done.wait();
    // The close left the event alone: the other program still waits.
    EXPECT_EQ(foreignWait.wait_for(300ms), std::future_status::timeout);
    controller_.Event()->Set();
    EXPECT_EQ(foreignWait.get(), platform::WaitResult::Signalled);
}

// The program meets a mapping that another program made too small: its
// control thread never takes a command from it, and the log says so once.
class ExtControlTooSmallTest : public ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("SYSTEM/ERLOGS");
        common::OpenProgramLog(false, "7.1", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    }
    void TearDown() override {
        common::CloseProgramLog(false);
        ScratchRoot::TearDown();
    }
    int LinesNaming(const std::string& text) const {
        const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
};

TEST_F(ExtControlTooSmallTest, AMappingTooSmallForTheBlockIsLoggedOnceAndNeverUsed) {
    auto small = platform::Mapping::Create(kExtControlMemoryName, 64).mapping;
    ASSERT_NE(small, nullptr);
    GuiQueue gui;
    int runs = 0;
    orvaneextcontrolclassthread thread([&runs](ExtControlBlock&) { ++runs; });
    thread.SetWindow([&gui](GuiHandOver::Work work) { gui.Post(std::move(work)); });
    thread.Resume();
    orvaneextctrlsharedmemclass controller;
    for (int command = 0; command < 2; ++command) {
        controller.Event()->Set();
        GuiHandOver::Work work;
        ASSERT_TRUE(gui.Next(work));
        work();
    }
    thread.Terminate();
    common::CloseProgramLog(false);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(LinesNaming("Ext Ctrl shared memory is 64 bytes, the block needs 264528"), 1)
        << ReadFile("SYSTEM/ERLOGS/Orvane.Log");
}

}  // namespace
}  // namespace test
