// The bit-sync library as the program uses it: loaded by name beside the
// driver library, bound to it through the driver's module handle, driving
// the stand-in's Tarn on a virtual card.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "CardLibrary.h"
#include "platform/UiHooks.h"
#include "vcard/TestHooks.h"

namespace {

using LoadDriver = std::int32_t (*)(std::uint32_t, std::int32_t);
using ChannelCall = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t);
using ChannelGet = std::int32_t (*)(std::int32_t, std::int32_t);
using CardRead = std::int32_t (*)(std::int32_t);
using MaxRate = std::uint32_t (*)(std::int32_t);
using BitsyncStatus = std::int32_t (*)(std::int32_t, std::int32_t*);

class TarnixLibraryTest : public ::test::CardLibraryTest {
  protected:
    void TearDown() override {
        if (tarnix_ != platform::kInvalidHandle) platform::FreeModule(tarnix_);
        if (standIn_ != platform::kInvalidHandle) platform::FreeModule(standIn_);
        CardLibraryTest::TearDown();
    }

    // The driver on virtual cards as `cards` describes them, opened, and the
    // bit-sync library loaded.
    void Load(const std::string& cards) {
        ASSERT_NO_FATAL_FAILURE(LoadOnCards(cards));
        record_ = std::make_unique<driver::CardOpenRecord>();
        ASSERT_EQ(open_(record_.get()), 0);
        tarnix_ = platform::LoadModule("Tarnix_V732.dll");
        ASSERT_NE(tarnix_, platform::kInvalidHandle) << platform::ModuleErrorText();
        standIn_ = platform::LoadModule("windrvr6");
        ASSERT_NE(standIn_, platform::kInvalidHandle);
    }

    // One card with a Tarn on channel A, and the library bound to the driver.
    void LoadBoundToATarnCard() {
        ASSERT_NO_FATAL_FAILURE(Load("[card]\nchannels = 2\ndaughter-a = tarn\n"));
        ASSERT_EQ(Tarnix<LoadDriver>("TarnLoadORVADriver")(library_, 0), 1);
    }

    template <class F>
    F Tarnix(const char* name) const {
        return Lookup<F>(tarnix_, name);
    }
    template <class F>
    F StandIn(const char* name) const {
        return Lookup<F>(standIn_, name);
    }
    template <class F>
    static F Lookup(platform::Handle module, const char* name) {
        auto f = reinterpret_cast<F>(platform::GetModuleSymbol(module, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    std::unique_ptr<driver::CardOpenRecord> record_;
    platform::Handle tarnix_ = platform::kInvalidHandle;
    platform::Handle standIn_ = platform::kInvalidHandle;
};

TEST_F(TarnixLibraryTest, DrivesTheTarnThroughTheDriverLibrary) {
    ASSERT_NO_FATAL_FAILURE(LoadBoundToATarnCard());
    EXPECT_EQ(Tarnix<ChannelGet>("TarnReadPingStatus")(0, 0), 1);
    ASSERT_EQ(Tarnix<ChannelCall>("TarnSetLoopBandWidth")(1, 5, 0), 1);
    ASSERT_EQ(Tarnix<ChannelGet>("TarnReadCurrentSetup")(1, 0), 1);
    EXPECT_EQ(Tarnix<ChannelGet>("TarnGetLoopBandWidth")(1, 0), 5);
    EXPECT_EQ(Tarnix<CardRead>("TarnReadIdentityValues")(0), 1);
    EXPECT_EQ(Tarnix<MaxRate>("TarnMaxBitRate")(0), 20'000'000u);
    ASSERT_EQ(Tarnix<ChannelCall>("TARNSetORVA_InputRoutingSelection")(0, 1, 0), 1);
    std::uint8_t routing[10] = {};
    ASSERT_EQ(StandIn<VcardTarnRoutingFunction>("VcardTarnRouting")(0, routing, 0), 1);
    EXPECT_EQ(routing[0], 0x66);
    EXPECT_EQ(routing[1], 0x65);
    EXPECT_EQ(routing[8], 0x0F);
}

// The library's frames and the driver's own Tarn commands took the link's
// mutex byte by byte only, and their bytes interleaved: setup reads failed or
// cached a wrong loop bandwidth, and the driver's lock poll saw a locked Tarn
// as not locked.
TEST_F(TarnixLibraryTest, FramesAndTheDriversLockPollShareTheLinkWholeFrameByFrame) {
    ASSERT_NO_FATAL_FAILURE(LoadBoundToATarnCard());
    ASSERT_EQ(StandIn<VcardSetTarnStatusFunction>("VcardSetTarnStatus")(0, 1, 0x2180), 1);
    const auto lockStatus = Symbol<BitsyncStatus>("OrvaneGetBitsyncStatus");
    const auto setBandwidth = Tarnix<ChannelCall>("TarnSetLoopBandWidth");
    const auto readSetup = Tarnix<ChannelGet>("TarnReadCurrentSetup");
    const auto bandwidth = Tarnix<ChannelGet>("TarnGetLoopBandWidth");
    ASSERT_FALSE(HasFailure());

    std::atomic<bool> done{false};
    std::atomic<int> polls{0};
    std::atomic<int> badPolls{0};
    // The program polls every 250 ms; polling more often finds more gaps.
    std::thread poller([&] {
        while (!done.load()) {
            std::int32_t status = 0;
            if (lockStatus(0, &status) != 0 || status != 2) ++badPolls;
            ++polls;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    int rounds = 0;
    int badRounds = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        const int row = rounds % 8;
        if (setBandwidth(1, row, 0) != 1 || readSetup(1, 0) != 1 || bandwidth(1, 0) != row)
            ++badRounds;
        ++rounds;
    }
    done = true;
    poller.join();
    EXPECT_EQ(badRounds, 0) << "of " << rounds << " setter and setup-read rounds";
    EXPECT_EQ(badPolls, 0) << "of " << polls << " lock polls";
    EXPECT_GT(rounds, 0);
    EXPECT_GT(polls.load(), 0);
}

TEST_F(TarnixLibraryTest, ASilentTarnFailsItsCallsInTime) {
    ASSERT_NO_FATAL_FAILURE(LoadBoundToATarnCard());
    const auto behave = StandIn<VcardSetTarnBehaviourFunction>("VcardSetTarnBehaviour");
    ASSERT_EQ(behave(0, 1, 0), 1);
    EXPECT_EQ(Tarnix<ChannelGet>("TarnReadGeneralStatus")(0, 0), 0);
    EXPECT_EQ(Tarnix<ChannelGet>("TarnGetPLL_Lock")(0, 0), 0);
    ASSERT_EQ(behave(0, 0, 0), 1);
    EXPECT_EQ(Tarnix<ChannelGet>("TarnReadGeneralStatus")(0, 0), 1);
}

TEST_F(TarnixLibraryTest, BindingNeedsAModuleAndADriverWithCards) {
    ASSERT_NO_FATAL_FAILURE(Load(""));
    platform::ClearUnattendedBoxes();
    EXPECT_EQ(Tarnix<LoadDriver>("TarnLoadORVADriver")(0, 0), 0);
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Load Library ORVANE_V732D Failed");
    EXPECT_EQ(boxes[0].caption, "Load Failed");
    EXPECT_EQ(Tarnix<LoadDriver>("TarnLoadORVADriver")(library_, 0), 0) << "the driver has no card";
    EXPECT_EQ(Tarnix<ChannelGet>("TarnReadPingStatus")(0, 0), 0);
    EXPECT_EQ(Tarnix<CardRead>("TarnLoadOrvaneDLL")(0), 0) << "its own driver is not there";
}

}  // namespace
