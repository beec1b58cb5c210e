// The server link against the server's objects made in this process: what
// it opens and marks, which messages it takes, acknowledges and dispatches,
// the heartbeat, the block signal and what it reads of the server's memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/server/ServerEventThread.h"
#include "core/server/ServerLink.h"
#include "core/server/ServerSide.h"
#include "platform/Event.h"

namespace {

using namespace std::chrono_literals;
using namespace core::server;

// What the link asked of the window, in order.
class Window {
  public:
    ServerLinkHooks Hooks() {
        ServerLinkHooks hooks;
        hooks.postClose = [this](std::uintptr_t w, std::intptr_t l) {
            Add("close " + std::to_string(w) + " " + std::to_string(l));
        };
        hooks.postCommand = [this](std::uintptr_t code) { Add("command " + std::to_string(code)); };
        hooks.applySizePos = [this] { Add("sizepos"); };
        hooks.bringToFront = [this] { Add("front"); };
        hooks.suspended = [this] { return suspended.load(); };
        hooks.appState = [this] { return appState.load(); };
        return hooks;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(lock_);
        return calls_;
    }
    std::atomic<bool> suspended{false};
    std::atomic<std::int32_t> appState{6};

  private:
    void Add(std::string call) {
        std::lock_guard lock(lock_);
        calls_.push_back(std::move(call));
    }
    std::mutex lock_;
    std::vector<std::string> calls_;
};

template <class Done>
bool WaitFor(Done done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class ServerLinkTest : public ::testing::Test {
  protected:
    std::unique_ptr<hwclientsharebaseclass> MakeLink(bool underServer = true) {
        return std::make_unique<hwclientsharebaseclass>(underServer, kOrvaneClientNumber,
                                                        window_.Hooks());
    }
    // Sends a code and waits until the program has acknowledged it; false
    // when no acknowledgement came within a short while.
    bool SendAcknowledged(std::uint32_t code, std::uint32_t copy) {
        const std::uint32_t before = server_.Report().acknowledged;
        server_.Send(code, copy);
        const auto end = std::chrono::steady_clock::now() + 300ms;
        while (std::chrono::steady_clock::now() < end) {
            if (server_.Report().acknowledged != before) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    ServerSide server_;
    Window window_;
};

TEST_F(ServerLinkTest, OpensTheServersObjectsAndMarksThem) {
    ASSERT_TRUE(server_.Made());
    auto link = MakeLink();
    EXPECT_TRUE(link->Linked());
    EXPECT_EQ(server_.ClientProcessId(), static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(server_.StatusFlag(), 1);
    ASSERT_NE(link->StatusArea(), nullptr);
    // The link's first beat.
    EXPECT_EQ(server_.Report().heartbeat, 1u);
    EXPECT_EQ(server_.Report().alive, 1);
}

TEST_F(ServerLinkTest, StandAloneOrWithoutTheServersObjectsNothingIsOpenedOrWritten) {
    {
        auto standAlone = MakeLink(false);
        EXPECT_FALSE(standAlone->Linked());
        EXPECT_EQ(standAlone->StatusArea(), nullptr);
        standAlone->SendAlive();
        standAlone->SignalDataReady(0, 1.0);
        EXPECT_EQ(server_.Report().heartbeat, 0u);
        EXPECT_EQ(server_.ClientProcessId(), 0u);
    }
    // Another client number has no objects: the link runs on without them.
    hwclientsharebaseclass orphan(true, 5, window_.Hooks());
    EXPECT_FALSE(orphan.Linked());
    orphan.Start();
    orphan.ProcessServerMessages();
    orphan.SendAlive();
    orphan.SignalDataReady(0, 1.0);
    EXPECT_EQ(orphan.PlaybackStreamCount(), 0);
    EXPECT_EQ(orphan.ProjectSetupName(0), "");
}

TEST_F(ServerLinkTest, ValidCodesQueueBeforeTheStartAndAreDispatchedInOrderAfterIt) {
    auto link = MakeLink();
    link->Start();  // before this nothing is dispatched, but the thread must run to queue
    // Codes the server may send in any order; each one acknowledged once.
    for (std::uint32_t code : {6u, 1u, 2u, 5u, 7u, 8u, 9u, 10u}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(SendAcknowledged(code, code));
    }
    ASSERT_TRUE(WaitFor([&] { return window_.Calls().size() >= 7; }));
    EXPECT_EQ(window_.Calls(),
              (std::vector<std::string>{"command 6", "sizepos", "front", "command 7", "command 8",
                                        "command 9", "command 10"}));
}

TEST_F(ServerLinkTest, NothingIsTakenBeforeTheStart) {
    auto link = MakeLink();
    link->ProcessServerMessages();
    server_.Send(6);
    std::this_thread::sleep_for(50ms);
    link->ProcessServerMessages();
    EXPECT_TRUE(window_.Calls().empty());
    link->Start();
    ASSERT_TRUE(WaitFor([&] { return !window_.Calls().empty(); }));
    EXPECT_EQ(window_.Calls(), std::vector<std::string>{"command 6"});
}

TEST_F(ServerLinkTest, CodesOutsideTheRangeOrWithAMismatchedCopyAreDroppedUnacknowledged) {
    auto link = MakeLink();
    link->Start();
    const std::pair<std::uint32_t, std::uint32_t> refused[] = {
        {7, 6}, {6, 7}, {0, 0}, {11, 11}, {0xFFFFFFFF, 0xFFFFFFFF}, {3, 4}};
    for (auto [code, copy] : refused) {
        SCOPED_TRACE(std::to_string(code) + "/" + std::to_string(copy));
        EXPECT_FALSE(SendAcknowledged(code, copy));
    }
    EXPECT_TRUE(window_.Calls().empty());
    // The link still reads what follows.
    EXPECT_TRUE(SendAcknowledged(9, 9));
}

TEST_F(ServerLinkTest, AShutdownCodeIsPostedOnceUnacknowledgedAndEndsTheReading) {
    const struct {
        std::uint32_t code;
        const char* posted;
    } cases[] = {{3, "close 0 3"}, {4, "close 1 4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Window window;
        hwclientsharebaseclass link(true, kOrvaneClientNumber, window.Hooks());
        link.Start();
        EXPECT_FALSE(SendAcknowledged(c.code, c.code));
        ASSERT_TRUE(WaitFor([&] { return !window.Calls().empty(); }));
        EXPECT_TRUE(link.Closing());
        // Later codes are neither read nor dispatched; the close is not posted again.
        EXPECT_FALSE(SendAcknowledged(6, 6));
        link.ProcessServerMessages();
        EXPECT_EQ(window.Calls(), std::vector<std::string>{c.posted});
    }
}

// Once the close has begun (the window's close stopped the codes, or a
// termination signal came) the link takes no further code, as after a
// shutdown code: none is acknowledged or dispatched, a shutdown code
// included, and the counter stays where it was.
TEST_F(ServerLinkTest, NoCodeIsTakenOnceTheCloseHasBegun) {
    const struct {
        const char* how;
        bool signal;
        std::uint32_t code;
    } cases[] = {{"the window's close", false, 7},
                 {"the window's close", false, kOrderlyCloseCode},
                 {"a signal", true, 6},
                 {"a signal", true, 8},
                 {"a signal", true, kImmediateCloseCode}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how) + ", code " + std::to_string(c.code));
        Window window;
        std::atomic<bool> signalled{false};
        ServerLinkHooks hooks = window.Hooks();
        hooks.closeAsked = [&] { return signalled.load(); };
        hwclientsharebaseclass link(true, kOrvaneClientNumber, hooks);
        link.Start();
        ASSERT_TRUE(SendAcknowledged(9, 9));
        ASSERT_TRUE(WaitFor([&] { return window.Calls().size() == 1; }));
        if (c.signal) {
            signalled = true;
        } else {
            link.StopTakingCodes();
        }
        const std::uint32_t acknowledged = server_.Report().acknowledged;
        EXPECT_FALSE(SendAcknowledged(c.code, c.code));
        link.ProcessServerMessages();
        EXPECT_EQ(server_.Report().acknowledged, acknowledged);
        EXPECT_EQ(window.Calls(), std::vector<std::string>{"command 9"});
        EXPECT_FALSE(link.Closing());
    }
}

// The server-event thread and the main thread both dispatch. Here the main
// thread has looked at the closing flag and waits for the ring while the
// event thread takes the close and posts it; the ring then still holds the
// close, and the main thread must not post it again.
TEST_F(ServerLinkTest, TheCloseIsPostedOnceWhenBothDispatchersMeetIt) {
    std::atomic<int> closes{0};
    std::promise<void> firstClose;
    const std::shared_future<void> firstClosePosted = firstClose.get_future().share();
    std::atomic<bool> secondLooked{false};
    std::atomic<std::thread::id> second{};
    ServerLinkHooks hooks = window_.Hooks();
    hooks.postClose = [&](std::uintptr_t, std::intptr_t) {
        if (closes.fetch_add(1) != 0) return;
        firstClose.set_value();
        std::this_thread::sleep_for(200ms);  // the other dispatcher now waits for the ring
    };
    hooks.suspended = [&] {
        // Asked just after the closing flag: hold the second dispatcher there
        // until the first one posts the close.
        if (std::this_thread::get_id() == second.load()) {
            secondLooked = true;
            firstClosePosted.wait_for(10s);
        }
        return false;
    };
    hwclientsharebaseclass link(true, kOrvaneClientNumber, hooks);
    link.Start();
    auto mainThread = std::async(std::launch::async, [&] {
        second = std::this_thread::get_id();
        link.ProcessServerMessages();
    });
    ASSERT_TRUE(WaitFor([&] { return secondLooked.load(); }));
    server_.Send(kOrderlyCloseCode);
    ASSERT_EQ(firstClosePosted.wait_for(10s), std::future_status::ready);
    mainThread.wait();
    EXPECT_TRUE(link.Closing());
    EXPECT_EQ(closes.load(), 1);
}

TEST_F(ServerLinkTest, TheHeartbeatCountsWhileRunningAndTheLastOneReportsTheClose) {
    auto link = MakeLink();
    const std::uint32_t first = server_.Report().heartbeat;
    link->SendAlive();
    link->SendAlive();
    EXPECT_EQ(server_.Report().heartbeat, first + 2);
    EXPECT_EQ(server_.Report().closing, 0);

    // Closed but not suspended: not alive, not yet closing.
    window_.appState = 0;
    link->SendAlive();
    EXPECT_EQ(server_.Report().alive, 0);
    EXPECT_EQ(server_.Report().closing, 0);
    window_.suspended = true;
    link->SendAlive();
    const ClientReport last = server_.Report();
    EXPECT_EQ(last.alive, 0);
    EXPECT_EQ(last.closing, 1);
    EXPECT_EQ(last.heartbeat, first + 2);
}

TEST_F(ServerLinkTest, EachBlockMovesItsStreamsCounterTimeAndEvent) {
    auto link = MakeLink();
    link->SignalDataReady(3, 12.5);
    link->SignalDataReady(3, 13.25);
    EXPECT_EQ(server_.BlockCounter(3), 2u);
    EXPECT_EQ(server_.BlockTime(3), 13.25);
    EXPECT_EQ(server_.BlockCounter(2), 0u);
    EXPECT_EQ(server_.DataEvent(3)->Wait(0), platform::WaitResult::Signalled);
    EXPECT_EQ(server_.DataEvent(2)->Wait(0), platform::WaitResult::Timeout);
    // Out of range or suspended: nothing moves.
    link->SignalDataReady(-1, 1.0);
    link->SignalDataReady(8, 1.0);
    window_.suspended = true;
    link->SignalDataReady(3, 1.0);
    EXPECT_EQ(server_.BlockCounter(3), 2u);
    EXPECT_EQ(server_.DataEvent(3)->Wait(0), platform::WaitResult::Timeout);
}

TEST_F(ServerLinkTest, ProjectSetupNamesAreCutAtTheirFieldAndKeepOnlyTheBaseName) {
    auto link = MakeLink();
    const std::string longName(70, 'A');
    const struct {
        std::string given;
        std::string taken;
    } cases[] = {
        {"PROJ1", "PROJ1"},
        {"PROJ1.BOV", "PROJ1"},
        {"..\\..\\SYSTEM\\secret", "secret"},
        {"../../../etc/passwd", "passwd"},
        {"C:evil", "evil"},
        {"..", ""},
        {"", ""},
        {longName, std::string(64, 'A')},  // no terminator in the field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        server_.SetProjectSetupName(4, c.given);
        EXPECT_EQ(link->ProjectSetupName(4), c.taken);
    }
    // Another client's names are not this program's.
    EXPECT_EQ(link->ProjectSetupName(5), "");
    EXPECT_EQ(link->ProjectSetupName(-1), "");
    EXPECT_EQ(link->ProjectSetupName(8), "");
}

TEST_F(ServerLinkTest, PlaybackShowsTheStreamsFromTheFirstUpToTheFirstUnset) {
    auto link = MakeLink();
    const struct {
        std::vector<std::uint8_t> flags;
        int shown;
    } cases[] = {
        {{}, 0},
        {{1, 1, 0, 1}, 2},
        {{0, 1}, 0},
        {{7, 255, 1}, 3},
        {std::vector<std::uint8_t>(8, 1), 8},
    };
    for (const auto& c : cases) {
        server_.SetPlayback(c.flags);
        EXPECT_EQ(link->PlaybackStreamCount(), c.shown);
    }
}

TEST_F(ServerLinkTest, TheWindowFollowsTheServersPlaceAndTheWriteAreaReportsTheWindow) {
    auto link = MakeLink();
    const WindowPlace at{100, 50, 640, 120, false, true};
    const struct {
        std::int32_t width, left, top;
        bool minimised;
        WindowPlace window;
        PlaceChange change;
    } cases[] = {
        {640, 100, 50, false, at, {}},
        {800, 100, 50, false, at, {true, 100, 50, 800}},
        {640, -20, 70, false, at, {true, -20, 70, 640}},
        {640, 100, 50, true, at, {false, 0, 0, 0, true, false}},
        {640, 100, 50, true, {100, 50, 640, 120, true, false}, {}},
        {640, 100, 50, false, {100, 50, 640, 120, true, false}, {false, 0, 0, 0, false, true}},
        // A width no screen has is kept within bounds.
        {-5, 100, 50, false, at, {true, 100, 50, kMinServerWidth}},
        {1 << 30, 100, 50, false, at, {true, 100, 50, kMaxServerWidth}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.left) + " " +
                     std::to_string(c.top) + " " + std::to_string(c.minimised));
        server_.SetPlace(c.width, c.left, c.top, c.minimised);
        const PlaceChange change = link->ApplyServerSizePos(c.window, 7, true);
        EXPECT_EQ(change.move, c.change.move);
        if (c.change.move) {
            EXPECT_EQ(change.left, c.change.left);
            EXPECT_EQ(change.top, c.change.top);
            EXPECT_EQ(change.width, c.change.width);
        }
        EXPECT_EQ(change.minimise, c.change.minimise);
        EXPECT_EQ(change.restore, c.change.restore);
    }
    const ClientReport report = server_.Report();
    EXPECT_EQ(report.height, 120u);
    EXPECT_EQ(report.appState, 7u);
    EXPECT_EQ(report.playback, 1);
}

}  // namespace
