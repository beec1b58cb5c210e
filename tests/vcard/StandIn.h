#pragma once

// The stand-in kernel driver as the tests reach it: the device opened on the
// real path ("\\.\windrvr6"), the test interface looked up by name, and small
// helpers that send requests the way the driver library does.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/kernel/KernelDriverInterface.h"
#include "platform/Device.h"
#include "platform/Handles.h"
#include "platform/Module.h"
#include "vcard/BusLayout.h"
#include "vcard/TestHooks.h"

namespace vcard::test {

// A buffer registered as an address handle for as long as it lives.
class AddressHandle {
  public:
    explicit AddressHandle(void* address) : handle_(platform::RegisterAddress(address)) {}
    ~AddressHandle() { platform::CloseHandle(handle_); }
    AddressHandle(const AddressHandle&) = delete;
    AddressHandle& operator=(const AddressHandle&) = delete;
    platform::Handle Get() const { return handle_; }

  private:
    platform::Handle handle_;
};

// A card opened as the driver library opens it: information, then registration.
struct OpenedCard {
    driver::PciLocation location{};
    driver::CardRegistrationRecord registration{};
    std::uint32_t ports[4] = {};            // by address space; 0 when a memory space
    std::uint32_t kernelAddresses[4] = {};  // by address space; 0 when an I/O space
    void* userAddresses[4] = {};
    std::uint32_t interruptHandle = 0;
};

class StandIn {
  public:
    StandIn();
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    platform::Handle Device() const { return device_; }

    // Sends a request with its record; the status, or kStatusError (and a test failure) when
    // refused.
    std::uint32_t Send(std::uint32_t code, void* record, std::uint32_t size);
    template <class Record>
    std::uint32_t Send(std::uint32_t code, Record& record) {
        return Send(code, &record, sizeof record);
    }

    std::vector<driver::PciLocation> Scan(std::uint32_t vendor = 0x10B5,
                                          std::uint32_t device = 0x9056);
    driver::CardResourceList Resources(const driver::PciLocation& location);
    // Registers the card with every item its information lists; false when refused.
    bool Open(driver::PciLocation location, OpenedCard& card);  // by value: card may hold it
    void Close(OpenedCard& card);

    std::uint32_t ConfigRead(const driver::PciLocation& location, std::uint32_t offset,
                             std::uint32_t bytes);
    std::uint32_t ConfigWrite(const driver::PciLocation& location, std::uint32_t offset,
                              std::uint32_t bytes, std::uint32_t value);

    std::uint32_t Read(const OpenedCard& card, int space, std::uint32_t offset, int bytes = 1);
    void Write(const OpenedCard& card, int space, std::uint32_t offset, std::uint32_t value,
               int bytes = 1);
    // A 128-word bridge EEPROM word, bit-banged through byte 0x6F of space 1.
    std::uint16_t ReadBridgeEepromWord(const OpenedCard& card, int word);

    // The test interface.
    VcardLoadCardsFunction loadCards = nullptr;
    VcardLoadCardFileFunction loadCardFile = nullptr;
    VcardLastErrorFunction lastError = nullptr;
    VcardCardCountFunction cardCount = nullptr;
    VcardInjectBlockFunction injectBlock = nullptr;
    VcardCutShortWaitsFunction cutShortWaits = nullptr;
    VcardSetBitRateFunction setBitRate = nullptr;
    VcardSetBertCountsFunction setBertCounts = nullptr;
    VcardSetFreeRunningFunction setFreeRunning = nullptr;
    VcardBlockCountFunction blockCount = nullptr;
    VcardAdvanceFrameClockFunction advanceFrameClock = nullptr;
    VcardFailDmaTransfersFunction failDmaTransfers = nullptr;
    VcardHoldDmaFunction holdDma = nullptr;
    VcardSetDaughterBehaviourFunction setDaughterBehaviour = nullptr;
    VcardSetTarnBehaviourFunction setTarnBehaviour = nullptr;
    VcardSetTarnStatusFunction setTarnStatus = nullptr;
    VcardTarnRoutingFunction tarnRouting = nullptr;
    VcardTarnPcmOutputFunction tarnPcmOutput = nullptr;
    VcardSetWendStatusFunction setWendStatus = nullptr;
    VcardFailRequestsFunction failRequests = nullptr;
    VcardTraceBridgeWritesFunction traceBridgeWrites = nullptr;
    VcardBridgeWritesFunction bridgeWrites = nullptr;
    VcardTraceCardWritesFunction traceCardWrites = nullptr;
    VcardCardWritesFunction cardWrites = nullptr;
    VcardSetPlugInInstalledFunction setPlugInInstalled = nullptr;
    VcardSetPlugInVersionFunction setPlugInVersion = nullptr;
    VcardSetDriverVersionFunction setDriverVersion = nullptr;
    VcardPeekFunction peek = nullptr;
    VcardPokeFunction poke = nullptr;
    VcardRequestCountFunction requestCount = nullptr;
    VcardResetRequestCountsFunction resetRequestCounts = nullptr;
    VcardLiveCountFunction liveCount = nullptr;
    VcardSetVirtualTimeFunction setVirtualTime = nullptr;
    VcardVirtualMicrosecondsFunction virtualMicroseconds = nullptr;

  private:
    template <class F>
    void Resolve(F& function, const char* name) {
        function = reinterpret_cast<F>(platform::GetModuleSymbol(module_, name));
        ASSERT_NE(function, nullptr) << name;
    }

    platform::Handle module_ = platform::kInvalidHandle;
    platform::Handle device_ = platform::kInvalidHandle;
};

// Polls a condition the test cannot wait on directly (the stand-in's own
// waits block); false after 10 s.
bool Eventually(const std::function<bool()>& condition);

// Each test gets a freshly attached stand-in and leaves nothing behind.
class StandInTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the cards the text describes; fails the test when refused.
    void Cards(const std::string& text);
    // Loads the cards and opens the first.
    OpenedCard OpenFirst(const std::string& text);

    std::unique_ptr<StandIn> standIn_;

  private:
    std::size_t handlesBefore_ = 0;
};

}  // namespace vcard::test
