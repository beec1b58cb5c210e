// Finding and identifying virtual cards: scan, card information, registration.
#include <gtest/gtest.h>

#include <optional>

#include "StandIn.h"

namespace vcard::test {
namespace {

using namespace driver;

// Each fixture pairs the text that describes a card with what must be read back from it. The
// parameterized test feeds the text to Cards() and checks the other fields along separate paths:
// configuration space, the resource list and the bridge EEPROM.
struct CardFixture {
    const char* name;
    const char* text;
    std::uint32_t subVendor;
    // Empty means a card without an interrupt: its resource list has no interrupt item, and
    // opening it leaves the interrupt handle zero.
    std::optional<std::uint32_t> interrupt;
    std::uint32_t memorySpaces;
    std::uint16_t eepromWords[3];  // words 10, 11, 12 as read by bit-banging

    // GoogleTest finds this by argument-dependent lookup, so a failure shows the fixture's name
    // instead of the bytes of the struct.
    friend void PrintTo(const CardFixture& fixture, std::ostream* out) { *out << fixture.name; }
};

// Rows that leave a key out pin its default: interrupt 10, sub-vendor 0x0500B00B, two memory
// spaces. Word 10 follows the channel count, 0xFFFC for two and 0xFFFE for one, unless
// bridge-eeprom sets the words outright as in DosMode.
const CardFixture kFixtures[] = {
    {"TwoChannels", "[card]\nchannels = 2\n", 0x0500B00B, 10, 2, {0xFFFC, 8, 0}},
    {"OneChannel", "[card]\nchannels = 1\ninterrupt = 5\n", 0x0500B00B, 5, 2, {0xFFFE, 8, 0}},
    {"WrongSubVendor", "[card]\nsub-vendor = 0x0500B00C\n", 0x0500B00C, 10, 2, {0xFFFE, 8, 0}},
    {"MissingInterrupt", "[card]\ninterrupt = none\n", 0x0500B00B, std::nullopt, 2, {0xFFFE, 8, 0}},
    {"DosMode",
     "[card]\nbridge-eeprom = 10=0xFFFF 11=0x800A 12=4\n",
     0x0500B00B,
     10,
     2,
     {0xFFFF, 0x800A, 4}},
    {"OneMemorySpace", "[card]\nframe-memory = no\n", 0x0500B00B, 10, 1, {0xFFFE, 8, 0}},
};

class EnumerationTest : public StandInTest, public ::testing::WithParamInterface<CardFixture> {};

// Every resource item matches a base address register of the card's own
// configuration space, and the identity reads as the fixture says.
TEST_P(EnumerationTest, CardIsFoundAndDescribedConsistently) {
    const CardFixture& fixture = GetParam();
    Cards(fixture.text);
    const auto found = standIn_->Scan();
    ASSERT_EQ(found.size(), 1u);
    const PciLocation location = found[0];

    // The low half is the vendor, 0x10B5, and the high half the device, 0x9056. All fixtures share
    // it, so the scan finds the card with the other sub-vendor as well.
    EXPECT_EQ(standIn_->ConfigRead(location, 0, 4), 0x905610B5u);
    EXPECT_EQ(standIn_->ConfigRead(location, 44, 4), fixture.subVendor);

    const CardResourceList resources = standIn_->Resources(location);
    std::uint32_t memorySpaces = 0;
    std::optional<std::uint32_t> interrupt;
    // Interrupt items carry their number in base and have no base address register, so they skip
    // the matching below.
    for (std::uint32_t i = 0; i < resources.itemCount; ++i) {
        const CardResourceItem& item = resources.items[i];
        if (item.type == kItemInterrupt) {
            interrupt = item.base;
            continue;
        }
        ASSERT_TRUE(item.type == kItemMemory || item.type == kItemIo);
        memorySpaces += item.type == kItemMemory ? 1 : 0;
        bool matched = false;
        // Offsets 16 to 36 are the six base address registers of a PCI configuration header.
        for (std::uint32_t bar = 16; bar <= 36; bar += 4) {
            const std::uint32_t value = standIn_->ConfigRead(location, bar, 4);
            const bool io = (value & 1) != 0;
            // Bit 0 marks an I/O register and must agree with the item's type. The flag bits are
            // masked off before comparing, two for I/O and four for memory: an I/O register
            // reading 0xE001 matches base 0xE000.
            if (io == (item.type == kItemIo) && (value & (io ? ~3u : ~15u)) == item.base)
                matched = true;
        }
        EXPECT_TRUE(matched) << "item " << i << " at 0x" << std::hex << item.base;
        EXPECT_GT(item.size, 0u);
    }
    EXPECT_EQ(memorySpaces, fixture.memorySpaces);
    // Comparing the optionals also fails when an interrupt item turns up on a card that should
    // have none.
    EXPECT_EQ(interrupt, fixture.interrupt);
    if (fixture.interrupt) {
        // Offset 60 is the interrupt line byte. It is compared only when the fixture names an
        // interrupt.
        EXPECT_EQ(standIn_->ConfigRead(location, 60, 1), *fixture.interrupt);
    }

    OpenedCard card;
    ASSERT_TRUE(standIn_->Open(location, card));
    EXPECT_EQ(card.interruptHandle != 0, fixture.interrupt.has_value());
    const int words[] = {10, 11, 12};
    // The words are read through the opened card, so this has to come before Close.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(standIn_->ReadBridgeEepromWord(card, words[i]), fixture.eepromWords[i])
            << "word " << words[i];
    standIn_->Close(card);
}

// The fixture names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, EnumerationTest, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StandInTest, ScanSelectsByIdentityInBusOrder) {
    // Only the middle card has another device number, so the default scan must return the first
    // and third.
    Cards("[card]\n[card]\ndevice = 0x9054\n[card]\nchannels = 2\n");
    const auto ours = standIn_->Scan();
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_LT(ours[0].slot, ours[1].slot);
    EXPECT_EQ(standIn_->Scan(0x10B5, 0x9054).size(), 1u);
    EXPECT_EQ(standIn_->Scan(0x1234, 0x9056).size(), 0u);
    EXPECT_EQ(standIn_->Scan(0, 0).size(), 3u) << "zero matches any identity";
}

TEST_F(StandInTest, NoCardsUnlessDescribed) {
    EXPECT_EQ(standIn_->cardCount(), 0);
    EXPECT_TRUE(standIn_->Scan().empty());
    CardInfoRequestRecord info{};
    // No card was described, so any location would do here.
    info.location = {2, 1, 0};
    EXPECT_EQ(standIn_->Send(kIoctlCardInfo, info), kStatusDeviceNotFound);
}

TEST_F(StandInTest, VersionRequestAnswersTheVersionTimesAHundred) {
    DriverVersionRecord version{};
    EXPECT_EQ(standIn_->Send(kIoctlVersion, version), kStatusSuccess);
    // 1190 stands for version 11.90.
    EXPECT_EQ(version.version, 1190u);
    standIn_->setDriverVersion(1105);
    EXPECT_EQ(standIn_->Send(kIoctlVersion, version), kStatusSuccess);
    EXPECT_EQ(version.version, 1105u);
    EXPECT_EQ(standIn_->requestCount(kIoctlVersion), 2u);
}

TEST_F(StandInTest, RefusesUnknownCodesAndShortRecords) {
    std::uint32_t status = kStatusError;
    // Starts at 7 so that the 0 expected at the end shows a refusal wrote it.
    std::uint32_t returned = 7;
    DriverVersionRecord version{};
    EXPECT_FALSE(platform::DeviceIoControl(standIn_->Device(), 0x95380000, &version, sizeof version,
                                           &status, sizeof status, &returned));
    // The input record is one byte short here; in the next call the output has room for only 2 of
    // the status's 4 bytes.
    EXPECT_FALSE(platform::DeviceIoControl(standIn_->Device(), kIoctlVersion, &version,
                                           sizeof version - 1, &status, sizeof status, &returned));
    EXPECT_FALSE(platform::DeviceIoControl(standIn_->Device(), kIoctlVersion, &version,
                                           sizeof version, &status, 2, &returned));
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(status, kStatusError);
}

TEST_F(StandInTest, RequestCountsAndInjectedFailures) {
    Cards("[card]\n");
    standIn_->resetRequestCounts();
    // Fails just the next card information request; the one after it succeeds. Both are counted,
    // hence 2 below.
    standIn_->failRequests(kIoctlCardInfo, kStatusInsufficientResources, 1);
    CardInfoRequestRecord info{};
    info.location = standIn_->Scan()[0];
    EXPECT_EQ(standIn_->Send(kIoctlCardInfo, info), kStatusInsufficientResources);
    EXPECT_EQ(info.card.itemCount, 0u) << "a failed request does nothing";
    EXPECT_EQ(standIn_->Send(kIoctlCardInfo, info), kStatusSuccess);
    EXPECT_EQ(standIn_->requestCount(kIoctlCardInfo), 2u);
    EXPECT_EQ(standIn_->requestCount(kIoctlPciScan), 1u);
    EXPECT_EQ(standIn_->requestCount(kIoctlCardRegister), 0u);
}

// The user-mode addresses a registration hands out reach the card's memory
// and stop resolving when it is undone; kernel addresses and ports stop working too.
TEST_F(StandInTest, RegistrationAddressesLiveOnlyAsLongAsTheRegistration) {
    OpenedCard card = OpenFirst("[card]\n");
    ASSERT_NE(card.userAddresses[kFrameMemorySpace], nullptr);
    // Written through the user address and read back with peek, which shows that both reach the
    // same memory.
    static_cast<std::uint8_t*>(card.userAddresses[kFrameMemorySpace])[0x20004] = 0x5A;
    std::uint32_t value = 0;
    ASSERT_TRUE(standIn_->peek(0, kVcardFrameMemory, 0x20004, 1, &value));
    EXPECT_EQ(value, 0x5Au);

    // Kept before Close, so that the address can be tried once the registration is gone.
    const std::uint32_t userHandle = card.registration.card.items[2].userAddress;
    standIn_->Close(card);
    EXPECT_EQ(platform::ResolveAddress(userHandle), nullptr);
    TransferRecord transfer{};
    transfer.address = card.ports[kCardRegisterSpace] + 13;
    transfer.command = kReadByte;
    EXPECT_EQ(standIn_->Send(kIoctlTransfer, transfer), kStatusInvalidParameter);
    // Close has already undone this registration, so a second attempt must find its handle
    // invalid.
    EXPECT_EQ(standIn_->Send(kIoctlCardUnregister, card.registration), kStatusInvalidHandle);
}

TEST_F(StandInTest, RegistrationRefusesItemsThatAreNotTheCards) {
    Cards("[card]\n[card]\n");
    const auto found = standIn_->Scan();
    CardRegistrationRecord mixed{};
    mixed.card = standIn_->Resources(found[0]);
    // Both cards' items are valid by themselves; the list is refused because one belongs to the
    // other card.
    mixed.card.items[1] = standIn_->Resources(found[1]).items[1];
    EXPECT_EQ(standIn_->Send(kIoctlCardRegister, mixed), kStatusInvalidParameter);
    EXPECT_EQ(mixed.cardHandle, 0u);

    CardRegistrationRecord wrongInterrupt{};
    wrongInterrupt.card = standIn_->Resources(found[0]);
    // The last item is the interrupt, 10 by default, so 3 is not this card's.
    wrongInterrupt.card.items[wrongInterrupt.card.itemCount - 1].base = 3;
    EXPECT_EQ(standIn_->Send(kIoctlCardRegister, wrongInterrupt), kStatusInvalidParameter);
}

}  // namespace
}  // namespace vcard::test
