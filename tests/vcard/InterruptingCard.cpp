#include "InterruptingCard.h"

namespace vcard::test {

using namespace driver;

void InterruptingCardTest::SetUp() {
    StandInTest::SetUp();
    card_ = OpenFirst("[card]\nchannels = 2\n");
}

void InterruptingCardTest::TearDown() {
    if (plugIn_.plugInHandle != 0) {
        // The result is ignored because a test may already have disabled the interrupt.
        if (interrupt_.interruptHandle != 0) Disable();
        EXPECT_EQ(standIn_->Send(kIoctlPlugInClose, plugIn_), kStatusSuccess);
    }
    if (registered_) standIn_->Close(card_);
    nameHandle_.reset();
    StandInTest::TearDown();
}

std::uint32_t InterruptingCardTest::OpenPlugIn(const char* name) {
    name_ = name;
    // The record carries a handle to name_'s buffer, so both are members and outlive the request.
    nameHandle_ = std::make_unique<AddressHandle>(name_.data());
    plugIn_ = {};
    plugIn_.name = nameHandle_->Get();
    return standIn_->Send(kIoctlPlugInOpen, plugIn_);
}

std::uint32_t InterruptingCardTest::Call(std::uint32_t message, void* data) {
    AddressHandle block(data);
    PlugInCallRecord call{plugIn_.plugInHandle, message, block.Get(), 0};
    const std::uint32_t status = standIn_->Send(kIoctlPlugInCall, call);
    EXPECT_EQ(call.result, status == kStatusSuccess ? 1u : 0u);
    return status;
}

void InterruptingCardTest::SetUpInterrupts(bool clearEntries) {
    ASSERT_EQ(OpenPlugIn("ORVANE"), kStatusSuccess);
    for (std::uint32_t channel = 0; channel < 2 && clearEntries; ++channel) {
        PlugInClearEntry entry{};
        entry.entryFlag = channel;
        entry.spaceUsed = 1;
        entry.spaceAddress = card_.ports[kCardRegisterSpace];
        // 13 for the first channel, 13 + 64 = 77 for the second.
        entry.clearRegister = static_cast<std::uint8_t>(13 + 64 * channel);
        entry.clearValue = 0x01;
        entry.channel0Mode1 = entry.channel1Mode1 = 1;
        ASSERT_EQ(Call(kPlugInSetClearEntries, &entry), kStatusSuccess);
    }
    PlugInCardChannel arm{0, 0};
    ASSERT_EQ(Call(kPlugInArmCard, &arm), clearEntries ? kStatusSuccess : kStatusInvalidParameter);
    Enable(plugIn_.plugInHandle);
    // Comes last, so no interrupt passes the bridge before the entries, the arming and the enable
    // are in place.
    standIn_->Write(card_, kBridgeIoSpace, 0x68, 0x000C0900, 4);
}

void InterruptingCardTest::Enable(std::uint32_t plugInHandle) {
    interrupt_ = {};
    interrupt_.interruptHandle = card_.interruptHandle;
    interrupt_.plugInHandle = plugInHandle;
    ASSERT_EQ(standIn_->Send(kIoctlInterruptEnable, interrupt_), kStatusSuccess);
}

std::uint32_t InterruptingCardTest::Disable() {
    InterruptRecord copy = interrupt_;
    return standIn_->Send(kIoctlInterruptDisable, copy);
}

InterruptRecord InterruptingCardTest::Wait() {
    InterruptRecord record = interrupt_;
    EXPECT_EQ(standIn_->Send(kIoctlInterruptWait, record), kStatusSuccess);
    return record;
}

std::array<PlugInInterruptRecord, kPlugInInterruptRecordCount> InterruptingCardTest::Records() {
    std::array<PlugInInterruptRecord, kPlugInInterruptRecordCount> records{};
    EXPECT_EQ(Call(kPlugInReadInterruptRecords, records.data()), kStatusSuccess);
    return records;
}

void InterruptingCardTest::Acknowledge(std::uint32_t channel) {
    PlugInCardChannel block{0, channel};
    EXPECT_EQ(Call(kPlugInAcknowledge, &block), kStatusSuccess);
}

}  // namespace vcard::test
