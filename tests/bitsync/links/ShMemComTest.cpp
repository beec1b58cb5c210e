// The shared-memory link against a fake controlling server in another
// process, which carries the byte requests out on the stand-in's Tarn.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "bitsync/exports/TarnixExports.h"
#include "bitsync/library/LibraryState.h"
#include "bitsync/links/ProcessEnd.h"
#include "bitsync/links/ShMemBlock.h"
#include "bitsync/links/ShMemCom.h"
#include "bitsync/links/SharedMemListener.h"
#include "platform/Event.h"
#include "platform/Handles.h"
#include "platform/Mapping.h"
#include "platform/UiHooks.h"
#include "support/ChildProcess.h"

namespace bitsync::test {
namespace {

struct Posted {
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

class ShMemComTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLibraryState();
        ASSERT_TRUE(server_.Started());
        ASSERT_EQ(server_.ReadLine(), "ready");
        window_ = platform::RegisterWindow(&nativeWindow_);
        platform::SetPostMessageHandler([this](void*, std::uint32_t message, std::uintptr_t w,
                                               std::intptr_t l) {
            std::lock_guard lock(postedLock_);
            posted_.push_back({message, w, l});
            if (message == kWmClose && closeOnRequest_) platform::CloseHandle(window_);
            return true;
        });
        SetProcessEndHook([this](int code) { endedWith_ = code; });
    }

    void TearDown() override {
        ResetLibraryState();
        SetProcessEndHook({});
        platform::SetPostMessageHandler({});
        platform::CloseHandle(window_);
    }

    void Tell(const std::string& command) {
        ASSERT_TRUE(server_.WriteLine(command));
        ASSERT_EQ(server_.ReadLine(), "ok");
    }

    // Waits (at most 5 s) for the listener to post `message`.
    bool WaitForPost(std::uint32_t message, Posted* found = nullptr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard lock(postedLock_);
                for (const Posted& p : posted_)
                    if (p.message == message) {
                        if (found) *found = p;
                        return true;
                    }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    ::test::ChildProcess server_{"tarn_peer", {"server"}, {}, {true, true}};
    int nativeWindow_ = 0;
    platform::Handle window_ = 0;
    std::mutex postedLock_;
    std::vector<Posted> posted_;
    std::atomic<bool> closeOnRequest_{false};
    std::atomic<int> endedWith_{-1};
};

TEST_F(ShMemComTest, DrivesTheTarnThroughTheServer) {
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    EXPECT_EQ(TarnReadPingStatus(0, 0), 1);
    ASSERT_EQ(TarnSetBertPattern(1, 7, 0), 1);
    ASSERT_EQ(TarnReadCurrentSetup(1, 0), 1);
    EXPECT_EQ(TarnGetBertPattern(1, 0), 7);
    std::int32_t counter = 0, valid = 0;
    EXPECT_EQ(TarnGetDecomGetClockCounter(0, 1, &counter, &valid), 1);
    EXPECT_EQ(counter, 12345);
    EXPECT_EQ(valid, 1);
}

TEST_F(ShMemComTest, RecordsTheServerWritesAreCopiedOutWithoutARequest) {
    ASSERT_EQ(TarnLoadShMem(window_, 1), 1);
    Tell("frame-lock 1 2 1 0 33 4000000000 1");
    Tell("sys-params 1 10 20 30 40 50 1");
    std::int32_t a = 0, b = 0, flagA = 0, flagB = 0, c = 0;
    std::uint64_t d = 0;
    EXPECT_EQ(TarnGetDecomGetFrameLockState(0, 1, &a, &b, &flagA, &flagB, &c, &d), 1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(flagA, 1);
    EXPECT_EQ(flagB, 0);
    EXPECT_EQ(c, 33);
    EXPECT_EQ(d, 4'000'000'000u);
    std::int32_t p[5] = {};
    EXPECT_EQ(TarnGetSysParams(1, &p[0], &p[1], &p[2], &p[3], &p[4], 0), 1);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[4], 50);
    // A record index past the two links reads nothing beyond them.
    EXPECT_EQ(TarnGetDecomGetFrameLockState(0, 2, &a, &b, &flagA, &flagB, &c, &d), 0);
    EXPECT_EQ(TarnGetSysParams(-1, &p[0], &p[1], &p[2], &p[3], &p[4], 0), 0);
}

// The load message's slot used to stay set, and every later answer was missed.
TEST_F(ShMemComTest, ALoadMessageIsPostedAndLaterAnswersStillArrive) {
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    Tell("message 0 5 3 0 0");
    ASSERT_TRUE(WaitForPost(kWmTarnLoadBitsync));
    EXPECT_EQ(TarnReadPingStatus(0, 0), 1);
    EXPECT_EQ(ShMemLink()->View()->messages[0].type, kMessageIdle);
}

TEST_F(ShMemComTest, ServerMessagesBecomeWindowMessages) {
    ASSERT_EQ(TarnLoadShMem(window_, 1), 1);
    Tell("message 1 2 11 22 1");
    Posted post{};
    ASSERT_TRUE(WaitForPost(kWmTarnShowParams, &post));
    EXPECT_EQ(post.wParam, 11u);
    EXPECT_EQ(post.lParam, 22);
}

// A link-1 client saw slot 1 of a fresh mapping (type 0) as an answer.
TEST_F(ShMemComTest, ALinkOneClientTakesNoFalseAnswers) {
    ASSERT_EQ(TarnLoadShMem(window_, 1), 1);
    EXPECT_EQ(ShMemLink()->View()->messages[1].type, kMessageIdle);
    Tell("silent");
    std::uint8_t byte = 0;
    EXPECT_FALSE(ShMemLink()->ReadByte(byte));
    Tell("answer");
    EXPECT_EQ(TarnReadPingStatus(0, 0), 1);
}

// A client outside the library that left the busy byte set shut this one out
// for ever; every client of the server takes the link after ten 100 ms waits.
TEST_F(ShMemComTest, EveryRequestTakesTheLinkAfterTenWaitsForAnotherClientsBusyByte) {
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    ShMemCom& link = *ShMemLink();
    std::atomic_ref<std::uint8_t> busy(link.View()->busy);
    const platform::Handle event = platform::CreateEventHandle(false, false);
    const std::uint8_t setup[kSetupCopyBytes] = {7};
    const std::pair<const char*, std::function<bool()>> requests[] = {
        {"byte read",
         [&] {
             std::uint8_t byte = 0;
             return link.ReadByte(byte);
         }},
        {"clock counter",
         [&] {
             std::int32_t counter = 0;
             std::uint8_t valid = 0;
             return link.GetDecomClockCounter(0, false, counter, valid);
         }},
        {"setup copy", [&] { return link.DupSetup(event, setup); }},
    };
    for (const auto& [name, request] : requests) {
        busy.store(1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(request()) << name;
        EXPECT_GE(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(kBusyTries * kBusyPollMs))
            << name << " waited for the other client first";
        EXPECT_EQ(busy.load(), 0) << name;
    }
    EXPECT_EQ(link.View()->setupCopy[0], 7);
    platform::CloseHandle(event);
}

// Byte transfers also wanted the flag word (+16) set, which a server writes
// for the clock counter only: against such a server no exchange succeeded.
TEST_F(ShMemComTest, ByteTransfersNeedOnlyTheAnswerStatus) {
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    for (int ping = 0; ping < 10; ++ping) EXPECT_EQ(TarnReadPingStatus(0, 0), 1) << ping;
    EXPECT_EQ(ShMemLink()->View()->request.flag, 0u) << "the server never wrote it";
}

// The replaced link's listener kept waiting on the same auto-reset events and
// took the answers meant for the new link.
TEST_F(ShMemComTest, ASecondLoadStopsTheReplacedLinksListener) {
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    for (int ping = 0; ping < 5; ++ping) EXPECT_EQ(TarnReadPingStatus(0, 0), 1) << ping;
}

// The server's answer status says whether a byte was there; a read of an
// empty link used to succeed with whatever the answer word held.
TEST_F(ShMemComTest, AReadTheServerFoundNothingForFails) {
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    ShMemLink()->Drain();
    std::uint8_t byte = 0;
    EXPECT_FALSE(ShMemLink()->ReadByte(byte));
}

// A late answer used to leave the acknowledge event set, and the next
// request took it, with the old answer, for its own.
TEST_F(ShMemComTest, ALateAnswerDoesNotAnswerTheNextRequest) {
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    Tell("delay 2300");
    std::uint8_t byte = 0;
    EXPECT_FALSE(ShMemLink()->ReadByte(byte)) << "answered after the 2000 ms wait";
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Tell("delay 300");  // long enough for a stale answer to be taken first
    ASSERT_TRUE(ShMemLink()->ReadByte(byte));
    EXPECT_EQ(byte, 0x0A) << "the second byte of the chatter, not the first again";
}

TEST_F(ShMemComTest, CloseEndsTheProcessOnlyWhenTheWindowStaysOpen) {
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    closeOnRequest_ = true;
    Tell("message 0 1 0 0 0");
    ASSERT_TRUE(WaitForPost(kWmClose));
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(endedWith_.load(), -1) << "the window closed in time";

    ResetLibraryState();
    posted_.clear();
    closeOnRequest_ = false;
    window_ = platform::RegisterWindow(&nativeWindow_);
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    Tell("message 0 1 0 0 0");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (endedWith_.load() == -1 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(endedWith_.load(), kServerCloseExitCode);
}

TEST_F(ShMemComTest, SetupCopyGoesToTheCallersEvent) {
    ASSERT_EQ(TarnLoadShMem(window_, 0), 1);
    const platform::Handle event = platform::CreateEventHandle(false, false);
    std::uint8_t setup[kSetupCopyBytes];
    for (std::size_t i = 0; i < sizeof setup; ++i) setup[i] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(TarnDupSetup(event, setup), 1);
    EXPECT_EQ(platform::WaitForObject(event, 0), platform::WaitResult::Signalled);
    EXPECT_EQ(std::memcmp(ShMemLink()->View()->setupCopy, setup, sizeof setup), 0);
    EXPECT_EQ(ShMemLink()->View()->request.type, kRequestSetupCopy);
    EXPECT_EQ(ShMemLink()->View()->busy, 0);
    platform::CloseHandle(event);
}

// The listener of a client with no window to close (none given, or closed
// already) stopped on the close message and left the process running.
void ReceiveCloseWithoutAWindow(platform::Handle window) {
    ResetLibraryState();
    SetProcessEndHook({});
    if (TarnLoadShMem(window, 0) != 1) return;
    std::atomic_ref<std::uint32_t>(ShMemLink()->View()->messages[0].type).store(kMessageClose);
    platform::Event::CreateNamed(NamesForLink(0).fromServer, false, false).event->Set();
    std::this_thread::sleep_for(std::chrono::seconds(10));
}

TEST(ShMemCloseTest, ACloseWithNoWindowToCloseEndsTheProcessWithCode100) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReceiveCloseWithoutAWindow(0), ::testing::ExitedWithCode(kServerCloseExitCode),
                "");
    int nativeWindow = 0;
    const platform::Handle closed = platform::RegisterWindow(&nativeWindow);
    platform::CloseHandle(closed);
    EXPECT_EXIT(ReceiveCloseWithoutAWindow(closed),
                ::testing::ExitedWithCode(kServerCloseExitCode), "");
}

// Open reported success whatever it found.
TEST(ShMemLoadTest, AMappingTooSmallForTheRecordsIsRefused) {
    ResetLibraryState();
    auto small = platform::Mapping::Create(kServerMemoryName, 1000).mapping;
    ASSERT_TRUE(small);
    EXPECT_EQ(TarnLoadShMem(0, 0), 0);
    EXPECT_EQ(TarnReadPingStatus(0, 0), 0);
}

TEST(ShMemLoadTest, WithoutALinkSetupCopyAndBadLinksFail) {
    ResetLibraryState();
    std::uint8_t setup[kSetupCopyBytes] = {};
    EXPECT_EQ(TarnDupSetup(0, setup), 0);
    EXPECT_EQ(TarnLoadShMem(0, 2), 0);
    EXPECT_EQ(TarnLoadShMem(0, -1), 0);
}

}  // namespace
}  // namespace bitsync::test
