// The simulator exports: the check that corrects a record in place, loads
// that reach the card's simulator (or, in simulation, the data thread that
// builds the frames), the word values alone, and the register controls.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ExportFixture.h"
#include "driver/exports/CallGuards.h"
#include "driver/format/DecomSetupLoad.h"
#include "driver/sim/DecomSim.h"
#include "driver/exports/SimExports.h"
#include "setup/FrameHeader.h"

namespace driver::test {
namespace {

using Waves = std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>;

class SimExportsTest : public ExportTest {
  protected:
    SimExportsTest() { setup::SetSimSetupDefaults(*record_, *waves_); }

    decomsimclass& Simulator() { return *ChannelSimulator(*cards_[0]->Channel(0)); }
    bool SimulatorHolds(const setup::SimSetupRecord& record) {
        return std::memcmp(&Simulator().Setup(), &record, sizeof record) == 0;
    }

    std::unique_ptr<setup::SimSetupRecord> record_ = std::make_unique<setup::SimSetupRecord>();
    std::unique_ptr<Waves> waves_ = std::make_unique<Waves>();
};

TEST_F(SimExportsTest, TheCheckCorrectsTheRecordInPlaceAndAnswersItsCode) {
    Serve("[card]\n", {false});
    const struct {
        const char* name;
        std::function<void(setup::SimSetupRecord&)> change;
        std::int32_t status;
        bool defaults;
    } cases[] = {
        {"the defaults", [](auto&) {}, kStatusOk, false},
        {"an output code beyond the table", [](auto& r) { r.SimOutputCode = 18; }, kStatusFailed,
         true},
        {"a bit rate below 10", [](auto& r) { r.SimBitRate = 5; }, kStatusFailed, true},
        {"a bit rate above 33,000,000", [](auto& r) { r.SimBitRate = 33000001; }, kStatusFailed,
         true},
        {"an output code the simulator cannot send", [](auto& r) { r.SimOutputCode = 16; },
         kStatusFailed, false},
        {"a sync pattern of 2 bits", [](auto& r) { r.FrameSyncLength = 2; }, 18, false},
        {"an SFID word beyond the frame of a stream with subframes",
         [](auto& r) {
             r.SubframeMode = 1;
             r.SfIdWordNum = r.WordsPerMinorFrame + 1;
         },
         21, false},
    };
    for (const auto& c : cases) {
        setup::SetSimSetupDefaults(*record_, *waves_);
        record_->CommonWordValue = 0x5A5A;  // kept unless the record is replaced
        c.change(*record_);
        EXPECT_EQ(OrvaneDecomSimValidateSetupParams(0, 0, record_.get()), c.status) << c.name;
        EXPECT_EQ(record_->CommonWordValue, c.defaults ? 1u : 0x5A5Au) << c.name;
    }
    EXPECT_EQ(OrvaneDecomSimValidateSetupParams(0, 0, nullptr), kStatusFailed);
}

TEST_F(SimExportsTest, AValidLoadReachesTheCardsSimulatorAndComesBack) {
    Serve("[card]\n", {false});
    record_->CommonWordValue = 0x1234;
    record_->SimBitRate = 500000;
    ASSERT_EQ(OrvaneDecomSimLoadSetup(0, 0, record_.get()), kStatusOk);
    EXPECT_TRUE(SimulatorHolds(*record_));
    EXPECT_EQ(LogLinesWith("SIMULATOR SendCompleteSimSetup Routine END").size(), 1u);
    EXPECT_NE(Written(0, kSimRegPort), 0u) << "the simulator memory was written";

    // A record that fails the check is logged and leaves the simulator as it was.
    auto refused = std::make_unique<setup::SimSetupRecord>(*record_);
    refused->FrameSyncLength = 2;
    refused->CommonWordValue = 0x4321;
    EXPECT_EQ(OrvaneDecomSimLoadSetup(0, 0, refused.get()), 18);
    EXPECT_TRUE(SimulatorHolds(*record_));
    EXPECT_EQ(LogLinesWith("Simulator card 1 channel 0 has invalid setup ").size(), 1u);
    EXPECT_EQ(LogLinesWith("SIMULATOR SendCompleteSimSetup Routine END").size(), 1u);
    EXPECT_EQ(OrvaneDecomSimLoadSetup(0, 0, nullptr), kStatusFailed);
}

TEST_F(SimExportsTest, TheSecondLoadCarriesTheUserWavesBothWays) {
    Serve("[card]\n", {false});
    (*waves_)[2].NumWords = 10;
    (*waves_)[2].Values[9] = 0x4321;
    (*waves_)[2].DefaultValue = 0x0F0F;
    ASSERT_EQ(OrvaneDecomSimLoadSetup2(0, 0, record_.get(), waves_->data(), 0), kStatusOk);
    EXPECT_EQ(Simulator().UserWaves()[2].NumWords, 10u);
    EXPECT_EQ(Simulator().UserWaves()[2].Values[9], 0x4321);
    EXPECT_EQ(Simulator().UserWaves()[2].DefaultValue, 0x0F0F);

    // Without waves the simulator keeps its own, and hands none back.
    ASSERT_EQ(OrvaneDecomSimLoadSetup(0, 0, record_.get()), kStatusOk);
    EXPECT_EQ(Simulator().UserWaves()[2].Values[9], 0x4321);
    (*waves_)[2].Values[9] = 0;
    ASSERT_EQ(OrvaneDecomSimLoadSetup2(0, 0, record_.get(), nullptr, 0), kStatusOk);
    EXPECT_EQ(Simulator().UserWaves()[2].Values[9], 0x4321);
}

// The program holds the simulator still while it loads a stream: bit rate 0
// with the hold flag. That is no corrupt record: it is kept, and the
// simulator stops; the record's other faults are still refused.
TEST_F(SimExportsTest, AHeldLoadKeepsTheRecordWithTheSimulatorStopped) {
    Serve("[card]\n", {false});
    ASSERT_EQ(OrvaneDecomSimLoadSetup(0, 0, record_.get()), kStatusOk);
    for (const std::uint32_t rate : {0u, 2'000'000u}) {
        SCOPED_TRACE(rate);
        record_->SimBitRate = rate;
        record_->CommonWordValue = 0x1234;
        record_->Words[7].SimValue = 0x0BAD;
        ASSERT_EQ(OrvaneDecomSimLoadSetup2(0, 0, record_.get(), waves_->data(), 1), kStatusOk);
        EXPECT_EQ(record_->SimBitRate, 0u);
        EXPECT_EQ(record_->CommonWordValue, 0x1234u);
        EXPECT_EQ(record_->Words[7].SimValue, 0x0BAD);
        EXPECT_TRUE(SimulatorHolds(*record_));
    }
    EXPECT_TRUE(LogLinesWith("Appear to have file corruption").empty());
    EXPECT_TRUE(LogLinesWith("has invalid setup").empty());

    auto refused = std::make_unique<setup::SimSetupRecord>(*record_);
    refused->FrameSyncLength = 2;
    EXPECT_EQ(OrvaneDecomSimLoadSetup2(0, 0, refused.get(), nullptr, 1), 18);
    refused->FrameSyncLength = record_->FrameSyncLength;
    refused->SimOutputCode = 16;
    EXPECT_EQ(OrvaneDecomSimLoadSetup2(0, 0, refused.get(), nullptr, 1), kStatusFailed);
    EXPECT_TRUE(SimulatorHolds(*record_));
    // Without the flag a rate of 0 is the corruption it always was.
    EXPECT_EQ(OrvaneDecomSimLoadSetup2(0, 0, record_.get(), nullptr, 0), kStatusFailed);
    EXPECT_EQ(LogLinesWith("Appear to have file corruption").size(), 1u);
}

TEST_F(SimExportsTest, WordValuesAloneReplaceTheSimulatorsRecord) {
    Serve("[card]\n", {false});
    ASSERT_EQ(OrvaneDecomSimLoadSetup(0, 0, record_.get()), kStatusOk);
    record_->Words[5].SimValue = 0xABCD;
    ASSERT_EQ(standIn_->traceCardWrites(0, 1), 1);
    ASSERT_EQ(OrvaneDecomSimLoadWordValuesOnly(0, 0, record_.get()), kStatusOk);
    EXPECT_TRUE(SimulatorHolds(*record_));

    // Word 6's value goes to simulator memory address 6: address high and
    // low, then data high and low.
    std::vector<std::uint32_t> entries(3 * 4096);
    const int count = standIn_->cardWrites(0, entries.data(), 4096);
    standIn_->traceCardWrites(0, 0);
    const std::uint32_t expected[4][2] = {{kSimRegAddressHigh, 0x00},
                                          {kSimRegAddressLow, 0x06},
                                          {kSimRegDataHigh, 0xAB},
                                          {kSimRegDataLow, 0xCD}};
    bool found = false;
    for (int i = 0; i + 4 <= count && !found; ++i) {
        found = true;
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t* entry = &entries[static_cast<std::size_t>(3 * (i + k))];
            found = found && entry[0] == expected[k][0] && entry[2] == expected[k][1];
        }
    }
    EXPECT_TRUE(found) << count << " writes";
    EXPECT_EQ(OrvaneDecomSimLoadWordValuesOnly(0, 0, nullptr), kStatusFailed);
}

TEST_F(SimExportsTest, RegisterControlsWriteTheSimulatorsRegisters) {
    Serve("[card]\n", {false});
    ASSERT_EQ(OrvaneDecomSimLoadSetup(0, 0, record_.get()), kStatusOk);

    Answer(0, kSimRegControl, kSimStatusUnderflow);
    EXPECT_EQ(OrvaneDecomSimGetUnderflow(0, 0), kStatusSimUnderflow);
    Answer(0, kSimRegControl, 0x00);
    EXPECT_EQ(OrvaneDecomSimGetUnderflow(0, 0), kStatusOk);

    const std::uint8_t control = Simulator().Shadow(kSimRegControl);
    ASSERT_EQ(OrvaneDecomSimResetStartData(0, 0), kStatusOk);
    EXPECT_EQ(Written(0, kSimRegControl), static_cast<std::uint32_t>((control & ~0x10) | 1));

    std::int32_t selection = 13;  // only the low three bits select
    ASSERT_EQ(OrvaneDecomSimSetPremodFilterSelection(0, 0, &selection), kStatusOk);
    EXPECT_EQ(Written(0, kSimRegPremodFilter) & 7u, 5u);
    std::int32_t deviation = 150;
    ASSERT_EQ(OrvaneDecomSimSetDeviation(0, 0, &deviation), kStatusOk);
    EXPECT_EQ(Written(0, kSimRegDacCommand), kSimDacLoadCommand);

    EXPECT_EQ(OrvaneDecomSimSetPremodFilterSelection(0, 0, nullptr), kStatusFailed);
    EXPECT_EQ(OrvaneDecomSimSetDeviation(0, 0, nullptr), kStatusFailed);
}

// In simulation the register controls have nothing to write, and a load
// goes to the data thread: the next blocks carry the new word values.
TEST_F(SimExportsTest, InSimulationTheDataThreadBuildsFromTheLoadedRecord) {
    Simulate(1);
    decomchannelclass& channel = *cards_[0]->Channel(0);
    auto decom = std::make_unique<setup::DecomSetupRecord>(channel.Setup());
    decom->WordsPerFrame = kWords;
    decom->FramesPerInterrupt = kFrames;
    ASSERT_EQ(OrvaneDecomLoadSetupAndStart(0, 0, decom.get()), kStatusOk);

    for (auto& dynamic : record_->DynamicWords) dynamic.WaveForm = 0;
    for (auto& unique : record_->UniqueWords) unique.StartWord = 0;
    for (int j = 0; j < kWords; ++j)
        record_->Words[j].SimValue = static_cast<std::uint16_t>(0x1000 + j);
    ASSERT_EQ(OrvaneDecomSimLoadSetup(0, 0, record_.get()), kStatusOk);

    // The block in the buffer when the load arrived may still be the old one.
    for (int block = 0; block < 2; ++block) ASSERT_TRUE(EventSet(channel, kWait)) << block;
    // Held, the thread leaves the buffer alone while it is read.
    SimulatorThread(0)->Hold();
    const auto* words = reinterpret_cast<const std::uint16_t*>(channel.FrameBuffer());
    // Words 1-2 hold the sync pattern and word 3 the subframe ID.
    for (int frame = 0; frame < kFrames; ++frame) {
        const std::uint16_t* data = words + frame * (kWords + 5) + setup::kFrameHeaderWords;
        for (int j = 3; j < kWords; ++j) EXPECT_EQ(data[j], 0x1000 + j) << frame << " " << j;
    }
    SimulatorThread(0)->ReleaseHold();

    std::int32_t value = 1;
    EXPECT_EQ(OrvaneDecomSimGetUnderflow(0, 0), kStatusOk);
    EXPECT_EQ(OrvaneDecomSimResetStartData(0, 0), kStatusOk);
    EXPECT_EQ(OrvaneDecomSimSetPremodFilterSelection(0, 0, &value), kStatusOk);
    EXPECT_EQ(OrvaneDecomSimSetDeviation(0, 0, &value), kStatusOk);
}

}  // namespace
}  // namespace driver::test
