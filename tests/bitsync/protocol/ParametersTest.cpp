// Identity, features and the GPIO window, against the stand-in's Tarn and
// against a card that does not answer.
#include <gtest/gtest.h>

#include "TestLinks.h"
#include "bitsync/protocol/TarnixComm.h"

namespace bitsync::test {
namespace {

class ParametersTest : public ::testing::Test {
  protected:
    // comm_ reaches the card through this raw pointer. tarn_ is declared first, so it is destroyed
    // after comm_ and the pointer stays valid for comm_'s whole life.
    void SetUp() override { comm_.Link = &tarn_; }

    ::test::FakeClock clock_;
    ResponderLink tarn_{clock_};
    CTarnix_Comm comm_;
};

TEST_F(ParametersTest, IdentityWordsAreLittleEndianAndTheDateBigEndian) {
    tarn_.Tarn().SetModelLetter('M');
    ASSERT_TRUE(comm_.ReadIdentityValues());
    EXPECT_EQ(comm_.IdentityWordA, 0x1A2B);
    EXPECT_EQ(comm_.IdentityWordB, 42);
    // Word A is printed as four hex digits and word B as three decimal digits with leading zeros,
    // so 42 becomes 042.
    EXPECT_EQ(comm_.IdentityText, "1A2B-042");
    EXPECT_EQ(comm_.DspFirmware, 0x00010203u);
    EXPECT_EQ(comm_.FpgaFirmware, 7);
    EXPECT_EQ(comm_.FpgaDate, 0x20240115u);
    EXPECT_EQ(comm_.ModelM, 1);
}

TEST_F(ParametersTest, ASilentCardFailsTheIdentityReadAndLeavesZeros) {
    tarn_.Tarn().SetBehaviour(vcard::TarnBehaviour::Silent, 0);
    EXPECT_FALSE(comm_.ReadIdentityValues());
    EXPECT_EQ(comm_.IdentityText, "0000-000");
    // IdentityRead records the attempt, not its success: it is 1 although the read returned false.
    EXPECT_EQ(comm_.IdentityRead, 1);
    EXPECT_EQ(tarn_.Frames(), 7) << "no read stops the sequence";
}

TEST_F(ParametersTest, FeaturesAndTheRatesAreBigEndian) {
    tarn_.Tarn().SetInputRate(1, 2'000'000);
    comm_.ReadFeatures();
    EXPECT_EQ(comm_.FeaturesRead, 1);
    EXPECT_EQ(comm_.FeatureBs1, 1);
    EXPECT_EQ(comm_.Feature51A, 1);
    EXPECT_EQ(comm_.MaxBitRate, 20'000'000u);
    ASSERT_TRUE(comm_.ReadSymbolRate(1));
    // 2,000,000 is 0x001E8480. Taken in the wrong byte order it would come out as 0x80841E00.
    EXPECT_EQ(comm_.Channels[1].symbolRate, 2'000'000u);
}

TEST_F(ParametersTest, AFailedFeatureReadKeepsTheMaximumRateAndIsTriedOnce) {
    tarn_.Tarn().SetBehaviour(vcard::TarnBehaviour::Silent, 0);
    comm_.ReadFeatures();
    EXPECT_EQ(comm_.FeaturesRead, 1);
    // A rate of 0 made the window's prompt range 100..0.
    EXPECT_EQ(comm_.MaxBitRate, kDefaultMaxBitRate);
    EXPECT_EQ(tarn_.Frames(), 1) << "nothing is sent after the first failure";
}

TEST_F(ParametersTest, EncoderOverrideCachesTheEchoedValuePerMode) {
    ASSERT_TRUE(comm_.EncoderOverride(1, 1, 0x81));
    EXPECT_EQ(comm_.Channels[1].tapeOutputCode, 0x81);
    EXPECT_EQ(tarn_.Tarn().PcmOutput(), 0x0181);
    // The third argument alone differs little here: the same channel and value are refused when
    // the second argument is 3.
    EXPECT_FALSE(comm_.EncoderOverride(1, 3, 0x81));
}

TEST_F(ParametersTest, InputRoutingRewritesTheWindowAndWritesItBack) {
    ASSERT_TRUE(comm_.SetInputRouting(1, 2));
    // The window's base comes from the card and is then kept in GpioBase.
    EXPECT_EQ(comm_.GpioBase, 0x180);
    // Routing bytes 0x66 at first: bits 4-6 replaced by 0x50, 0x60, 0x60, 0x60.
    const std::array<std::uint8_t, 10> expected{0x56, 0x66, 0x66, 0x66, 0, 0, 0, 0, 0x0F, 0};
    // Only the selection bits change: 0x66 without bits 4-6 is 0x06, and adding 0x50 gives 0x56.
    // The next three bytes get 0x60 back and so stay 0x66.
    EXPECT_EQ(tarn_.Tarn().Routing(), expected);
    ASSERT_TRUE(comm_.SetSimRouting(0, true));
    EXPECT_EQ(tarn_.Tarn().Routing()[7], 0x01);
    EXPECT_EQ(tarn_.Tarn().Routing()[4], 0x04);
    ASSERT_TRUE(comm_.SetSimRouting(0, false));
    EXPECT_EQ(tarn_.Tarn().Routing()[7], 0x00);
}

TEST_F(ParametersTest, AGpioBaseNearTheImageEndIsRefused) {
    tarn_.Tarn().SetBaseValue(0x0FFC);  // window 4092..4101 would run past 4096 words
    EXPECT_FALSE(comm_.SetInputRouting(0, 1));
    EXPECT_FALSE(comm_.SetSimRouting(1, true));
    EXPECT_EQ(tarn_.Tarn().Routing()[0], 0x66) << "nothing written";
    tarn_.Tarn().SetBaseValue(0x0FF6);  // 4086..4095 still fits
    // Clearing the kept base makes the call take the card's new value. The window is ten words
    // long, so 4086 is the highest base that fits an image of 4096 words.
    comm_.GpioBase = 0;
    EXPECT_TRUE(comm_.SetInputRouting(0, 1));
}

}  // namespace
}  // namespace bitsync::test
