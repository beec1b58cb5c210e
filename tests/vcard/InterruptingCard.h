#pragma once

// A two-channel virtual card opened with its kernel plug-in, as the card
// object drives it: plug-in calls, the interrupt's set-up, waits and the
// plug-in's records.

#include <array>
#include <memory>
#include <string>

#include "StandIn.h"

namespace vcard::test {

class InterruptingCardTest : public StandInTest {
  protected:
    void SetUp() override;
    // Disables the interrupt and closes the plug-in when they were opened,
    // and the card unless the test unregistered it.
    void TearDown() override;

    std::uint32_t OpenPlugIn(const char* name);
    // One plug-in message with its data block; the status.
    std::uint32_t Call(std::uint32_t message, void* data);
    // The card object's set-up: the plug-in opened, its clear entries sent
    // (unless told not to) and the card armed, the interrupt enabled with the
    // plug-in, and the bridge passing interrupts. The channels' own
    // interrupt enables are left to the test.
    void SetUpInterrupts(bool clearEntries = true);
    void Enable(std::uint32_t plugInHandle);
    // Sent with a copy of the record: the disable finds the interrupt by its handle.
    std::uint32_t Disable();
    driver::InterruptRecord Wait();
    std::array<driver::PlugInInterruptRecord, driver::kPlugInInterruptRecordCount> Records();
    void Acknowledge(std::uint32_t channel);

    OpenedCard card_;
    bool registered_ = true;
    std::string name_;
    std::unique_ptr<AddressHandle> nameHandle_;
    driver::PlugInRecord plugIn_{};
    driver::InterruptRecord interrupt_{};
};

}  // namespace vcard::test
