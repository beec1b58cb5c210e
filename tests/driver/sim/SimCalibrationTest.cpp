#include <gtest/gtest.h>

#include <string>

#include "CardFixture.h"
#include "driver/sim/DecomSim.h"

namespace driver::test {
namespace {

using SimCalibrationTest = CardTest;

// The card hands each channel's simulator the filters and deviation
// calibration of that channel's own EEPROM.
TEST_F(SimCalibrationTest, EachChannelsSimulatorTakesItsOwnEepromCalibration) {
    std::string eeprom = "15=20";  // more filters than there are slots
    for (int i = 0; i < 16; ++i)
        eeprom += " " + std::to_string(16 + i) + "=" + std::to_string(100 + i);
    // Point i pairs the value i * 10 with i * 100, so the expected limits 10 and 440 are the
    // points i = 1 and i = 44.
    for (int i = 0; i < kSimDeviationPoints; ++i) {
        eeprom += " " + std::to_string(64 + 2 * i) + "=" + std::to_string(i * 10);
        eeprom += " " + std::to_string(65 + 2 * i) + "=" + std::to_string(i * 100);
    }
    Install("[card]\nchannels = 2\nchannel-b-eeprom = " + eeprom + "\n");
    decomcardclass& card = MakeCard(0, true);

    decomsimclass* simB = ChannelSimulator(*card.Channel(1));
    ASSERT_NE(simB, nullptr);
    const SimCalibration& calibration = simB->Calibration();
    EXPECT_EQ(calibration.premodFilterCount, 16);
    EXPECT_DOUBLE_EQ(calibration.premodFilters[15], 115);
    EXPECT_DOUBLE_EQ(calibration.deviationLow, 10);
    EXPECT_DOUBLE_EQ(calibration.deviationHigh, 440);

    // 25 lies halfway between the points 20 (200) and 30 (300), which interpolates to the 250
    // expected below.
    ASSERT_TRUE(simB->SetDeviation(25));
    auto reg = [&](int offset) {
        std::uint32_t value = 0;
        EXPECT_TRUE(
            standIn_->peek(0, kVcardCardRegisters, static_cast<std::uint32_t>(offset), 1, &value));
        return value;
    };
    EXPECT_EQ(reg(64 + kSimRegDeviationLow), 250u);
    EXPECT_EQ(reg(64 + kSimRegDeviationHigh), 0u);
    EXPECT_EQ(reg(64 + kSimRegDacCommand), 12u);

    decomsimclass* simA = ChannelSimulator(*card.Channel(0));
    ASSERT_NE(simA, nullptr);
    EXPECT_EQ(simA->Calibration().premodFilterCount, 1) << "channel A's EEPROM is blank";
    EXPECT_DOUBLE_EQ(simA->Calibration().deviationHigh, 0);
}

}  // namespace
}  // namespace driver::test
