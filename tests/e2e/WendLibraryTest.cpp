// The Wend demodulator's exports as a program reaches them: the driver
// library loaded by name in simulation, where channel A's daughter card is
// the simulated Pell bit synchronizer, so every Wend call is refused with
// "no Wend demodulator" and leaves the caller's record alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "SimulatedLibrary.h"
#include "driver/exports/CardOpenRecord.h"
#include "setup/WendRecords.h"

namespace {

using Open = std::int32_t (*)(driver::CardOpenRecord*);
using Reset = std::int32_t (*)(std::int32_t);
using GetStatus = std::int32_t (*)(std::int32_t, setup::WendStatusRecord*);
using LoadSetup = std::int32_t (*)(std::int32_t, setup::WendSetupRecord*);

constexpr std::int32_t kNotOpened = 2;
constexpr std::int32_t kBadCard = 3;
constexpr std::int32_t kNoWend = 52;

class WendLibraryTest : public ::test::SimulatedLibraryTest {};

TEST_F(WendLibraryTest, ASimulatedCardHasNoWendToServe) {
    ASSERT_NO_FATAL_FAILURE(LoadLibrary());
    const auto open = Symbol<Open>("OrvaneOpen");
    const auto reset = Symbol<Reset>("OrvaneSendWendResetCmd");
    const auto getStatus = Symbol<GetStatus>("OrvaneGetWendStatus");
    const auto loadSetup = Symbol<LoadSetup>("OrvaneLoadWendSetup");
    ASSERT_FALSE(::testing::Test::HasFailure());

    EXPECT_EQ(reset(0), kNotOpened);
    auto record = std::make_unique<driver::CardOpenRecord>();
    ASSERT_EQ(open(record.get()), 0);
    EXPECT_EQ(record->Cards[0].DaughterModelA, 4) << "the simulated Pell";

    setup::WendSetupRecord setup{};
    setup::SetWendSetupDefaults(0, setup);
    setup.BitRate = 10;
    setup::WendStatusRecord status{};
    std::memset(&status, 0x5A, sizeof status);
    const setup::WendStatusRecord statusBefore = status;

    EXPECT_EQ(reset(0), kNoWend);
    EXPECT_EQ(getStatus(0, &status), kNoWend);
    EXPECT_EQ(loadSetup(0, &setup), kNoWend);
    EXPECT_EQ(loadSetup(1, &setup), kBadCard);
    EXPECT_EQ(setup.BitRate, 10u) << "not clamped: never sent";
    EXPECT_EQ(std::memcmp(&status, &statusBefore, sizeof status), 0);
}

}  // namespace
