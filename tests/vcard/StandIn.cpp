/*
 * Loads a module, opens its device and turns the module's exported functions into callable
 * pointers, then issues driver requests for tests. Requests all pass through Send, which hands
 * over a record that the driver also uses for its answer. Open collects a card's ports and
 * addresses into an OpenedCard, and the register and EEPROM helpers work from that, so a card must
 * be opened before they are used. The fixture builds one StandIn per test and checks for leftovers
 * before and after destroying it.
 */
#include "StandIn.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace vcard::test {

using namespace driver;

StandIn::StandIn() {
    module_ = platform::LoadModule("windrvr6");
    EXPECT_NE(module_, platform::kInvalidHandle) << platform::ModuleErrorText();
    device_ = platform::OpenDevice("\\\\.\\windrvr6");
    EXPECT_NE(device_, platform::kInvalidHandle);
    // The assertion inside Resolve returns only from Resolve, so a missing name leaves that
    // pointer null and the remaining lookups still run.
    Resolve(loadCards, "VcardLoadCards");
    Resolve(loadCardFile, "VcardLoadCardFile");
    Resolve(lastError, "VcardLastError");
    Resolve(cardCount, "VcardCardCount");
    Resolve(injectBlock, "VcardInjectBlock");
    Resolve(cutShortWaits, "VcardCutShortWaits");
    Resolve(setBitRate, "VcardSetBitRate");
    Resolve(setBertCounts, "VcardSetBertCounts");
    Resolve(setFreeRunning, "VcardSetFreeRunning");
    Resolve(blockCount, "VcardBlockCount");
    Resolve(advanceFrameClock, "VcardAdvanceFrameClock");
    Resolve(failDmaTransfers, "VcardFailDmaTransfers");
    Resolve(holdDma, "VcardHoldDma");
    Resolve(setDaughterBehaviour, "VcardSetDaughterBehaviour");
    Resolve(setTarnBehaviour, "VcardSetTarnBehaviour");
    Resolve(setTarnStatus, "VcardSetTarnStatus");
    Resolve(tarnRouting, "VcardTarnRouting");
    Resolve(tarnPcmOutput, "VcardTarnPcmOutput");
    Resolve(setWendStatus, "VcardSetWendStatus");
    Resolve(failRequests, "VcardFailRequests");
    Resolve(traceBridgeWrites, "VcardTraceBridgeWrites");
    Resolve(bridgeWrites, "VcardBridgeWrites");
    Resolve(traceCardWrites, "VcardTraceCardWrites");
    Resolve(cardWrites, "VcardCardWrites");
    Resolve(setPlugInInstalled, "VcardSetPlugInInstalled");
    Resolve(setPlugInVersion, "VcardSetPlugInVersion");
    Resolve(setDriverVersion, "VcardSetDriverVersion");
    Resolve(peek, "VcardPeek");
    Resolve(poke, "VcardPoke");
    Resolve(requestCount, "VcardRequestCount");
    Resolve(resetRequestCounts, "VcardResetRequestCounts");
    Resolve(liveCount, "VcardLiveCount");
    Resolve(setVirtualTime, "VcardSetVirtualTime");
    Resolve(virtualMicroseconds, "VcardVirtualMicroseconds");
}

// Undoes the constructor in reverse. The resolved pointers lead into the module and must not be
// called once it is freed.
StandIn::~StandIn() {
    platform::CloseHandle(device_);
    platform::FreeModule(module_);
}

// A refused request must also report zero bytes returned. A request that is accepted but answers
// with another status records no failure here; judging the status is left to the caller.
std::uint32_t StandIn::Send(std::uint32_t code, void* record, std::uint32_t size) {
    std::uint32_t status = kStatusError;
    std::uint32_t returned = 0;
    const bool sent =
        platform::DeviceIoControl(device_, code, record, size, &status, sizeof status, &returned);
    EXPECT_TRUE(sent) << std::hex << code;
    EXPECT_EQ(returned, sent ? sizeof status : 0u);
    return sent ? status : kStatusError;
}

std::vector<PciLocation> StandIn::Scan(std::uint32_t vendor, std::uint32_t device) {
    PciScanRecord scan{};
    scan.search = {vendor, device};
    EXPECT_EQ(Send(kIoctlPciScan, scan), kStatusSuccess);
    // The two pointers form a range, so no cards gives an empty vector.
    return {scan.locations, scan.locations + scan.cardCount};
}

CardResourceList StandIn::Resources(const PciLocation& location) {
    CardInfoRequestRecord info{};
    info.location = location;
    EXPECT_EQ(Send(kIoctlCardInfo, info), kStatusSuccess);
    return info.card;
}

bool StandIn::Open(PciLocation location, OpenedCard& card) {
    card = {};
    card.location = location;
    card.registration.card = Resources(location);
    if (Send(kIoctlCardRegister, card.registration) != kStatusSuccess) return false;
    // Items follow the base registers in order, so the n-th space item is address space n.
    int space = 0;
    for (std::uint32_t i = 0; i < card.registration.card.itemCount; ++i) {
        const CardResourceItem& item = card.registration.card.items[i];
        // An interrupt item carries its handle in kernelAddress and takes no space number.
        if (item.type == kItemInterrupt) card.interruptHandle = item.kernelAddress;
        if (item.type != kItemMemory && item.type != kItemIo) continue;
        // Without frame memory, the item met at this number belongs to the next space. Skipping
        // ahead keeps later numbers right and leaves the absent space's entries zero.
        if (space == kFrameMemorySpace && item.size != kFrameMemoryBytes)
            ++space;  // no frame memory
        if (item.type == kItemIo) card.ports[space] = item.base;
        if (item.type == kItemMemory) {
            card.kernelAddresses[space] = item.kernelAddress;
            card.userAddresses[space] = platform::ResolveAddress(item.userAddress);
        }
        ++space;
    }
    // A success status with a zero handle still counts as refused.
    return card.registration.cardHandle != 0;
}

// Needs the registration record as Open left it. TearDown expects no live registrations, so a test
// closes what it opens.
void StandIn::Close(OpenedCard& card) {
    EXPECT_EQ(Send(kIoctlCardUnregister, card.registration), kStatusSuccess);
}

std::uint32_t StandIn::ConfigRead(const PciLocation& location, std::uint32_t offset,
                                  std::uint32_t bytes) {
    // Bytes that a narrower read leaves untouched come back as zero.
    std::uint32_t value = 0;
    AddressHandle data(&value);
    // The fifth field gives the direction: 1 reads, 0 in ConfigWrite writes. The buffer travels as
    // a handle, which must outlive the Send.
    PciConfigRecord config{location, data.Get(), offset, bytes, 1, 0};
    EXPECT_EQ(Send(kIoctlPciConfig, config), kStatusSuccess);
    return value;
}

std::uint32_t StandIn::ConfigWrite(const PciLocation& location, std::uint32_t offset,
                                   std::uint32_t bytes, std::uint32_t value) {
    AddressHandle data(&value);
    PciConfigRecord config{location, data.Get(), offset, bytes, 0, 0};
    // The status is returned unchecked, unlike in ConfigRead, so a test can examine a refusal.
    return Send(kIoctlPciConfig, config);
}

// The space must be an I/O space, since a memory space has port 0. Widths other than 1 and 2 are
// read as a dword.
std::uint32_t StandIn::Read(const OpenedCard& card, int space, std::uint32_t offset, int bytes) {
    TransferRecord transfer{};
    transfer.address = card.ports[space] + offset;
    transfer.command = bytes == 1 ? kReadByte : bytes == 2 ? kReadWord : kReadDword;
    EXPECT_EQ(Send(kIoctlTransfer, transfer), kStatusSuccess);
    return transfer.data;
}

void StandIn::Write(const OpenedCard& card, int space, std::uint32_t offset, std::uint32_t value,
                    int bytes) {
    TransferRecord transfer{};
    transfer.address = card.ports[space] + offset;
    transfer.command = bytes == 1 ? kWriteByte : bytes == 2 ? kWriteWord : kWriteDword;
    transfer.data = value;
    EXPECT_EQ(Send(kIoctlTransfer, transfer), kStatusSuccess);
}

// As the driver library reads it: the read command for the even word, then 16
// bits (even word) or 32 bits (the pair; the odd word last) clocked in.
std::uint16_t StandIn::ReadBridgeEepromWord(const OpenedCard& card, int word) {
    // Bit 0 is the clock, bit 1 stays high for the whole exchange, bit 2 carries command bits out
    // and bit 3 brings data in.
    constexpr std::uint32_t kWires = 0x6F;
    const bool longCommand = Read(card, kBridgeIoSpace, 0x72) == 0x56;
    const int commandBits = longCommand ? 11 : 9;
    // Three leading bits 110, then the even word number. Word 5 in the short form gives 0xC000 | 4
    // << 7 = 0xC200, whose top nine bits are 110 000100. The short form has room for numbers up to
    // 63, the long one up to 255.
    const auto command =
        static_cast<std::uint16_t>(0xC000 | (word & 0xFE) << (longCommand ? 5 : 7));
    const auto kept = static_cast<std::uint8_t>(Read(card, kBridgeIoSpace, kWires) & 0x80);
    for (int bit = 15; bit > 15 - commandBits; --bit) {
        const auto wires = static_cast<std::uint8_t>(kept | 0x02 | ((command >> bit) & 1) << 2);
        // The data bit is set while the clock is low, so it is steady when the clock rises.
        Write(card, kBridgeIoSpace, kWires, wires);
        Write(card, kBridgeIoSpace, kWires, wires | 0x01);
        Write(card, kBridgeIoSpace, kWires, wires);
    }
    Write(card, kBridgeIoSpace, kWires, 0x82);
    std::uint32_t bits = 0;
    for (int n = 0; n < (word % 2 == 0 ? 16 : 32); ++n) {
        Write(card, kBridgeIoSpace, kWires, Read(card, kBridgeIoSpace, kWires) | 0x03);
        const std::uint32_t wires = Read(card, kBridgeIoSpace, kWires);
        bits = bits << 1 | ((wires >> 3) & 1);
        Write(card, kBridgeIoSpace, kWires, wires & 0x82);
    }
    Write(card, kBridgeIoSpace, kWires, Read(card, kBridgeIoSpace, kWires) & 0x80);
    // For word 5, word 4 arrives first and is shifted into the upper half; the cast drops it.
    return static_cast<std::uint16_t>(bits);
}

bool Eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        // The time is checked only after the condition fails, so the condition runs at least once,
        // and one that blocks can overrun the limit.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void StandInTest::SetUp() {
    handlesBefore_ = platform::OpenHandleCount();
    standIn_ = std::make_unique<StandIn>();
}

void StandInTest::TearDown() {
    // This must precede the reset, because liveCount points into the module that the reset frees.
    for (int kind : {kVcardLiveRegistrations, kVcardLiveDmaLocks, kVcardLivePlugIns,
                     kVcardLiveEnabledInterrupts, kVcardLivePendingWaits, kVcardLiveFrameThreads}) {
        EXPECT_EQ(standIn_->liveCount(kind), 0u) << "live objects of kind " << kind;
    }
    standIn_.reset();
    EXPECT_EQ(platform::OpenHandleCount(), handlesBefore_) << "the stand-in left handles behind";
}

void StandInTest::Cards(const std::string& text) {
    // A failed load ends only this helper; OpenFirst still goes on to scan.
    ASSERT_EQ(standIn_->loadCards(text.c_str()), 0) << standIn_->lastError();
}

// When no card is found the test fails, but a zeroed card is still returned.
OpenedCard StandInTest::OpenFirst(const std::string& text) {
    Cards(text);
    OpenedCard card;
    const auto found = standIn_->Scan();
    EXPECT_FALSE(found.empty());
    if (!found.empty()) {
        EXPECT_TRUE(standIn_->Open(found[0], card));
    }
    return card;
}

}  // namespace vcard::test
