#include <gtest/gtest.h>

#include "setup/BitRateText.h"

namespace setup {
namespace {

TEST(BitRateTextTest, MegabitsWithoutNeedlessZeros) {
    EXPECT_EQ(BitRateText(1024000), "1.024 Mbps");
    EXPECT_EQ(BitRateText(5000000), "5.0 Mbps");
    EXPECT_EQ(BitRateText(25000000), "25.0 Mbps");
    EXPECT_EQ(BitRateText(10), "0.00001 Mbps");
    EXPECT_EQ(BitRateText(0), "0.0 Mbps");
    // Nine characters of the megabit text are kept.
    EXPECT_EQ(BitRateText(123456789), "123.45678 Mbps");
    EXPECT_EQ(BitRateText(4294967295u), "4294.9672 Mbps");
}

}  // namespace
}  // namespace setup
