// Interrupts end to end: enable, wait (interrupt, cut short, disabled),
// disable during a wait, and the kernel plug-in's records and messages.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "InterruptingCard.h"
#include "platform/Paths.h"
#include "platform/ServiceTable.h"

namespace vcard::test {
namespace {

using namespace driver;

class InterruptTest : public InterruptingCardTest {
  protected:
    // The card object's set-up with both channels' interrupts enabled.
    void SetUpBothChannels(bool clearEntries = true) {
        SetUpInterrupts(clearEntries);
        // 0x80 in register 13 enables a channel's interrupt; the second channel's registers sit 64
        // higher, so its enable is at 77.
        standIn_->Write(card_, kCardRegisterSpace, 13, 0x80);
        standIn_->Write(card_, kCardRegisterSpace, 64 + 13, 0x80);
    }

    // A wait on another thread; returns its record once `action` released it.
    InterruptRecord WaitAcross(const std::function<void()>& action) {
        InterruptRecord record{};
        std::thread waiter([&] { record = Wait(); });
        // The action has to hold back until the wait is pending, or it might come first and the
        // wait would return at once. A failed check only records the failure, because leaving here
        // with the thread still joinable would end the process.
        EXPECT_TRUE(Eventually([&] { return standIn_->liveCount(kVcardLivePendingWaits) == 1; }));
        action();
        waiter.join();
        return record;
    }

    // Feeds the first card a 64-byte block whose bytes after 1, 2, 3 are zero. The tests read the
    // result as delivery: 1 when the interrupt got through, 0 when it was masked or nobody had it
    // enabled.
    int Inject(int channel) {
        const std::uint8_t block[64] = {1, 2, 3};
        return standIn_->injectBlock(0, channel, block, sizeof block);
    }
};

TEST_F(InterruptTest, WaitReportsCountLostAndStopState) {
    SetUpBothChannels();
    // Two interrupts before anyone waits: the wait returns at once, one lost.
    EXPECT_EQ(Inject(0), 1);
    // The count belongs to the card rather than to a channel: one interrupt from each gives 2, of
    // which the wait reports one and counts the other as lost.
    EXPECT_EQ(Inject(1), 1);
    InterruptRecord record = Wait();
    EXPECT_EQ(record.stopState, kStopStateInterrupt);
    EXPECT_EQ(record.interruptCount, 2u);
    EXPECT_EQ(record.lostCount, 1u);

    // The count runs on from 2 to 3, and nothing is lost because the wait was already pending.
    record = WaitAcross([&] { EXPECT_EQ(Inject(0), 1); });
    EXPECT_EQ(record.stopState, kStopStateInterrupt);
    EXPECT_EQ(record.interruptCount, 3u);
    EXPECT_EQ(record.lostCount, 0u);

    record = WaitAcross([&] { EXPECT_EQ(standIn_->cutShortWaits(0), 1); });
    EXPECT_EQ(record.stopState, kStopStateCutShort);
    // Cut short with no wait pending: the next wait returns at once.
    EXPECT_EQ(standIn_->cutShortWaits(0), 1);
    EXPECT_EQ(Wait().stopState, kStopStateCutShort);

    // A disable, sent with a copy of the record, wakes the pending wait.
    record = WaitAcross([&] { EXPECT_EQ(Disable(), kStatusSuccess); });
    EXPECT_EQ(record.stopState, kStopStateDisabled);
    // The card is still registered, so this wait succeeds as a request and tells of the disable
    // only in its stop state.
    EXPECT_EQ(Wait().stopState, kStopStateDisabled) << "a late wait does not block";
    EXPECT_EQ(Disable(), kStatusInterruptNotEnabled);
    EXPECT_EQ(Inject(0), 0) << "nobody listens";
}

TEST_F(InterruptTest, UnregisteringWakesAPendingWait) {
    SetUpBothChannels();
    const InterruptRecord record = WaitAcross([&] { standIn_->Close(card_); });
    EXPECT_EQ(record.stopState, kStopStateDisabled);
    // Sent directly because Wait expects success, while the closed card's handle is refused.
    InterruptRecord stale = interrupt_;
    EXPECT_EQ(standIn_->Send(kIoctlInterruptWait, stale), kStatusInvalidHandle);
    EXPECT_EQ(stale.stopState, kStopStateDisabled) << "an unknown handle never blocks";
    ASSERT_TRUE(standIn_->Open(card_.location, card_));  // for the fixture's close
}

TEST_F(InterruptTest, EnableIsCheckedAndTheCardMasksItsInterrupt) {
    // Opened without SetUpInterrupts, so no clear entry, arming or bridge write has happened yet
    // and the conditions can be met in turn.
    ASSERT_EQ(OpenPlugIn("ORVANE"), kStatusSuccess);
    InterruptRecord record{};
    record.interruptHandle = 0x7777;
    EXPECT_EQ(standIn_->Send(kIoctlInterruptEnable, record), kStatusInvalidHandle);
    record.interruptHandle = card_.interruptHandle;
    record.plugInHandle = 0x7777;
    EXPECT_EQ(standIn_->Send(kIoctlInterruptEnable, record), kStatusKernelPlugInFailure);

    Enable(0);
    InterruptRecord again = interrupt_;
    EXPECT_EQ(standIn_->Send(kIoctlInterruptEnable, again), kStatusOperationAlreadyDone);
    EXPECT_EQ(Inject(0), 0) << "channel interrupt disabled";
    standIn_->Write(card_, kCardRegisterSpace, 13, 0x80);
    EXPECT_EQ(Inject(0), 0) << "the bridge does not pass interrupts";
    // The channel's 0x80 alone left Inject at 0; with these bits in the bridge as well it returns
    // 1.
    standIn_->Write(card_, kBridgeIoSpace, 0x68, 0x00000900, 4);
    EXPECT_EQ(Inject(0), 1);
    EXPECT_EQ(Records()[0].pending, 0u) << "enabled without the plug-in: it stays out";
    EXPECT_EQ(Disable(), kStatusSuccess);
}

TEST_F(InterruptTest, PlugInMarksAcknowledgesAndClearsChannels) {
    SetUpBothChannels();
    EXPECT_EQ(Inject(1), 1);
    EXPECT_EQ(Inject(1), 1);
    auto records = Records();
    EXPECT_EQ(records[0].version, 9);
    EXPECT_EQ(records[0].pending, 0u);
    EXPECT_EQ(records[1].pending, 1u);
    EXPECT_EQ(records[1].channel1Ready, 1u);
    // pending is a mark and stays at 1 after two interrupts, whereas value counts both.
    EXPECT_EQ(records[1].value, 2u);
    // The clear entry acknowledged the card and kept its buffer control.
    EXPECT_EQ(standIn_->Read(card_, kBridgeIoSpace, 0x68, 4) & 0x8000, 0u);
    // The clear entry for channel 1 names register 13 + 64 = 77, the one set to 0x80 at set-up, so
    // this read shows that the clear write did not replace it.
    EXPECT_EQ(standIn_->Read(card_, kCardRegisterSpace, 64 + 13), 0x80u);

    PlugInCardChannel acknowledge{0, 1};
    EXPECT_EQ(Call(kPlugInAcknowledge, &acknowledge), kStatusSuccess);
    records = Records();
    EXPECT_EQ(records[1].pending, 0u);
    EXPECT_EQ(records[1].channel1Ready, 0u);
    EXPECT_EQ(records[1].value, 2u) << "the value runs on";

    PlugInCardChannel bad{8, 0};
    EXPECT_EQ(Call(kPlugInAcknowledge, &bad), kStatusInvalidParameter);
    EXPECT_EQ(Call(99, &bad), kStatusInvalidParameter);
    EXPECT_EQ(Wait().interruptCount, 2u);
    EXPECT_EQ(Disable(), kStatusSuccess);
}

TEST_F(InterruptTest, WithoutClearEntriesTheCardStaysInterrupting) {
    // Arming is refused without clear entries, which SetUpInterrupts expects here, yet the
    // interrupt is enabled with the plug-in and still delivered.
    SetUpBothChannels(false);
    EXPECT_EQ(Inject(0), 1);
    EXPECT_EQ(Records()[0].pending, 0u) << "not armed";
    // Bit 0x8000 stays set because no clear entry wrote to the card; with entries the same bit
    // reads 0 after an interrupt.
    EXPECT_EQ(standIn_->Read(card_, kBridgeIoSpace, 0x68, 4) & 0x8000, 0x8000u);
    EXPECT_EQ(Disable(), kStatusSuccess);
}

TEST_F(InterruptTest, PlugInOpensOnlyWhenInstalled) {
    EXPECT_EQ(OpenPlugIn("OTHER"), kStatusKernelPlugInFailure);
    // A failed open leaves the handle at 0, which is how TearDown knows there is nothing to close.
    EXPECT_EQ(plugIn_.plugInHandle, 0u);
    EXPECT_EQ(OpenPlugIn("orvane"), kStatusSuccess) << "names compare ignoring case";
    EXPECT_EQ(standIn_->Send(kIoctlPlugInClose, plugIn_), kStatusSuccess);
    EXPECT_EQ(standIn_->Send(kIoctlPlugInClose, plugIn_), kStatusInvalidHandle);

    // Missing until the driver loader has installed and started it.
    standIn_->setPlugInInstalled(0);
    plugIn_ = {};
    EXPECT_EQ(OpenPlugIn("ORVANE"), kStatusKernelPlugInFailure);
    // The root folder is shared by the whole process, so it is saved here and put back before the
    // temporary one is deleted.
    const std::string oldRoot = platform::RootFolder();
    // The process id keeps test processes that run side by side out of each other's folder.
    const auto root =
        std::filesystem::temp_directory_path() / ("vcard-root-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::SetRootFolder(root.string());
    {
        auto table = platform::ServiceTable::Open(root);
        ASSERT_TRUE(table);
        platform::ServiceConfig config;
        config.name = "ORVANE";
        config.binaryPath = "\\SystemRoot\\System32\\drivers\\ORVANE.SYS";
        ASSERT_EQ(table->CreateService(config), platform::ServiceError::Success);
        EXPECT_EQ(OpenPlugIn("ORVANE"), kStatusKernelPlugInFailure) << "created, not started";
        ASSERT_EQ(table->StartService("ORVANE"), platform::ServiceError::Success);
    }
    // The installed flag is still 0, so the started service alone makes the open succeed. TearDown
    // closes this handle after the root has been put back.
    EXPECT_EQ(OpenPlugIn("ORVANE"), kStatusSuccess);
    platform::SetRootFolder(oldRoot);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace vcard::test
