/*
 * Checks which values the per-stream device adapters take from a card's open record and which
 * driver calls they make. The filter choice and filter count are tested as plain functions. The
 * other tests start a client, after opening a prepared record where one is needed, and then look
 * at the adapter held by a stream's block. ClearCalls beforehand keeps start-up calls out of
 * NewCalls.
 */
#include <cstring>

#include "CardClientFixture.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"

namespace test {
namespace {

using core::cards::kPremodFilters;
using core::cards::PremodFilterFor;
using core::cards::progcardclass;
using core::cards::progsimulatorclass;

TEST(PremodFilter, ChoosesTheCornerAboveTheTarget) {
    std::array<double, kPremodFilters> corners{};
    for (int i = 0; i < kPremodFilters; ++i) corners[i] = 200.0 + 700.0 * i;  // 200 ... 10,700
    struct Case {
        std::uint32_t bitRate;
        std::uint32_t outputCode;
        std::int32_t count;
        std::int32_t index;
    };
    const Case cases[] = {
        {100'000, 0, 16, 0},      // target 78: below the first corner
        {1'000'000, 0, 16, 1},    // 780 lies between 200 and 900
        {1'000'000, 3, 16, 2},    // bi-phase doubles it: 1,560 between 900 and 1,600
        {20'000'000, 0, 16, 15},  // above every corner: the last
        {20'000'000, 0, 4, 3},    // only four valid corners
        {2'000'000, 0, 0, 0},     // no valid count reads the first corner only
    };
    // The result is the first corner above the target, within the valid count. At 2,000,000 the
    // target is 1,560, which would give index 2, but a count of 0 holds it at 0.
    for (const Case& c : cases) {
        EXPECT_EQ(PremodFilterFor(corners, c.count, c.bitRate, c.outputCode), c.index)
            << c.bitRate << " code " << c.outputCode << " count " << c.count;
    }
}

TEST(PremodFilter, TheFilterCountIsHeldToTheTable) {
    struct Case {
        std::uint32_t eeprom;
        std::int32_t count;
    };
    // The count is held to 1 through 16, so at least one corner can be read and none past the
    // table. 0xFFFFFFFF gives 16, so it is not taken as -1.
    for (const Case c :
         {Case{0, 1}, Case{1, 1}, Case{9, 9}, Case{16, 16}, Case{17, 16}, Case{0xFFFFFFFF, 16}}) {
        EXPECT_EQ(core::cards::UsableFilterCount(c.eeprom), c.count) << c.eeprom;
    }
}

class DeviceAdaptersTest : public CardClientTest {};

TEST_F(DeviceAdaptersTest, TheSimulatorTakesTheChannelsFiltersAndDeviation) {
    driver::CardOpenRecord record{};
    SetCard(record, 0, true, 0, 0);
    auto& block = record.Cards[0];
    block.EepromWord15[1] = 40;  // a raw EEPROM word beyond the 16 filters
    // Row 1 is channel B, read back through stream 1. The other corners stop at 1,500, so 9,000 at
    // index 9 stands out when it is chosen.
    for (int i = 0; i < 16; ++i) block.EepromWords16To31[1][i] = i == 9 ? 9000.0 : 100.0 * i;
    // 211.6 must come out as 212, which a plain truncation would miss.
    block.EepromWord66[1] = 211.6;
    block.EepromWord152[0] = 5999.0;
    block.EepromWord152[1] = 6000.5;
    Open(record);
    progcardclass& cards = Start();

    const progsimulatorclass& first = *cards.Stream(0)->simulator;
    const progsimulatorclass& second = *cards.Stream(1)->simulator;
    EXPECT_EQ(first.SecondDeviationValue(), 5999.0);
    EXPECT_EQ(second.SecondDeviationValue(), 6000.0);
    EXPECT_EQ(second.FilterCount(), 16);
    EXPECT_EQ(second.FilterIndex(), 9);
    EXPECT_EQ(second.Deviation(), 212);
}

TEST_F(DeviceAdaptersTest, TheSimulatorTracksTheDecommutatorsFormat) {
    progcardclass& cards = Start();
    auto& block = *cards.Stream(0);
    block.decom.WordsPerFrame = 100;
    block.decom.eSyncMethod = 3;
    // Only the low part may reach the simulator: 0x10008 becomes a word length of 8.
    block.decom.Words[7].WordLen = 0x10008;
    std::strcpy(block.decom.Fsp, "EB90");
    block.simulator->TrackDecomSetup(block.decom);
    const auto& sim = block.simulator->Setup();
    EXPECT_EQ(sim.WordsPerMinorFrame, 100u);
    EXPECT_EQ(sim.SubframeMode, 1u);
    EXPECT_EQ(sim.Words[7].SimWordLen, 8);
    EXPECT_STREQ(sim.FrameSyncPattern, "EB90");
}

TEST_F(DeviceAdaptersTest, TheFspCountNeedsTheFspMode) {
    driver::CardOpenRecord record{};
    SetCard(record, 0, false, 4);
    Open(record);
    progcardclass& cards = Start();
    auto& bitsync = *cards.Stream(0)->bitsync;
    ClearCalls();
    // Starting at 7 proves that the call writes the 0. Without the mode it succeeds and leaves the
    // driver alone; once the mode is enabled, the same call reaches card 0.
    std::uint16_t count = 7;
    EXPECT_TRUE(bitsync.GetFspCount(count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(NewCalls().empty());

    const std::uint32_t mode[5] = {100, 2, 16, 0xEB90, 0};
    ASSERT_TRUE(bitsync.EnableFspSigQualMode(mode));
    EXPECT_TRUE(bitsync.GetFspCount(count));
    EXPECT_EQ(NewCalls().back(), "OrvaneGetBsFspCount 0");
}

TEST_F(DeviceAdaptersTest, ThePellFspOptionNeedsItsMarkerFile) {
    driver::CardOpenRecord record{};
    SetCard(record, 0, false, 4);  // model 4: FSP capable
    Open(record);
    EXPECT_EQ(Start().Stream(0)->bitsync->FspOption(), 0);
    // The marker appears between two clients, so the option becomes 1 only if the second start
    // looks for the file itself.
    client_.reset();
    Marker("EnablePellFspMode.txt");
    EXPECT_EQ(Start().Stream(0)->bitsync->FspOption(), 1);
}

TEST_F(DeviceAdaptersTest, TheWendAdapterKeepsTheLastStatus) {
    driver::CardOpenRecord record{};
    SetCard(record, 0, false, 5);
    Open(record);
    progcardclass& cards = Start();
    auto& wend = *cards.Stream(0)->wend;
    EXPECT_EQ(wend.Status().SignalStrengthDbm, -99.9);
    setup::WendStatusRecord status{};
    EXPECT_TRUE(wend.GetStatus(status));
    EXPECT_TRUE(wend.LoadSetup());
    EXPECT_EQ(Calls().back(), "OrvaneLoadWendSetup 0");
}

}  // namespace
}  // namespace test
