// The system-wide API mutex held by another process: the exports give up
// after their wait with their failure values, and a holder that dies leaves
// the mutex usable.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "TestLinks.h"
#include "bitsync/exports/TarnixExports.h"
#include "bitsync/library/ApiMutex.h"
#include "bitsync/library/LibraryState.h"
#include "support/ChildProcess.h"

namespace bitsync::test {
namespace {

class ApiMutexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLibraryState();
        CardAt(0)->Link = &link_;
    }
    void TearDown() override { ResetLibraryState(); }

    // Another process takes "TarnixDLLMutex" and keeps it.
    std::unique_ptr<::test::ChildProcess> HoldElsewhere() {
        auto holder = std::make_unique<::test::ChildProcess>(
            "tarn_peer", std::vector<std::string>{"hold-mutex", kApiMutexName},
            std::vector<std::string>{}, ::test::ChildPipes{true, true});
        EXPECT_EQ(holder->ReadLine(), "held");
        return holder;
    }

    ::test::FakeClock clock_;
    ResponderLink link_{clock_};
};

TEST_F(ApiMutexTest, WhileAnotherProcessHoldsItEachCallAnswersItsFailureValue) {
    ASSERT_EQ(TarnSetBitRateAndBitDM_AndRRC_FilterBeta(0, 3'000'000, 1, 30, 0), 1);
    const int frames = link_.Frames();
    auto holder = HoldElsewhere();
    EXPECT_EQ(TarnGetBitRate(0, 0), -1);
    EXPECT_EQ(TarnGetBertUserPattern(0, 0), 0xFFFFu);
    EXPECT_EQ(TarnGetPeakToPeakVoltage(0, 0), -1.0);
    EXPECT_EQ(TarnGetInputSelection(0, 0), 0);
    EXPECT_EQ(TarnGetStateBitDecisionMethod(0, 0), -1);
    EXPECT_EQ(TarnReadGeneralStatus(0, 0), 0);
    // It used to set the phase without the mutex, in the middle of another's exchange.
    EXPECT_EQ(TarnSetOutClockPhase(0, 2, 0), 0);
    EXPECT_EQ(TarnWaitforMutex(10), 0);
    EXPECT_EQ(link_.Frames(), frames) << "nothing sent";
    holder->CloseInput();
    EXPECT_EQ(holder->Wait(), 0);
    EXPECT_EQ(TarnGetPCM_OutClockPhase(0, 0), 0) << "the refused phase was not cached";
    EXPECT_EQ(TarnGetBitRate(0, 0), 3'000'000);
}

TEST_F(ApiMutexTest, AHolderKilledHoldingItLeavesItUsable) {
    auto holder = HoldElsewhere();
    holder->Kill();
    holder->Wait();
    EXPECT_EQ(TarnSetLoopBandWidth(1, 4, 0), 1);
    EXPECT_EQ(TarnGetLoopBandWidth(1, 0), 4);
}

TEST_F(ApiMutexTest, ItsHolderMayCallEveryExportInBetween) {
    ASSERT_EQ(TarnWaitforMutex(1000), 1);
    EXPECT_EQ(TarnSetBertPattern(0, 5, 0), 1);
    EXPECT_EQ(TarnGetBertPattern(0, 0), 5);
    std::int32_t seenElsewhere = 1;
    std::thread other([&] { seenElsewhere = TarnGetBertPattern(0, 0); });
    other.join();
    EXPECT_EQ(seenElsewhere, 0) << "another thread gave up waiting";
    EXPECT_EQ(TarnReleserMutex(), 1);
    std::thread again([&] { seenElsewhere = TarnGetBertPattern(0, 0); });
    again.join();
    EXPECT_EQ(seenElsewhere, 5);
}

}  // namespace
}  // namespace bitsync::test
