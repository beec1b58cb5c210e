// The bit-error-rate tester's exports as a program reaches them: the driver
// library loaded by name in simulation, where the mode switch refuses and
// the setters and the reading answer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "SimulatedLibrary.h"
#include "driver/exports/CardOpenRecord.h"
#include "platform/Handles.h"
#include "platform/Module.h"
#include "platform/Paths.h"

namespace {

using Open = std::int32_t (*)(driver::CardOpenRecord*);
using SwitchModes = std::int32_t (*)(std::int32_t, std::uint8_t, std::uint8_t);
using SetValue = std::int32_t (*)(std::int32_t, std::uint8_t, std::int32_t);
using GetRate = std::int32_t (*)(std::int32_t, std::uint8_t, double*, std::uint32_t*,
                                 std::uint32_t*, std::uint8_t*, std::uint8_t*);

// Calls the tester's exports through function pointers looked up by name, so the signatures
// declared above must match the library's by hand. The fixture adds nothing to its base but the
// suite's name. Its one test depends on order: the mode switch is tried before the card is opened
// and again after, as the two refusals have different codes.
class BertLibraryTest : public ::test::SimulatedLibraryTest {};

TEST_F(BertLibraryTest, ASimulatedChannelAnswersTheTestersExports) {
    ASSERT_NO_FATAL_FAILURE(LoadLibrary());
    const auto open = Symbol<Open>("OrvaneOpen");
    const auto switchModes = Symbol<SwitchModes>("OrvaneDecomBertSwitchModes");
    const auto getRate = Symbol<GetRate>("OrvaneDecomBertGetBitErrorRate");
    const char* setters[] = {"OrvaneDecomBertSelectPattern", "OrvaneDecomBertSelectExtendedPattern",
                             "OrvaneDecomBertSetClockRate", "OrvaneDecomBertSetOutputCode",
                             "OrvaneDecomBertSetInputSource"};
    // These two are only looked up, not called.
    Symbol<void*>("OrvaneDecomBertSetKnownError");
    Symbol<void*>("OrvaneDecomBertSetPolarity");
    // Stops here if a lookup failed, before a missing export is called.
    ASSERT_FALSE(::testing::Test::HasFailure());

    EXPECT_EQ(switchModes(0, 0, 1), 2) << "not opened";
    auto record = std::make_unique<driver::CardOpenRecord>();
    ASSERT_EQ(open(record.get()), 0);

    EXPECT_EQ(switchModes(0, 0, 1), 29) << "no BERT in simulation";
    // 10 fits every setter: the lowest clock rate the generator takes.
    for (const char* name : setters) EXPECT_EQ(Symbol<SetValue>(name)(0, 0, 10), 0) << name;
    EXPECT_EQ(Symbol<SetValue>("OrvaneDecomBertSetClockRate")(0, 0, 9), 27) << "below the generator";
    // The second argument picks the channel, and 1 is channel B.
    EXPECT_EQ(Symbol<SetValue>(setters[0])(0, 1, 1), 4) << "no channel B";

    double rate = 0;
    // The starting values differ from the expected ones, which shows that the call wrote the
    // outputs even though it has no valid measurement to give.
    std::uint32_t errors = 9;
    std::uint32_t bits = 9;
    std::uint8_t notValid = 0;
    std::uint8_t flag5 = 0;
    ASSERT_EQ(getRate(0, 0, &rate, &errors, &bits, &notValid, &flag5), 0);
    EXPECT_EQ(rate, -1.0);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(bits, 0u);
    EXPECT_EQ(notValid, 1);
}

}  // namespace
