// The decommutator and simulator exports as a program calls them: the
// driver library loaded by name in simulation, a setup loaded, the
// simulated stream stopped and started again (also by a bridge reset), its
// statistics and lock state read, and a simulator load whose word values
// reach the frames.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "SimulatedLibrary.h"
#include "common/Clock.h"
#include "driver/exports/CardOpenRecord.h"
#include "driver/card/ThreadStatsRecord.h"
#include "platform/Handles.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/Sleep.h"
#include "setup/DecomSetupRecord.h"
#include "setup/IrigSetupRecord.h"
#include "setup/SimSetupRecord.h"
#include "setup/UserDefWaveRecord.h"

namespace {

using Open = std::int32_t (*)(driver::CardOpenRecord*);
using DecomLoad = std::int32_t (*)(std::int32_t, std::uint8_t, setup::DecomSetupRecord*);
using AllInterrupts = std::int32_t (*)();
using CardCall = std::int32_t (*)(std::int32_t);
using ThreadStats = std::int32_t (*)(std::int32_t, std::uint8_t, driver::ThreadStatsRecord*);
using FrameLock = std::int32_t (*)(std::int32_t, std::uint8_t, std::int32_t*, std::int32_t*,
                                   std::uint8_t*, std::uint8_t*);
using SimLoad2 = std::int32_t (*)(std::int32_t, std::uint8_t, setup::SimSetupRecord*,
                                  setup::UserDefWaveRecord*, std::uint8_t);

// A frame in the block starts with this many 16-bit words ahead of its data, so data word j of the
// first frame lies at byte 2 * (5 + j): word 3 at byte 16.
constexpr std::uint32_t kHeaderWords = 5;
constexpr int kFrames = 4;

class ChannelExportsLibraryTest : public ::test::SimulatedLibraryTest {
  protected:
    // Timeouts and failed waits both give false. The test relies on a successful wait using up the
    // signal: that is why two waits in a row mean two blocks, and why a wait of 0 ms clears a
    // leftover one.
    static bool Announced(platform::Handle event, std::uint32_t timeoutMs) {
        return platform::WaitForObject(event, timeoutMs) == platform::WaitResult::Signalled;
    }
};

TEST_F(ChannelExportsLibraryTest, ASimulatedStreamAnswersToItsExports) {
    ASSERT_NO_FATAL_FAILURE(LoadLibrary());
    const auto open = Symbol<Open>("OrvaneOpen");
    const auto decomLoad = Symbol<DecomLoad>("OrvaneDecomLoadSetupAndStart");
    const auto startAll = Symbol<AllInterrupts>("OrvaneDecomStartAllInterrupts");
    const auto stopAll = Symbol<AllInterrupts>("OrvaneDecomStopAllInterrupts");
    const auto threadStats = Symbol<ThreadStats>("OrvaneDecomGetThreadStats");
    const auto frameLock = Symbol<FrameLock>("OrvaneDecomGetFrameLockState");
    const auto simLoad2 = Symbol<SimLoad2>("OrvaneDecomSimLoadSetup2");
    const auto resetPlx = Symbol<CardCall>("OrvaneResetPlxChip");
    // Ends the test if a lookup above recorded a failure, before a missing export is called
    // through its pointer.
    ASSERT_FALSE(::testing::Test::HasFailure());

    driver::ThreadStatsRecord stats{};
    // Has to come before the open: the same call must answer 0 once the card is open.
    EXPECT_EQ(threadStats(0, 0, &stats), 2) << "not opened";
    auto record = std::make_unique<driver::CardOpenRecord>();
    ASSERT_EQ(open(record.get()), 0);
    ASSERT_EQ(record->NumCards, 1);
    // The open fills in the event and the buffer address; both belong to the first channel of the
    // first card, the stream that the later calls name as (0, 0).
    const platform::Handle event = record->Channels[0][0].Words.FrameEvent;
    const auto* buffer = static_cast<const std::uint8_t*>(
        platform::ResolveAddress(record->Channels[0][0].Words.FrameBuffer));
    ASSERT_NE(buffer, nullptr);

    auto decom = std::make_unique<setup::DecomSetupRecord>();
    setup::SetDecomSetupDefaults(*decom);
    decom->FramesPerInterrupt = kFrames;
    ASSERT_EQ(decomLoad(0, 0, decom.get()), 0);
    const int words = decom->WordsPerFrame;
    // The comparison below starts at word 3, so a very short frame would leave it little or
    // nothing to check.
    ASSERT_GT(words, 8);

    // Word values alone, on a stream whose waves and unique words are off.
    auto sim = std::make_unique<setup::SimSetupRecord>();
    auto waves = std::make_unique<std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>>();
    setup::SetSimSetupDefaults(*sim, *waves);
    for (auto& dynamic : sim->DynamicWords) dynamic.WaveForm = 0;
    for (auto& unique : sim->UniqueWords) unique.StartWord = 0;
    // The value carries the word's own index (word 3 sends 0x2003), so data shifted by even one
    // word fails to match.
    for (int j = 0; j < words; ++j) sim->Words[j].SimValue = static_cast<std::uint16_t>(0x2000 + j);
    ASSERT_EQ(simLoad2(0, 0, sim.get(), waves->data(), 0), 0);
    // The first signal may stand for a block built before the simulator load, so a second is
    // awaited before the buffer is read.
    for (int block = 0; block < 2; ++block) ASSERT_TRUE(Announced(event, 10000)) << block;
    int matching = 0;
    for (int j = 3; j < words; ++j) {  // past the two sync words and the subframe ID
        std::uint16_t value = 0;
        // Copied out byte by byte because the buffer is a plain byte pointer; the offset stays
        // within the first frame of the block.
        std::memcpy(&value, buffer + 2 * (kHeaderWords + j), sizeof value);
        matching += value == 0x2000 + j;
    }
    // One total in place of a check per word: with 64 words a frame, 61 would have to match.
    EXPECT_EQ(matching, words - 3);

    // The four starting values all differ from the answers expected below, so an output the export
    // leaves unwritten fails its check.
    std::int32_t major = -1;
    std::int32_t minor = -1;
    std::uint8_t clockValid = 0;
    std::uint8_t inverted = 9;
    ASSERT_EQ(frameLock(0, 0, &major, &minor, &clockValid, &inverted), 0);
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(clockValid, 1);
    EXPECT_EQ(inverted, 0);

    // Stopped, the stream goes quiet once the block under way is out (the
    // period is 16 ms).
    ASSERT_EQ(stopAll(), 0);
    platform::Sleep(200);
    // The result is dropped on purpose: this clears the signal of the last block, which would
    // otherwise satisfy the 300 ms wait below.
    Announced(event, 0);
    // Taken after the stream has gone quiet, as the baseline for the second reading. The wait
    // between them spans about 18 block periods.
    ASSERT_EQ(threadStats(0, 0, &stats), 0);
    EXPECT_FALSE(Announced(event, 300));
    driver::ThreadStatsRecord stopped{};
    ASSERT_EQ(threadStats(0, 0, &stopped), 0);
    EXPECT_EQ(stopped.PlugInValue, stats.PlugInValue) << "no blocks built while stopped";
    // Frames are counted in whole blocks: 10 blocks must give 40 frames.
    EXPECT_EQ(stopped.FramesTotal, stopped.PlugInValue * kFrames);

    ASSERT_EQ(startAll(), 0);
    // Waiting for a block before reading the statistics ensures that the count has had the chance
    // to move.
    EXPECT_TRUE(Announced(event, 10000));
    ASSERT_EQ(threadStats(0, 0, &stats), 0);
    EXPECT_GT(stats.PlugInValue, stopped.PlugInValue);

    // A bridge reset resumes a stopped stream, as the start of all does.
    ASSERT_EQ(stopAll(), 0);
    platform::Sleep(200);
    // Without this a signal left from before the stop could pass for the restart that the bridge
    // reset must bring about.
    Announced(event, 0);
    ASSERT_EQ(resetPlx(0), 0);
    EXPECT_TRUE(Announced(event, 10000));

    // Unloaded here and not in the teardown, because the log line looked for below is about the
    // library's detach.
    ASSERT_TRUE(platform::FreeModule(library_));
    // Marks the handle as already freed, so that a teardown which tests it does not free the
    // library twice.
    library_ = platform::kInvalidHandle;
    std::ifstream in(root_ / "SYSTEM" / "ERLOGS" / "Orvane_Dll.Log", std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(log.find("DllDetatch Success"), std::string::npos);
}

}  // namespace

namespace {

using IrigStatus = std::int32_t (*)(std::int32_t, std::uint8_t, std::int32_t*);
using IrigTime = std::int32_t (*)(std::int32_t, std::uint8_t, double*);
using IrigLoad = std::int32_t (*)(std::int32_t, std::uint8_t, setup::IrigSetupRecord*);

// In simulation the IRIG reader answers from the library's own clock.
TEST_F(ChannelExportsLibraryTest, ASimulatedStreamAnswersItsIrigCalls) {
    ASSERT_NO_FATAL_FAILURE(LoadLibrary());
    const auto open = Symbol<Open>("OrvaneOpen");
    const auto status = Symbol<IrigStatus>("OrvaneDecomIrigGetStatus");
    const auto now = Symbol<IrigTime>("OrvaneDecomIrigGetNowTime");
    const auto load = Symbol<IrigLoad>("OrvaneDecomIrigLoadSetup");
    ASSERT_FALSE(::testing::Test::HasFailure());

    std::int32_t value = 0;
    EXPECT_EQ(status(0, 0, &value), 2) << "not opened";
    auto record = std::make_unique<driver::CardOpenRecord>();
    ASSERT_EQ(open(record.get()), 0);

    ASSERT_EQ(status(0, 0, &value), 0);
    EXPECT_EQ(value, 1);
    double seconds = 0;
    ASSERT_EQ(now(0, 0, &seconds), 0);
    // The two clocks are read one after the other, hence the tolerance of two seconds.
    EXPECT_NEAR(seconds, common::LocalTimeOfYearSeconds(), 2.0);
    setup::IrigSetupRecord irig{};
    setup::SetIrigSetupDefaults(irig);
    irig.GeneratorFormat = 2;
    ASSERT_EQ(load(0, 0, &irig), 0);
    // The record goes in by pointer, so the library could change it; the chosen format must come
    // back as it was set.
    EXPECT_EQ(irig.GeneratorFormat, 2u);
}

}  // namespace
