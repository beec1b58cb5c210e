// Registers, blocks and configuration space of an opened virtual card, the
// bridge reset and the interrupt enable, as the card sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "DriverFixture.h"
#include "driver/bridge/P9080Bridge.h"

namespace driver::test {
namespace {

// Drives an opened card through the bridge library and checks the result from the card's side, or
// sets the card up there and reads it back through the library. Peek and Poke go straight to the
// virtual card's register areas, so an error in the library cannot hide itself. Where the order of
// writes matters, a test switches on the trace, makes one call and compares the recorded writes as
// a list. The card is opened with its interrupt, and TearDown closes it before the base fixture
// goes.
class BridgeTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        Cards("[card]\nchannels = 2\n");
        ASSERT_TRUE(P9080_GetJungoHandle(bridge_, kOpenUseInterrupt, standIn_->Scan().at(0)));
    }
    void TearDown() override {
        P9080_Close(bridge_);
        DriverTest::TearDown();
    }

    // A failed peek is reported as a test failure and gives 0.
    std::uint32_t Peek(int area, std::uint32_t offset, int bytes) {
        std::uint32_t value = 0;
        EXPECT_TRUE(standIn_->peek(0, area, offset, bytes, &value));
        return value;
    }
    void Poke(int area, std::uint32_t offset, int bytes, std::uint32_t value) {
        EXPECT_TRUE(standIn_->poke(0, area, offset, bytes, value));
    }

    // One traced register write. The defaulted comparison lets whole lists be compared, and the
    // stream operator makes a mismatch readable, as in {0x68, 4, 0xc0901}.
    struct Write {
        std::uint32_t offset, bytes, value;
        bool operator==(const Write&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Write& w) {
            return out << std::hex << "{0x" << w.offset << ", " << w.bytes << ", 0x" << w.value
                       << "}";
        }
    };
    // The bridge register writes since TraceBridgeWrites(true).
    std::vector<Write> BridgeWrites() {
        // Each write takes three words, in the order offset, size, value. There is room for 64
        // writes, and the longest list expected here has 7.
        std::vector<std::uint32_t> words(3 * 64);
        const int count = standIn_->bridgeWrites(0, words.data(), 64);
        std::vector<Write> writes;
        for (int i = 0; i < count; ++i)
            writes.push_back({words[3 * i], words[3 * i + 1], words[3 * i + 2]});
        return writes;
    }
    void TraceBridgeWrites(bool on) { EXPECT_TRUE(standIn_->traceBridgeWrites(0, on ? 1 : 0)); }

    std::unique_ptr<P9080Bridge> bridge_;
};

TEST_F(BridgeTest, ConfigurationReadsTakeTheRegistersWidth) {
    // The offset alone selects the width: offset 0 gives all four bytes, 2 the upper two of the
    // same word, 8 one byte and 9 the three bytes after it. The comparison covers 32 bits, so
    // unused high bytes must be zero. In 0x1001 at offset 20, bit 0 marks an I/O range that starts
    // at 0x1000.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0x905610B5},  {2, 0x9056}, {8, 0xAC}, {9, 0x068000},  {16, 0xE0000000}, {20, 0x1001},
        {44, 0x0500B00B}, {60, 10},    {61, 1},   {0x48, 0x4C06}, {0xE8, 0x0001},
    };
    for (const auto& [offset, value] : cases)
        EXPECT_EQ(P9080_ReadPciConfig(*bridge_, offset), value) << "offset " << offset;
}

// A write changes its register's bytes only, so the register beside it keeps
// what it holds.
TEST_F(BridgeTest, ConfigurationWritesKeepNeighbouringBytes) {
    struct Case {
        std::uint32_t offset;
        std::uint32_t value;
        std::uint32_t width;
    };
    // The values carry ones above the register's width, which would spill into the neighbours if
    // the write were too wide.
    const Case cases[] = {{0x44, 0xFFFF1234, 2},
                          {0x48, 0xFFFF5678, 2},
                          {0xE8, 0xFFFF0003, 2},
                          {60, 0xFFFFFF0B, 1},
                          {4, 0xFFFF0006, 2}};
    for (const Case& c : cases) {
        // Neighbours: the four bytes after the register (read-only ones keep theirs anyway).
        std::uint32_t before[4];
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Offset 4 is left out because the status register lies right behind it, where writing
            // ones clears bits instead of storing them.
            if (c.offset != 4) Poke(kVcardConfigSpace, c.offset + c.width + i, 1, 0xA0 + i);
            // Read back rather than assumed, since a read-only byte does not take the marker just
            // poked.
            before[i] = Peek(kVcardConfigSpace, c.offset + c.width + i, 1);
        }
        P9080_WritePciConfig(*bridge_, c.offset, c.value);
        // Width 1 gives 0xFF and width 2 gives 0xFFFF. Width 4 needs its own branch because
        // shifting a 32-bit value by 32 is undefined.
        const std::uint32_t mask = c.width == 4 ? ~0u : (1u << (8 * c.width)) - 1;
        EXPECT_EQ(Peek(kVcardConfigSpace, c.offset, static_cast<int>(c.width)), c.value & mask)
            << "offset " << c.offset;
        for (std::uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(Peek(kVcardConfigSpace, c.offset + c.width + i, 1), before[i])
                << "offset " << c.offset << " neighbour " << i;
    }
    // Depends on the loop before it: the low half 0x0003 is the value written there, and the high
    // half 0xA1A0 comes from the markers at 0xEA and 0xEB.
    P9080_RewriteConfigE8(*bridge_);
    EXPECT_EQ(Peek(kVcardConfigSpace, 0xE8, 4), 0xA1A00003u);
}

TEST_F(BridgeTest, RegistersOfMemoryAndIoSpaces) {
    // Written through the library and checked on the card, then the other way round, so that
    // reading and writing are tested apart.
    P9080_WriteRegByte(*bridge_, kCardRegisterSpace, 64 + 20, 0x5A);
    EXPECT_EQ(Peek(kVcardCardRegisters, 64 + 20, 1), 0x5Au);
    Poke(kVcardCardRegisters, 8, 1, 0x97);
    EXPECT_EQ(P9080_ReadRegByte(*bridge_, kCardRegisterSpace, 8), 0x97u);
    P9080_WriteRegDword(*bridge_, kBridgeRegisterSpace, 0x44, 0xCAFEF00D);
    EXPECT_EQ(P9080_ReadRegDword(*bridge_, 0, 0x44), 0xCAFEF00Du) << "space 0 is the plain view";

    // Unused spaces and accesses beyond a memory space do nothing.
    P9080_WriteRegDword(*bridge_, 0, 0xFE, 0xFFFFFFFF);
    EXPECT_EQ(Peek(kVcardBridgeRegisters, 0xFE, 2), 0u);
    EXPECT_EQ(P9080_ReadRegDword(*bridge_, 0, 0x100), 0u);
    EXPECT_EQ(P9080_ReadRegByte(*bridge_, 5, 0), 0u);
    // There is no result to check; the call only has to return.
    P9080_WriteRegByte(*bridge_, 6, 0, 1);
}

// A block moves every value, from a memory space and from an I/O space.
TEST_F(BridgeTest, BlocksMoveEveryValue) {
    std::uint16_t words[500];
    // All 500 values are distinct, the last being 18464, so a lost, repeated or swapped element
    // shows up.
    for (int i = 0; i < 500; ++i) words[i] = static_cast<std::uint16_t>(i * 37 + 1);
    ASSERT_TRUE(
        P9080_ReadWriteBlock(*bridge_, kFrameMemorySpace, 0x20010, false, words, sizeof words, 1));
    EXPECT_EQ(std::memcmp(bridge_->spaces[kFrameMemorySpace].user + 0x20010, words, sizeof words),
              0);
    std::uint16_t back[500] = {};
    ASSERT_TRUE(
        P9080_ReadWriteBlock(*bridge_, kFrameMemorySpace, 0x20010, true, back, sizeof back, 1));
    EXPECT_EQ(std::memcmp(back, words, sizeof words), 0);

    // Four different bytes show that the offset advances: 0x11 lands at register 20 and 0x44 at
    // 23, which reads as 0x44332211 in little-endian order. The cast is needed because one pointer
    // parameter serves both directions.
    const std::uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_TRUE(P9080_ReadWriteBlock(*bridge_, kCardRegisterSpace, 20, false,
                                     const_cast<std::uint8_t*>(bytes), 4, 0));
    EXPECT_EQ(Peek(kVcardCardRegisters, 20, 4), 0x44332211u);
    // Frame memory ends at 0x40000, so only the first of the two bytes would fit, and the whole
    // block is refused.
    EXPECT_FALSE(P9080_ReadWriteBlock(*bridge_, kFrameMemorySpace, 0x3FFFF, true, back, 2, 0));
    EXPECT_FALSE(P9080_ReadWriteBlock(*bridge_, 5, 0, true, back, 2, 0));
}

TEST_F(BridgeTest, ResetRestoresWhatTheBridgeResetLoses) {
    // Lets the reset's sleeps advance a virtual clock, which is read back further down.
    standIn_->setVirtualTime(1);
    P9080_WriteRegDword(*bridge_, kBridgeRegisterSpace, 0x40, 0x11111111);
    P9080_WriteRegDword(*bridge_, kBridgeRegisterSpace, 0x44, 0x22222222);
    P9080_WritePciConfig(*bridge_, 0x44, 0x8123);
    // Byte 7 is the upper half of the status register at offset 6, hence the mask 0xF900 in the
    // check after the reset.
    Poke(kVcardConfigSpace, 7, 1, 0xF9);  // latched status bits
    // A marker that only a reset of the card itself will wipe out.
    P9080_WriteRegByte(*bridge_, kCardRegisterSpace, 20, 0x55);

    // Bits 29 and 30 are the two that get pulsed; the rest of the register must stay the same
    // through all four writes. This is read before the reset, as the expected list is built from
    // it.
    const std::uint32_t kept = Peek(kVcardBridgeRegisters, 0x6C, 4) & ~0x60000000u;
    // Switched on only now, so the preparing writes stay out of the list.
    TraceBridgeWrites(true);
    P9080_ResetChip(*bridge_);
    // A reset pulse, then a reload pulse, then the bits the reset loses.
    const std::vector<Write> expected = {{0x6C, 4, kept | 0x40000000},
                                         {0x6C, 4, kept},
                                         {0x6C, 4, kept | 0x20000000},
                                         {0x6C, 4, kept},
                                         {0xE8, 4, 1},
                                         {0x40, 4, 0x11111111},
                                         {0x44, 4, 0x22222222}};
    EXPECT_EQ(BridgeWrites(), expected);
    TraceBridgeWrites(false);
    EXPECT_EQ(standIn_->virtualMicroseconds(), 4'000'000u) << "two kernel sleeps of 2 s";
    EXPECT_EQ(standIn_->requestCount(kIoctlSleep), 2u);
    EXPECT_EQ(Peek(kVcardCardRegisters, 20, 1), 0u) << "the reset reached the card";
    EXPECT_EQ(Peek(kVcardConfigSpace, 6, 2) & 0xF900, 0u) << "latched status cleared";
    EXPECT_EQ(Peek(kVcardBridgeRegisters, 0x40, 4), 0x11111111u);
    EXPECT_EQ(Peek(kVcardBridgeRegisters, 0x44, 4), 0x22222222u);
    EXPECT_EQ(P9080_ReadPciConfig(*bridge_, 60), 10u) << "interrupt line";
    // The value set was 0x8123, so everything but bit 15 is carried over the reset.
    EXPECT_EQ(P9080_ReadPciConfig(*bridge_, 0x44), 0x0123u) << "without bit 15";
    EXPECT_EQ(P9080_ReadPciConfig(*bridge_, 0x48), 0x4C06u);
    EXPECT_EQ(Peek(kVcardBridgeRegisters, 0xE8, 4) & 1, 1u);
    EXPECT_EQ(Peek(kVcardBridgeRegisters, 0x6C, 4) & 0x60000000, 0u);
    // Bit 28 belongs to the kept part of the register and must survive both pulses.
    EXPECT_NE(Peek(kVcardBridgeRegisters, 0x6C, 4) & 0x10000000, 0u);
}

// Enabling needs a handler to call, but no interrupt is raised in this test.
void IgnoreInterrupt(P9080Bridge*, const InterruptHandlerBlock&) {}

TEST_F(BridgeTest, InterruptEnableLetsTheBridgePassInterrupts) {
    // Starts with bits 0, 9 and 10 set. The value written later has bits 0, 8, 11, 18 and 19, so
    // bits 9 and 10 must be dropped rather than carried along.
    Poke(kVcardBridgeRegisters, 0x68, 4, 0x00000601);
    Poke(kVcardConfigSpace, 4, 2, 0);
    // DMA channel 0 done, channel 1 still running.
    Poke(kVcardBridgeRegisters, 0xA8, 1, 0x11);
    Poke(kVcardBridgeRegisters, 0xA9, 1, 0x01);
    TraceBridgeWrites(true);
    ASSERT_TRUE(P9080_IntEnable(*bridge_, 0, IgnoreInterrupt));
    // The order counts: the finished channel's old interrupt is cleared before register 0x68 is
    // opened. There is no write to 0xA9, as channel 1 is still running.
    const std::vector<Write> expected = {{0xA8, 1, 0x08}, {0x68, 4, 0x000C0901}};
    EXPECT_EQ(BridgeWrites(), expected) << "the done channel's interrupt cleared, not the other's";
    TraceBridgeWrites(false);
    EXPECT_EQ(Peek(kVcardConfigSpace, 4, 2), 7u) << "I/O, memory and bus master";
    EXPECT_EQ(standIn_->liveCount(kVcardLiveEnabledInterrupts), 1u);
    EXPECT_FALSE(P9080_IntEnable(*bridge_, 0, IgnoreInterrupt)) << "already enabled";
    P9080_IntDisable(*bridge_);
    EXPECT_EQ(bridge_->interruptThread, nullptr);
    EXPECT_EQ(standIn_->liveCount(kVcardLiveEnabledInterrupts), 0u);

    // A second handle on the same card, opened without the interrupt flag. Enabling is refused and
    // the interrupt item of its registration stays empty. TearDown knows only bridge_, so this one
    // is closed here.
    std::unique_ptr<P9080Bridge> withoutInterrupt;
    ASSERT_TRUE(P9080_GetJungoHandle(withoutInterrupt, 0, standIn_->Scan().at(0)));
    EXPECT_FALSE(P9080_IntEnable(*withoutInterrupt, 0, IgnoreInterrupt));
    EXPECT_EQ(withoutInterrupt->registration.card.items[4].type, kItemNone);
    P9080_Close(withoutInterrupt);
}

}  // namespace
}  // namespace driver::test
