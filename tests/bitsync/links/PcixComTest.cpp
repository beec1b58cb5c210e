// The PCI link over driver entry points the test provides.
#include <gtest/gtest.h>

#include <vector>

#include "bitsync/links/PcixCom.h"

namespace bitsync::test {
namespace {

// State behind the fake entry points below. They are plain functions with no context argument, so
// they reach it through gDriver; a test sets the inputs, calls the link and then looks at what was
// recorded.
struct FakeDriver {
    int cards = 1;
    int writesBeforeFailure = 1000;
    std::vector<std::uint8_t> written;
    std::vector<std::pair<int, int>> registers;
    std::vector<std::uint8_t> waiting;
};
// Set only between SetUp and TearDown. The entry points use it without a null check, so none may
// be called outside a test.
FakeDriver* gDriver = nullptr;

std::uint8_t ReadByte(std::int32_t, std::uint8_t* byte) {
    if (gDriver->waiting.empty()) return 0;
    *byte = gDriver->waiting.front();
    gDriver->waiting.erase(gDriver->waiting.begin());
    return 1;
}
std::uint8_t WriteByte(std::int32_t, std::uint8_t byte) {
    // Checked before storing: with a limit of 3, three bytes are recorded and the fourth is
    // refused.
    if (static_cast<int>(gDriver->written.size()) >= gDriver->writesBeforeFailure) return 0;
    gDriver->written.push_back(byte);
    return 1;
}
std::uint8_t WriteReg(std::int32_t, std::uint8_t reg, std::uint8_t value) {
    gDriver->registers.emplace_back(reg, value);
    return 1;
}
// The waiting bit follows the queue, so it drops once the last byte has been read; other registers
// read as 0.
std::uint8_t ReadReg(std::int32_t, std::uint8_t reg, std::uint8_t* value) {
    *value = reg == kTarnLinkStatusRegister && !gDriver->waiting.empty() ? kTarnByteWaitingBit : 0;
    return 1;
}
// Success is 0 here, while the other four entry points report it with 1.
std::int32_t CountPciCards(std::int32_t* count, std::uint8_t* reboot) {
    *count = gDriver->cards;
    *reboot = 0;
    return 0;
}

class PcixComTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gDriver = &driver_;
        SetBoundDriver({ReadByte, WriteByte, WriteReg, ReadReg, CountPciCards});
    }
    void TearDown() override {
        // Unbinds the driver before the pointer is cleared, so no bound entry point is left with a
        // null gDriver.
        SetBoundDriver({});
        gDriver = nullptr;
    }

    FakeDriver driver_;
    PcixCom link_{3};
};

TEST_F(PcixComTest, StartingDrainsAndSetsUpTheLink) {
    driver_.waiting = {0x0D, 0x0A, 0x3E};
    ASSERT_TRUE(link_.Start(BoundDriver(), true));
    EXPECT_TRUE(driver_.waiting.empty());
    // The comparison covers order and number: register 35 first, then 45, and no other write.
    EXPECT_EQ(driver_.registers, (std::vector<std::pair<int, int>>{{35, 254}, {45, 2}}));
}

TEST_F(PcixComTest, ADriverWithoutCardsIsRefusedBeforeAnyRegisterWrite) {
    driver_.cards = 0;
    EXPECT_FALSE(link_.Start(BoundDriver(), true));
    EXPECT_TRUE(driver_.registers.empty());
    // With false the card count does not decide, so the same driver with no cards now starts.
    EXPECT_TRUE(link_.Start(BoundDriver(), false)) << "the loaders that load the driver themselves";
}

// It reported success after any number of bytes had been lost.
TEST_F(PcixComTest, AWriteStopsAndFailsAtTheFirstLostByte) {
    // Bytes 1 to 3 get through and the fourth is lost. The link must not try the remaining two,
    // and LastWritten tells how far it came.
    driver_.writesBeforeFailure = 3;
    const std::uint8_t frame[6] = {'E', 0, 0, 0, 0, 0};
    EXPECT_FALSE(link_.WriteBuffer(frame, 6));
    EXPECT_EQ(driver_.written.size(), 3u);
    EXPECT_EQ(link_.LastWritten(), 3);
    EXPECT_FALSE(link_.Ok());
}

TEST_F(PcixComTest, DrainReadsOnlyWhatIsWaiting) {
    driver_.waiting = {1, 2, 3};
    EXPECT_EQ(link_.Drain(), 3u);
    EXPECT_TRUE(driver_.waiting.empty());
    EXPECT_EQ(link_.Drain(), 0u);
}

TEST_F(PcixComTest, ReadsAndRtsWritesGoByteByByte) {
    driver_.waiting = {7, 8};
    std::uint8_t bytes[3] = {};
    // Two bytes wait where three are wanted: the read fails, yet the bytes that did come are
    // already in the buffer.
    EXPECT_FALSE(link_.ReadBytes(bytes, 3));
    EXPECT_EQ(bytes[1], 8);
    const std::uint8_t two[2] = {5, 6};
    EXPECT_TRUE(link_.PulseRtsAndWrite(two, 2));
    EXPECT_EQ(driver_.written, (std::vector<std::uint8_t>{5}));
}

}  // namespace
}  // namespace bitsync::test
