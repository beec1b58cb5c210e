// Configuration space, bridge registers with the serial EEPROM and the reset,
// card registers with channel EEPROMs and the second channel's signature.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "StandIn.h"

namespace vcard::test {
namespace {

using namespace driver;

// A 4-byte write lands on exactly its four bytes: the registers around it
// keep their values, read-only bytes stay, latched status bits clear on 1.
TEST_F(StandInTest, ConfigurationWritesTouchOnlyTheirBytes) {
    Cards("[card]\ninterrupt = 11\n");
    const PciLocation location = standIn_->Scan()[0];
    const std::uint32_t before = standIn_->ConfigRead(location, 60, 4);
    EXPECT_EQ(before & 0xFFFF, 0x010Bu) << "interrupt line 11, pin A";

    EXPECT_EQ(standIn_->ConfigWrite(location, 60, 1, 0x0C), kStatusSuccess);
    EXPECT_EQ(standIn_->ConfigRead(location, 60, 4), (before & ~0xFFu) | 0x0C);
    EXPECT_EQ(standIn_->ConfigWrite(location, 60, 4, 0x0B), kStatusSuccess);
    EXPECT_EQ(standIn_->ConfigRead(location, 61, 1), 0u) << "a 4-byte write at 60 reaches the pin";

    const std::uint32_t e8 = standIn_->ConfigRead(location, 0xE8, 4);
    EXPECT_EQ(standIn_->ConfigWrite(location, 0xE8, 2, 0x1234), kStatusSuccess);
    EXPECT_EQ(standIn_->ConfigRead(location, 0xE8, 4), (e8 & 0xFFFF0000) | 0x1234);

    // Identity, base registers and the sub-vendor word ignore writes.
    for (std::uint32_t offset : {0u, 16u, 44u}) {
        const std::uint32_t kept = standIn_->ConfigRead(location, offset, 4);
        EXPECT_EQ(standIn_->ConfigWrite(location, offset, 4, 0xFFFFFFFF), kStatusSuccess);
        EXPECT_EQ(standIn_->ConfigRead(location, offset, 4), kept) << offset;
    }

    // Command bits are written; status bits 0xF900 clear when written with 1.
    ASSERT_EQ(standIn_->poke(0, kVcardConfigSpace, 6, 2, 0x8290), 1);
    EXPECT_EQ(standIn_->ConfigWrite(location, 4, 4, 0x00000007), kStatusSuccess);
    EXPECT_EQ(standIn_->ConfigRead(location, 4, 4), 0x82900007u) << "zeros leave latched bits";
    EXPECT_EQ(standIn_->ConfigWrite(location, 4, 4, 0x82900007), kStatusSuccess);
    EXPECT_EQ(standIn_->ConfigRead(location, 4, 4), 0x02900007u);

    EXPECT_EQ(standIn_->ConfigRead(location, 0x1FE, 2), 0xFFFFu) << "beyond the space";
}

TEST_F(StandInTest, BridgeEepromAnswersEveryWordBitBanged) {
    OpenedCard card = OpenFirst(
        "[card]\nrevision = 0x0207\nserial = 0x4321\nbridge-eeprom = 0=0xABCD 127=0x1357\n");
    EXPECT_EQ(standIn_->ReadBridgeEepromWord(card, 0), 0xABCD);
    EXPECT_EQ(standIn_->ReadBridgeEepromWord(card, 1), 0x10B5);
    EXPECT_EQ(standIn_->ReadBridgeEepromWord(card, 62), 0x0207);
    EXPECT_EQ(standIn_->ReadBridgeEepromWord(card, 63), 0x4321);
    EXPECT_EQ(standIn_->ReadBridgeEepromWord(card, 127), 0x1357);
    // A bridge of another device identity has an EEPROM with 6 address bits.
    ASSERT_EQ(standIn_->poke(0, kVcardBridgeRegisters, 0x72, 1, 0x54), 1);
    EXPECT_EQ(standIn_->ReadBridgeEepromWord(card, 62), 0x0207);
    EXPECT_EQ(standIn_->Read(card, kBridgeIoSpace, 0x6F) & 0x10, 0x10u) << "EEPROM present";
    standIn_->Close(card);
}

TEST_F(StandInTest, ChannelEepromsReadThroughTheirRegisters) {
    OpenedCard card = OpenFirst(
        "[card]\nchannels = 2\nchannel-a-eeprom = 3=0x1111 152=0xBEEF\n"
        "channel-b-eeprom = 3=0x2222 15=0x00FF\n");
    // Per word: address low byte, then control 0x40 | high bits; not busy; high then low byte.
    auto readWord = [&](int channel, std::uint32_t word) {
        const std::uint32_t base = 36 + 64 * static_cast<std::uint32_t>(channel);
        EXPECT_EQ(standIn_->Read(card, kCardRegisterSpace, base), 0u) << "not busy";
        standIn_->Write(card, kCardRegisterSpace, base + 1, word & 0xFF);
        standIn_->Write(card, kCardRegisterSpace, base, 0x40 | (word >> 8));
        EXPECT_EQ(standIn_->Read(card, kCardRegisterSpace, base), 0u) << "done at once";
        const std::uint32_t high = standIn_->Read(card, kCardRegisterSpace, base + 3);
        return high << 8 | standIn_->Read(card, kCardRegisterSpace, base + 2);
    };
    EXPECT_EQ(readWord(0, 3), 0x1111u);
    EXPECT_EQ(readWord(0, 152), 0xBEEFu);
    EXPECT_EQ(readWord(1, 3), 0x2222u);
    EXPECT_EQ(readWord(1, 15), 0x00FFu);
    EXPECT_EQ(readWord(1, 4), 0u);
    EXPECT_EQ(readWord(0, 200), 0xFFFFu) << "beyond the EEPROM's 160 words";
    standIn_->Close(card);
}

// Read as the driver library reads it: up to 32 reads, a zero ends a text,
// the third zero ends the reading.
std::string ReadSignature(StandIn& standIn, const OpenedCard& card) {
    std::string text;
    std::string current;
    int zeros = 0;
    for (int read = 0; read < 32 && zeros < 3; ++read) {
        const auto byte = static_cast<char>(standIn.Read(card, kCardRegisterSpace, 64));
        if (byte != 0) {
            current += byte;
            continue;
        }
        if (!current.empty()) text = current;
        current.clear();
        ++zeros;
    }
    return zeros == 3 ? text : current;
}

TEST_F(StandInTest, SecondChannelSignature) {
    const std::pair<const char*, std::string> cases[] = {
        {"[card]\nchannels = 2\n", "ORVA"},
        {"[card]\nchannels = 2\nchannel-b-signature = ORVX\n", "ORVX"},
        {"[card]\nchannels = 1\n", std::string(32, '\xFF')},
    };
    for (const auto& [text, signature] : cases) {
        OpenedCard card = OpenFirst(text);
        EXPECT_EQ(ReadSignature(*standIn_, card), signature) << text;
        standIn_->Close(card);
    }
}

// The reset as the bridge library runs it: bit 30, then bit 29 of register
// 0x6C, with two kernel sleeps of 2 s in virtual time.
TEST_F(StandInTest, BridgeResetLosesWhatTheDriverMustRestore) {
    OpenedCard card = OpenFirst("[card]\ninterrupt = 9\n");
    standIn_->setVirtualTime(1);
    standIn_->Write(card, kBridgeIoSpace, 0x40, 0x11223344, 4);
    standIn_->Write(card, kBridgeIoSpace, 0x68, 0x000C0900, 4);
    standIn_->Write(card, kCardRegisterSpace, 13, 0x80);
    const std::uint32_t control = standIn_->Read(card, kBridgeIoSpace, 0x6C, 4);
    EXPECT_NE(control & 0x10000000, 0u) << "EEPROM present: the driver saves and restores";

    SleepRecord sleep{2000000, 1};
    standIn_->Write(card, kBridgeIoSpace, 0x6C, control | 0x40000000, 4);
    EXPECT_EQ(standIn_->Send(kIoctlSleep, sleep), kStatusSuccess);
    standIn_->Write(card, kBridgeIoSpace, 0x6C, control, 4);
    standIn_->Write(card, kBridgeIoSpace, 0x6C, control | 0x20000000, 4);
    EXPECT_EQ(standIn_->Send(kIoctlSleep, sleep), kStatusSuccess);
    standIn_->Write(card, kBridgeIoSpace, 0x6C, control, 4);
    EXPECT_EQ(standIn_->virtualMicroseconds(), 4000000u);

    EXPECT_EQ(standIn_->Read(card, kBridgeIoSpace, 0x40, 4), 0u);
    EXPECT_EQ(standIn_->Read(card, kBridgeIoSpace, 0x68, 4) & 0x900, 0u);
    EXPECT_EQ(standIn_->Read(card, kBridgeIoSpace, 0xE8, 1), 1u) << "power-up value";
    EXPECT_EQ(standIn_->Read(card, kBridgeIoSpace, 0x6C, 4), control);
    EXPECT_EQ(standIn_->ConfigRead(card.location, 60, 1), 0u) << "interrupt line lost";
    EXPECT_EQ(standIn_->Read(card, kCardRegisterSpace, 13), 0u) << "the card's registers are reset";
    EXPECT_EQ(standIn_->ReadBridgeEepromWord(card, 10), 0xFFFE) << "the EEPROM still answers";
    standIn_->Close(card);
}

TEST_F(StandInTest, CardRegistersReadTheirStatusSide) {
    OpenedCard card = OpenFirst("[card]\nchannels = 2\n");
    standIn_->Write(card, kCardRegisterSpace, 64 + 8, 0x80);
    EXPECT_EQ(standIn_->Read(card, kCardRegisterSpace, 64 + 8), 0x15u)
        << "lock status, not the control";
    std::uint32_t written = 0;
    ASSERT_EQ(standIn_->peek(0, kVcardCardRegisters, 64 + 8, 1, &written), 1);
    EXPECT_EQ(written, 0x80u);
    EXPECT_EQ(standIn_->Read(card, kCardRegisterSpace, 15), 0x10u) << "no daughter card answers";

    ASSERT_EQ(standIn_->poke(0, kVcardCardRegisters, 8, 1, 0x0A), 1);
    EXPECT_EQ(standIn_->Read(card, kCardRegisterSpace, 8), 0x0Au);
    // A dword read of four byte registers, little-endian.
    ASSERT_EQ(standIn_->poke(0, kVcardCardRegisters, 0x20, 4, 0x44332211), 1);
    EXPECT_EQ(standIn_->Read(card, kCardRegisterSpace, 0x20, 4), 0x44332211u);

    // The clock counter latches on a write of 1 to register 6.
    standIn_->Write(card, kCardRegisterSpace, 6, 1);
    EXPECT_EQ(standIn_->Read(card, kCardRegisterSpace, 4) & 0x80, 0x80u);
    standIn_->Close(card);
}

TEST_F(StandInTest, MemoryStringTransfersReachTheFrameWindow) {
    OpenedCard card = OpenFirst("[card]\nchannels = 2\n");
    std::array<std::uint32_t, 64> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = 0xA5000000u + static_cast<std::uint32_t>(i);
    AddressHandle buffer(words.data());
    TransferRecord transfer{};
    transfer.address = card.kernelAddresses[kFrameMemorySpace] + kFrameWindowBytes;
    transfer.command = kWriteStringDwords;
    transfer.byteCount = sizeof words;
    transfer.autoIncrement = 1;
    transfer.data = buffer.Get();
    EXPECT_EQ(standIn_->Send(kIoctlTransfer, transfer), kStatusSuccess);
    const auto* window =
        static_cast<const std::uint8_t*>(card.userAddresses[kFrameMemorySpace]) + kFrameWindowBytes;
    EXPECT_EQ(std::memcmp(window, words.data(), sizeof words), 0);

    std::array<std::uint32_t, 64> back{};
    AddressHandle backBuffer(back.data());
    transfer.command = kReadStringDwords;
    transfer.data = backBuffer.Get();
    EXPECT_EQ(standIn_->Send(kIoctlTransfer, transfer), kStatusSuccess);
    EXPECT_EQ(back, words);

    // Past the end of the space, or an odd byte count for 32-bit units: refused.
    transfer.address = card.kernelAddresses[kFrameMemorySpace] + kFrameMemoryBytes - 8;
    EXPECT_EQ(standIn_->Send(kIoctlTransfer, transfer), kStatusInvalidParameter);
    transfer.address = card.kernelAddresses[kFrameMemorySpace];
    transfer.byteCount = 6;
    EXPECT_EQ(standIn_->Send(kIoctlTransfer, transfer), kStatusInvalidParameter);
    standIn_->Close(card);
}

}  // namespace
}  // namespace vcard::test

namespace vcard::test {
namespace {

// The simulator's oscillator loaded as the card takes it: port 8, control 2,
// then on register 20 a load, 16 clocks, the word least significant bit
// first, 8 clocks and a load; the prescaler in control 1's low byte.
void LoadSimulatorClock(StandIn& standIn, const OpenedCard& card, std::uint32_t word,
                        int prescale) {
    const auto write = [&](std::uint32_t reg, std::uint32_t value) {
        standIn.Write(card, kCardRegisterSpace, reg, value);
    };
    constexpr std::uint32_t kData = 0x80, kClock = 4, kLoad = 2;
    write(17, 8);
    write(18, 2);
    for (std::uint32_t value : {kLoad, 0u, kClock, 0u, kLoad, 0u}) write(20, value);
    for (int i = 0; i < 16; ++i) {
        write(20, kClock);
        write(20, 0);
    }
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t d = (word >> bit & 1) != 0 ? kData : 0;
        write(20, d);
        write(20, d + kClock);
        write(20, 0);
    }
    for (int i = 0; i < 8; ++i) {
        write(20, kClock);
        write(20, 0);
    }
    write(20, kLoad);
    write(20, 0);
    write(18, 1);
    write(20, static_cast<std::uint32_t>(prescale << 5));
}

struct TesterReading {
    std::uint32_t bits;
    std::uint32_t errors;
};

TesterReading Latch(StandIn& standIn, const OpenedCard& card) {
    standIn.Write(card, kCardRegisterSpace, 6, 1);
    const auto reg = [&](std::uint32_t n) { return standIn.Read(card, kCardRegisterSpace, n); };
    return {reg(5) | reg(6) << 8 | reg(7) << 16, reg(1) | reg(2) << 8 | (reg(3) & 0x0F) << 16};
}

TEST_F(StandInTest, TheTesterCountsTheSimulatorsBitsWithItsKnownErrors) {
    OpenedCard card = OpenFirst("[card]\nchannels = 2\n");
    // 1,000,000 bits per second: the word is rate x 35.79139413.
    LoadSimulatorClock(*standIn_, card, 35'791'394, 0);
    EXPECT_EQ(Latch(*standIn_, card).bits, 0u) << "no pattern selected: the tester is idle";

    standIn_->Write(card, kCardRegisterSpace, 8, 0x80);  // the decommutator runs
    standIn_->Write(card, kCardRegisterSpace, 5, 3);     // a BERT pattern
    TesterReading reading = Latch(*standIn_, card);
    EXPECT_EQ(reading.bits, 1'000'000u);
    EXPECT_EQ(reading.errors, 0u);

    // Known errors: control 1's high byte, bit 1; one in 100,000 bits.
    standIn_->Write(card, kCardRegisterSpace, 18, 1);
    standIn_->Write(card, kCardRegisterSpace, 21, 2);
    reading = Latch(*standIn_, card);
    EXPECT_EQ(reading.bits, 1'000'000u);
    EXPECT_EQ(reading.errors, 10u);

    // A prescaled clock: 1,000 bits per second with the word of 256,000.
    LoadSimulatorClock(*standIn_, card, 9'162'597, 2);
    EXPECT_EQ(Latch(*standIn_, card).bits, 1'000u);

    // A simulator at rate 0 sends nothing; a stopped decommutator counts nothing.
    LoadSimulatorClock(*standIn_, card, 0, 3);
    EXPECT_EQ(Latch(*standIn_, card).bits, 0u);
    LoadSimulatorClock(*standIn_, card, 35'791'394, 0);
    standIn_->Write(card, kCardRegisterSpace, 8, 0x00);
    EXPECT_EQ(Latch(*standIn_, card).bits, 0u);
    standIn_->Close(card);
}

}  // namespace
}  // namespace vcard::test
