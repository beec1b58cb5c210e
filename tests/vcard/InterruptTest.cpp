// Interrupts end to end: enable, wait (interrupt, cut short, disabled),
// disable during a wait, and the kernel plug-in's records and messages.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "StandIn.h"
#include "platform/Paths.h"
#include "platform/ServiceTable.h"

namespace vcard::test {
namespace {

using namespace driver;

class InterruptTest : public StandInTest {
  protected:
    void SetUp() override {
        StandInTest::SetUp();
        card_ = OpenFirst("[card]\nchannels = 2\n");
        name_ = "ORVANE";
    }
    void TearDown() override {
        if (plugIn_.plugInHandle != 0) {
            EXPECT_EQ(standIn_->Send(kIoctlPlugInClose, plugIn_), kStatusSuccess);
        }
        standIn_->Close(card_);
        nameHandle_.reset();
        StandInTest::TearDown();
    }

    std::uint32_t OpenPlugIn(const char* name) {
        name_ = name;
        nameHandle_ = std::make_unique<AddressHandle>(name_.data());
        plugIn_ = {};
        plugIn_.name = nameHandle_->Get();
        return standIn_->Send(kIoctlPlugInOpen, plugIn_);
    }

    std::uint32_t Call(std::uint32_t message, void* data) {
        AddressHandle block(data);
        PlugInCallRecord call{plugIn_.plugInHandle, message, block.Get(), 0};
        const std::uint32_t status = standIn_->Send(kIoctlPlugInCall, call);
        EXPECT_EQ(call.result, status == kStatusSuccess ? 1u : 0u);
        return status;
    }

    // What the card object does: clear entries and arm through the plug-in,
    // enable with the plug-in, let the bridge pass interrupts, enable both channels.
    void SetUpInterrupts(bool clearEntries = true) {
        ASSERT_EQ(OpenPlugIn("ORVANE"), kStatusSuccess);
        for (std::uint32_t channel = 0; channel < 2 && clearEntries; ++channel) {
            PlugInClearEntry entry{};
            entry.entryFlag = channel;
            entry.spaceUsed = 1;
            entry.spaceAddress = card_.ports[kCardRegisterSpace];
            entry.clearRegister = static_cast<std::uint8_t>(13 + 64 * channel);
            entry.clearValue = 0x01;
            entry.channel0Mode1 = entry.channel1Mode1 = 1;
            ASSERT_EQ(Call(kPlugInSetClearEntries, &entry), kStatusSuccess);
        }
        PlugInCardChannel arm{0, 0};
        ASSERT_EQ(Call(kPlugInArmCard, &arm),
                  clearEntries ? kStatusSuccess : kStatusInvalidParameter);
        Enable(plugIn_.plugInHandle);
        standIn_->Write(card_, kBridgeIoSpace, 0x68, 0x000C0900, 4);
        standIn_->Write(card_, kCardRegisterSpace, 13, 0x80);
        standIn_->Write(card_, kCardRegisterSpace, 64 + 13, 0x80);
    }

    void Enable(std::uint32_t plugInHandle) {
        interrupt_ = {};
        interrupt_.interruptHandle = card_.interruptHandle;
        interrupt_.plugInHandle = plugInHandle;
        ASSERT_EQ(standIn_->Send(kIoctlInterruptEnable, interrupt_), kStatusSuccess);
    }

    std::uint32_t Disable() {
        InterruptRecord copy = interrupt_;  // the disable finds the interrupt by its handle
        return standIn_->Send(kIoctlInterruptDisable, copy);
    }

    InterruptRecord WaitOnce() {
        InterruptRecord record = interrupt_;
        EXPECT_EQ(standIn_->Send(kIoctlInterruptWait, record), kStatusSuccess);
        return record;
    }

    // A wait on another thread; returns its record once `action` released it.
    InterruptRecord WaitAcross(const std::function<void()>& action) {
        InterruptRecord record{};
        std::thread waiter([&] { record = WaitOnce(); });
        EXPECT_TRUE(Eventually([&] { return standIn_->liveCount(kVcardLivePendingWaits) == 1; }));
        action();
        waiter.join();
        return record;
    }

    int Inject(int channel) {
        const std::uint8_t block[64] = {1, 2, 3};
        return standIn_->injectBlock(0, channel, block, sizeof block);
    }

    std::array<PlugInInterruptRecord, kPlugInInterruptRecordCount> Records() {
        std::array<PlugInInterruptRecord, kPlugInInterruptRecordCount> records{};
        EXPECT_EQ(Call(kPlugInReadInterruptRecords, records.data()), kStatusSuccess);
        return records;
    }

    OpenedCard card_;
    std::string name_;
    std::unique_ptr<AddressHandle> nameHandle_;
    PlugInRecord plugIn_{};
    InterruptRecord interrupt_{};
};

TEST_F(InterruptTest, WaitReportsCountLostAndStopState) {
    SetUpInterrupts();
    // Two interrupts before anyone waits: the wait returns at once, one lost.
    EXPECT_EQ(Inject(0), 1);
    EXPECT_EQ(Inject(1), 1);
    InterruptRecord record = WaitOnce();
    EXPECT_EQ(record.stopState, kStopStateInterrupt);
    EXPECT_EQ(record.interruptCount, 2u);
    EXPECT_EQ(record.lostCount, 1u);

    record = WaitAcross([&] { EXPECT_EQ(Inject(0), 1); });
    EXPECT_EQ(record.stopState, kStopStateInterrupt);
    EXPECT_EQ(record.interruptCount, 3u);
    EXPECT_EQ(record.lostCount, 0u);

    record = WaitAcross([&] { EXPECT_EQ(standIn_->cutShortWaits(0), 1); });
    EXPECT_EQ(record.stopState, kStopStateCutShort);
    // Cut short with no wait pending: the next wait returns at once.
    EXPECT_EQ(standIn_->cutShortWaits(0), 1);
    EXPECT_EQ(WaitOnce().stopState, kStopStateCutShort);

    // A disable, sent with a copy of the record, wakes the pending wait.
    record = WaitAcross([&] { EXPECT_EQ(Disable(), kStatusSuccess); });
    EXPECT_EQ(record.stopState, kStopStateDisabled);
    EXPECT_EQ(WaitOnce().stopState, kStopStateDisabled) << "a late wait does not block";
    EXPECT_EQ(Disable(), kStatusInterruptNotEnabled);
    EXPECT_EQ(Inject(0), 0) << "nobody listens";
}

TEST_F(InterruptTest, UnregisteringWakesAPendingWait) {
    SetUpInterrupts();
    const InterruptRecord record = WaitAcross([&] { standIn_->Close(card_); });
    EXPECT_EQ(record.stopState, kStopStateDisabled);
    InterruptRecord stale = interrupt_;
    EXPECT_EQ(standIn_->Send(kIoctlInterruptWait, stale), kStatusInvalidHandle);
    EXPECT_EQ(stale.stopState, kStopStateDisabled) << "an unknown handle never blocks";
    ASSERT_TRUE(standIn_->Open(card_.location, card_));  // for the fixture's close
}

TEST_F(InterruptTest, EnableIsCheckedAndTheCardMasksItsInterrupt) {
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
    standIn_->Write(card_, kBridgeIoSpace, 0x68, 0x00000900, 4);
    EXPECT_EQ(Inject(0), 1);
    EXPECT_EQ(Records()[0].pending, 0u) << "enabled without the plug-in: it stays out";
    EXPECT_EQ(Disable(), kStatusSuccess);
}

TEST_F(InterruptTest, PlugInMarksAcknowledgesAndClearsChannels) {
    SetUpInterrupts();
    EXPECT_EQ(Inject(1), 1);
    EXPECT_EQ(Inject(1), 1);
    auto records = Records();
    EXPECT_EQ(records[0].version, 9);
    EXPECT_EQ(records[0].pending, 0u);
    EXPECT_EQ(records[1].pending, 1u);
    EXPECT_EQ(records[1].channel1Ready, 1u);
    EXPECT_EQ(records[1].value, 2u);
    // The clear entry acknowledged the card and kept its buffer control.
    EXPECT_EQ(standIn_->Read(card_, kBridgeIoSpace, 0x68, 4) & 0x8000, 0u);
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
    EXPECT_EQ(WaitOnce().interruptCount, 2u);
    EXPECT_EQ(Disable(), kStatusSuccess);
}

TEST_F(InterruptTest, WithoutClearEntriesTheCardStaysInterrupting) {
    SetUpInterrupts(false);
    EXPECT_EQ(Inject(0), 1);
    EXPECT_EQ(Records()[0].pending, 0u) << "not armed";
    EXPECT_EQ(standIn_->Read(card_, kBridgeIoSpace, 0x68, 4) & 0x8000, 0x8000u);
    EXPECT_EQ(Disable(), kStatusSuccess);
}

TEST_F(InterruptTest, PlugInOpensOnlyWhenInstalled) {
    EXPECT_EQ(OpenPlugIn("OTHER"), kStatusKernelPlugInFailure);
    EXPECT_EQ(plugIn_.plugInHandle, 0u);
    EXPECT_EQ(OpenPlugIn("orvane"), kStatusSuccess) << "names compare ignoring case";
    EXPECT_EQ(standIn_->Send(kIoctlPlugInClose, plugIn_), kStatusSuccess);
    EXPECT_EQ(standIn_->Send(kIoctlPlugInClose, plugIn_), kStatusInvalidHandle);

    // Missing until the driver loader has installed and started it.
    standIn_->setPlugInInstalled(0);
    plugIn_ = {};
    EXPECT_EQ(OpenPlugIn("ORVANE"), kStatusKernelPlugInFailure);
    const std::string oldRoot = platform::RootFolder();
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
    EXPECT_EQ(OpenPlugIn("ORVANE"), kStatusSuccess);
    platform::SetRootFolder(oldRoot);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace vcard::test
