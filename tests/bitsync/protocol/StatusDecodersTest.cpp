// The status replies decoded into the cache, and what a failed read leaves.
#include <gtest/gtest.h>

#include <vector>

#include "TestLinks.h"
#include "bitsync/protocol/TarnixComm.h"

namespace bitsync::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class StatusTest : public ::testing::Test {
  protected:
    // The link answers with the replies queued on it. A test that queues none therefore exercises
    // the failed read.
    void SetUp() override { comm_.Link = &link_; }

    ::test::FakeClock clock_;
    ScriptedLink link_{clock_};
    CTarnix_Comm comm_;
};

TEST_F(StatusTest, GeneralStatusFillsBothChannelsAndTheThirdSlot) {
    // ch 0: threshold, PLL, LA enabled; Es/N0 -2.50. ch 1: quality, FSP, LA
    // locked; 12.34. slot 2: voltage bad.
    link_.Queue(TarnReply(0x2000, {0x43, 0xFF, 0x06, 0x94, 0x04, 0xD2, 0x08, 0x00, 0x64}));
    // Each slot takes three bytes: flags, then a signed big-endian value in hundredths. 0xFF06 is
    // -250 and gives -2.50, 0x04D2 is 1234 and gives 12.34, 0x0064 gives 1.00. The flag bytes 0x43
    // and 0x94 set bits 0, 1, 6 and bits 2, 4, 7, so the two channels cover different flags.
    ASSERT_TRUE(comm_.ReadGeneralStatus());
    const TarnChannelCache& c0 = comm_.Channels[0];
    const TarnChannelCache& c1 = comm_.Channels[1];
    EXPECT_EQ(c0.status.threshold, 1);
    EXPECT_EQ(c0.status.pllLock, 1);
    EXPECT_EQ(c0.status.signalQuality, 0);
    EXPECT_EQ(c0.status.laEnabled, 1);
    EXPECT_EQ(c0.rxBertEnable, 1) << "bit 6 is copied";
    EXPECT_DOUBLE_EQ(c0.esN0, -2.50);
    EXPECT_EQ(c1.status.signalQuality, 1);
    EXPECT_EQ(c1.status.fspEnabled, 1);
    EXPECT_EQ(c1.furtherFlag, 1);
    EXPECT_EQ(c1.status.laLocked, 1);
    EXPECT_EQ(c1.rxBertEnable, 0);
    EXPECT_DOUBLE_EQ(c1.esN0, 12.34);
    EXPECT_DOUBLE_EQ(comm_.Channels[2].esN0, 1.00);
    EXPECT_EQ(comm_.VoltageBad, 1);
}

TEST_F(StatusTest, AFailedGeneralStatusClearsTheFlags) {
    comm_.Channels[0].status.pllLock = 1;
    comm_.Channels[1].esN0 = 9.0;
    comm_.VoltageBad = 1;
    // With no reply queued the read fails, and the old values must go: a lock or a voltage fault
    // from an earlier reply would otherwise look current.
    EXPECT_FALSE(comm_.ReadGeneralStatus());
    EXPECT_EQ(comm_.Channels[0].status.pllLock, 0);
    EXPECT_EQ(comm_.Channels[1].esN0, 0.0);
    EXPECT_EQ(comm_.VoltageBad, 0);
}

TEST_F(StatusTest, ExtendedStatusOfOneChannel) {
    link_.Queue(TarnReply(0x2005, {0x8A, 0x03, 0xE8, 1, 2, 3, 4, 5, 6, 7, 8, 47, 33}));
    // After the flag byte, 0x03E8 is 1000 hundredths, or 10.00. Eight soft bit bytes follow, then
    // the density as it stands and the voltage in tenths, so 33 gives 3.3.
    ASSERT_TRUE(comm_.ReadExtendedStatus(1));
    EXPECT_EQ(link_.Written().back(), 1) << "the channel code is the payload";
    const TarnChannelCache& c = comm_.Channels[1];
    EXPECT_EQ(c.status.pllLock, 1);
    EXPECT_EQ(c.status.laLocked, 1);
    EXPECT_EQ(comm_.VoltageBad, 1);
    EXPECT_DOUBLE_EQ(c.esN0, 10.00);
    EXPECT_EQ(c.softBits, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(c.transitionDensity, 47);
    EXPECT_DOUBLE_EQ(c.peakToPeakVolts, 3.3);
    // Only the requested channel's slot is filled.
    EXPECT_EQ(comm_.Channels[0].transitionDensity, 0);
}

TEST_F(StatusTest, ReceiveBertCountersAreBigEndian64) {
    // Bytes 2-9 hold the error count and 10-17 the bit count, high byte first. Byte 12 is third of
    // its eight, with five bytes below it, so 1 there means 2^40. The words start at byte 18: 0xAA
    // is the top byte of word A, and 0xCC in byte 29 the lowest of word C.
    Bytes payload(30, 0);
    payload[0] = 0x50;  // FSP (the further flag) and LA enabled
    payload[1] = 0x01;
    payload[9] = 0x07;                       // 7 errors
    payload[12] = 0x01;                      // 2^40 bits
    payload[18] = 0xAA, payload[29] = 0xCC;  // words A and C
    link_.Queue(TarnReply(0x2003, payload));
    ASSERT_TRUE(comm_.ReadRxBertStatus(0));
    const TarnChannelCache& c = comm_.Channels[0];
    EXPECT_EQ(c.rxBertErrorCount, 7u);
    EXPECT_EQ(c.rxBertBitCount, 1ull << 40);
    EXPECT_EQ(c.rxBertFlag, 1);
    EXPECT_EQ(c.rxBertEnable, 1);
    EXPECT_EQ(c.furtherFlag, 1);
    EXPECT_EQ(c.rxBertWordA, 0xAA000000u);
    EXPECT_EQ(c.rxBertWordC, 0xCCu);
}

// Unlike the general status, these reads leave the cache alone on failure, because the setters
// build their commands from the cached setup.
TEST_F(StatusTest, AFailedBertOrSetupReadKeepsTheCache) {
    comm_.Channels[0].rxBertErrorCount = 99;
    comm_.Channels[0].bitRate = 5'000'000;
    EXPECT_FALSE(comm_.ReadRxBertStatus(0));
    // Before, an empty setup read decoded zeros, and the next setter sent a rate of 0.
    EXPECT_FALSE(comm_.ReadCurrentSetup(0));
    EXPECT_EQ(comm_.Channels[0].rxBertErrorCount, 99u);
    EXPECT_EQ(comm_.Channels[0].bitRate, 5'000'000u);
}

TEST_F(StatusTest, ASetupReadWithTheWrongEchoIsNotDecoded) {
    Bytes payload(36, 0);
    // 0x2003 is the code of the receive BERT reply, not of a setup reply. Decoding these zeros
    // would replace the cached rate with 0.
    link_.Queue(TarnReply(0x2003, payload));
    comm_.Channels[0].bitRate = 5'000'000;
    EXPECT_FALSE(comm_.ReadCurrentSetup(0));
    EXPECT_EQ(comm_.Channels[0].bitRate, 5'000'000u);
}

TEST_F(StatusTest, ChannelsOutsideTheThreeSlotsSendNothing) {
    EXPECT_FALSE(comm_.ReadExtendedStatus(3));
    EXPECT_FALSE(comm_.ReadRxBertStatus(-1));
    EXPECT_FALSE(comm_.ReadCurrentSetup(3));
    // The index is checked before a frame is built, so neither 3 nor -1 reaches the link or the
    // cache. Valid slots are 0 to 2.
    EXPECT_TRUE(link_.Written().empty());
}

}  // namespace
}  // namespace bitsync::test
