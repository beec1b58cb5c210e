// The simulator data thread in simulation: blocks built from the format and
// from the external frame source, announced through the frame event, and
// the thread's timing and hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "AttachFixture.h"
#include "driver/exports/BitsyncExports.h"
#include "driver/format/CompleteSetup.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/format/DecomSetupLoad.h"
#include "driver/sim/DecomSim.h"
#include "driver/card/SharedMemOutput.h"
#include "driver/sim/SimDataThread.h"
#include "driver/sim/SimDataThreadExternal.h"
#include "driver/sim/SimFormat.h"
#include "platform/Event.h"
#include "platform/Handles.h"
#include "platform/Mapping.h"
#include "platform/Sleep.h"
#include "setup/FrameHeader.h"
#include "setup/TimeTag.h"
#include "support/ChildProcess.h"
#include "support/DefaultSetup.h"

namespace driver::test {
namespace {

using Record = setup::DecomSetupRecord;

constexpr auto Defaults = ::test::DefaultDecomSetup;

// One frame of a copied block.
struct Frame {
    double time = 0;
    std::uint16_t status = 0;
    std::vector<std::uint16_t> words;
};

class SimThreadTest : public AttachTest {
  protected:
    void AttachSimulated() {
        WriteSimulationFile("[SIMULATED STREAM INFO]\nNumSimulatedCards=1\n");
        Attach();
        ASSERT_NE(Thread(), nullptr);
    }
    static simdatathread* Thread(int card = 0) { return SimulatorThread(card); }
    static decomchannelclass& ChannelA(int card = 0) { return *CardAt(card)->Channel(0); }

    void Load(Record& record, int card = 0) {
        ASSERT_EQ(LoadDecomSetupAndStart(*CardAt(card), 0, record), kStatusOk);
    }

    // Waits for the next announced block; true when one came in time.
    static bool WaitForBlock(std::uint32_t timeoutMs, int card = 0) {
        return platform::WaitForObject(ChannelA(card).FrameEvent(), timeoutMs) ==
               platform::WaitResult::Signalled;
    }

    // The frames of a block of the channel's format.
    static std::vector<Frame> Frames(const std::uint8_t* bytes, const Record& setup) {
        const auto* word = reinterpret_cast<const std::uint16_t*>(bytes);
        std::vector<Frame> frames(static_cast<std::size_t>(setup.FramesPerInterrupt));
        for (Frame& frame : frames) {
            std::uint32_t flagA = 0, flagB = 0, counter = 0;
            setup::DecodeTimeTag(word, frame.time, flagA, counter, flagB);
            frame.status = word[4];
            frame.words.assign(word + setup::kFrameHeaderWords,
                               word + setup::kFrameHeaderWords + setup.WordsPerFrame);
            word += setup.WordsPerFrame + setup::kFrameHeaderWords;
        }
        return frames;
    }

    // The block in the buffer, read with the thread held so it is whole.
    static std::vector<Frame> CopyBlock(int card = 0) {
        Thread(card)->Hold();
        std::vector<Frame> frames = Frames(ChannelA(card).FrameBuffer(), ChannelA(card).Setup());
        Thread(card)->ReleaseHold();
        return frames;
    }

    // The first block after a load or reload may be one announced before it.
    static std::vector<Frame> NextBlock(int card = 0) {
        EXPECT_TRUE(WaitForBlock(5000, card));
        return CopyBlock(card);
    }

    // The name of a stream's shared-memory output object, as this test's
    // attach made it.
    static std::string OutputName(const char* base, int stream) {
        return base + (" AttachTest " + std::to_string(::getpid()) + " ") + std::to_string(stream);
    }
    // The stream's output as a reader maps it; read it with the thread held.
    static std::shared_ptr<platform::Mapping> OutputMapping(int stream = 0) {
        return platform::Mapping::Open(OutputName(kSharedMemMappingName, stream));
    }
    static const SharedMemOutBlock& Output(const platform::Mapping& mapping) {
        return *static_cast<const SharedMemOutBlock*>(mapping.Data());
    }
};

// The defaults: 256 16-bit words at 1,024,000 bits/s, 250 frames a second.
TEST_F(SimThreadTest, DefaultFormatBuildsTimedBlocksWithSyncAndCounter) {
    AttachSimulated();
    auto record = Defaults();
    record->FramesPerInterrupt = 8;
    Load(*record);
    EXPECT_EQ(Thread()->PeriodMs(), 32u);
    EXPECT_DOUBLE_EQ(Thread()->FrameRate(), 250.0);

    const std::vector<Frame> first = NextBlock();
    const std::vector<Frame> second = NextBlock();
    ASSERT_EQ(first.size(), 8u);
    const std::uint32_t start = first[0].status & setup::kFrameCounterMask;
    for (std::size_t k = 0; k < first.size(); ++k) {
        const Frame& frame = first[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(frame.words[0], 0xFE6B);
        EXPECT_EQ(frame.words[1], 0x2840);
        const std::uint32_t counter = (start + k) % 64;
        EXPECT_EQ(frame.status, counter | setup::kSimulatedStatusBits);
        EXPECT_EQ(frame.words[2], counter) << "SFID word 3, start bit 5 of 6 counter bits";
        if (k > 0) {
            EXPECT_NEAR(frame.time - first[k - 1].time, 0.004, 1e-6);
        }
    }
    // The counter runs on from block to block (whole blocks may have passed).
    const std::uint32_t next = second[0].status & setup::kFrameCounterMask;
    EXPECT_EQ((next - start) % 8, 0u);
    EXPECT_GT(second[0].time, first[0].time);
    Thread()->Hold();
    EXPECT_GE(Thread()->BlocksBuilt(), 2u);
    EXPECT_EQ(Thread()->FramesBuilt(), 8 * Thread()->BlocksBuilt());
    Thread()->ReleaseHold();
    // Held or stopped it reports no lock; building, lock.
    EXPECT_TRUE(Eventually([] { return Thread()->LockState().majorFrame == kLockLocked; }));
}

// Each block's frames carry their place in the stream, not the moment the
// thread got round to building them: between any two blocks read, the time
// tags moved on by exactly the frames the counters moved on, however late
// the thread woke, whatever blocks the reader missed and across a hold of
// several blocks' time (a bit synchronizer's load retiming the stream).
// Before, the tags were the host's clock, in whole milliseconds, when the
// block was built, and every late wake-up counted as lost frames.
TEST_F(SimThreadTest, FrameTimesRunOnWithTheCountersWhateverTheHostDoes) {
    AttachSimulated();
    auto record = Defaults();
    record->FramesPerInterrupt = 2;  // 8 ms a block, 4 ms a frame
    Load(*record);
    ASSERT_EQ(Thread()->BlockNs(), 8'000'000);
    constexpr double kFramePeriod = 0.004;
    std::vector<Frame> last = NextBlock();
    for (int block = 0; block < 40; ++block) {
        SCOPED_TRACE(block);
        if (block == 20) {
            Thread()->Hold();
            platform::Sleep(50);
            Thread()->ReleaseHold();
        }
        const std::vector<Frame> next = NextBlock();
        ASSERT_EQ(next.size(), 2u);
        EXPECT_NEAR(next[1].time - next[0].time, kFramePeriod, 2e-6);
        const std::uint32_t frames =
            ((next[0].status - last[0].status) & setup::kFrameCounterMask) % 64;
        // The event of a block that landed between a wake-up and its copy
        // brings that block again: this reader keeps no count.
        if (frames == 0 && next[0].time == last[0].time) continue;
        EXPECT_GT(frames, 0u);
        EXPECT_NEAR(next[0].time - last[0].time, frames * kFramePeriod, 2e-6);
        last = next;
    }
}

// Nothing enables a simulated channel, so no block of the thread is taken
// for the priming one of an interrupt: every block built is announced and
// written to the stream's output, the first after the load included.
TEST_F(SimThreadTest, EveryBlockBuiltIsAnnouncedFromTheFirst) {
    WriteFile("EnableOrvaneSharedMemMode.txt", "");
    AttachSimulated();
    auto record = Defaults();
    record->FramesPerInterrupt = 8;
    Load(*record);
    ASSERT_TRUE(Eventually([] { return Thread()->BlocksBuilt() >= 1; }));
    const auto output = OutputMapping();
    ASSERT_NE(output, nullptr);

    Thread()->Hold();
    const std::uint32_t built = Thread()->BlocksBuilt();
    EXPECT_EQ(ChannelA().Counted(TransferCount::kBlocksAnnounced), built);
    EXPECT_EQ(Output(*output).BlockCounter, built);
    EXPECT_TRUE(WaitForBlock(0)) << "the frame event of the last block is set";
    Thread()->ReleaseHold();
}

// A channel fed through its Pell bit synchronizer runs at that
// synchronizer's rate; one fed by the simulator alone at the simulator's
// (1,024,000 bits/s). 256 16-bit words a frame, 8 frames a block.
TEST_F(SimThreadTest, TheBitRateComesFromTheBitSynchronizerUnlessTheSimulatorFeedsAlone) {
    AttachSimulated();
    gApiOpened = true;
    setup::BitsyncSetupRecord bitsync = CardAt(0)->Daughter(0)->StoredBitsyncSetup();
    bitsync.BitRate = 2048000;
    struct Case {
        std::uint32_t inputSource;
        std::uint32_t bitRate;
        double frameRate;
        std::uint32_t periodMs;
    };
    const Case cases[] = {
        {4, 2048000, 500.0, 16},
        {kInputSourceSimulatorOnly, 1024000, 250.0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputSource);
        auto record = Defaults();
        record->FramesPerInterrupt = 8;
        record->eInputSource = c.inputSource;
        Load(*record);
        // The bit synchronizer's load retimes the running stream too.
        ASSERT_EQ(OrvaneLoadBitsyncSetup(0, &bitsync), kStatusOk);
        EXPECT_DOUBLE_EQ(Thread()->FrameRate(), c.frameRate);
        EXPECT_EQ(Thread()->PeriodMs(), c.periodMs);
        EXPECT_EQ(Thread()->SimBitRate(), c.bitRate);
        Thread()->Hold();
        EXPECT_EQ(ChannelA().Setup().BitRate, static_cast<std::int32_t>(c.bitRate));
        Thread()->ReleaseHold();
        // And a setup loaded afterwards keeps to it.
        Load(*record);
        EXPECT_DOUBLE_EQ(Thread()->FrameRate(), c.frameRate);
        EXPECT_EQ(record->BitRate, static_cast<std::int32_t>(c.bitRate));
    }
}

// FirstFrame shifts the counter and the SFID value, whose shift comes from
// the bit width of the highest subframe number and the SFID start bit.
TEST_F(SimThreadTest, CounterAndSfidFollowTheFirstFrame) {
    struct Case {
        std::int16_t first, last, startBit;
        std::uint32_t lowest, subframes;
        int shift;
    };
    const Case cases[] = {
        {0, 15, 3, 0, 16, 0},  // counter 0-15 in 4 bits: top bit at bit 3
        {1, 16, 5, 1, 16, 1},  // 1-16 needs 5 bits
        {0, 15, 7, 0, 16, 4},
    };
    AttachSimulated();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first * 100 + c.startBit);
        auto record = Defaults();
        record->FirstFrame = c.first;
        record->LastFrame = c.last;
        record->SubFrameIdStartBit = c.startBit;
        record->FramesPerInterrupt = 32;
        Load(*record);
        NextBlock();
        const std::vector<Frame> block = NextBlock();
        std::vector<std::uint32_t> seen;
        for (const Frame& frame : block) {
            const std::uint32_t counter = frame.status & setup::kFrameCounterMask;
            EXPECT_EQ(frame.words[2], counter << c.shift);
            seen.push_back(counter);
        }
        for (std::size_t k = 1; k < seen.size(); ++k)
            EXPECT_EQ(seen[k],
                      seen[k - 1] + 1 == c.lowest + c.subframes ? c.lowest : seen[k - 1] + 1);
        EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), c.lowest);
        EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), c.lowest + c.subframes - 1);
    }
}

// A start bit below the top bit of the highest subframe number (which the
// load's check refuses, so it is set here past it) leaves the number
// unshifted in the simulated frames, as in the card's subframe-ID image.
TEST_F(SimThreadTest, ALowSfidStartBitGivesTheCardsSubframeIds) {
    AttachSimulated();
    struct Case {
        std::int16_t first, last, startBit;
    };
    const Case cases[] = {{0, 15, 1}, {1, 16, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first * 100 + c.startBit);
        auto record = Defaults();
        record->FirstFrame = c.first;
        record->LastFrame = c.last;
        record->FramesPerInterrupt = 32;
        Load(*record);
        Thread()->Hold();
        ChannelA().Setup().SubFrameIdStartBit = c.startBit;
        Thread()->ReleaseHold();

        auto format = std::make_unique<setup::SimSetupRecord>();
        std::array<setup::UserDefWaveRecord, 5> waves{};
        setup::SetSimSetupDefaults(*format, waves);
        format->FirstSubFrameNum = static_cast<std::uint32_t>(c.first);
        format->NumSubframes = static_cast<std::uint32_t>(c.last - c.first + 1);
        format->SfIdStartBit = static_cast<std::uint32_t>(c.startBit);
        const SimFormatImages images = BuildSimFormatImages(*format, waves);
        ASSERT_EQ(images.range.start, static_cast<std::uint32_t>(c.first));

        NextBlock();
        for (const Frame& frame : NextBlock()) {
            const std::uint32_t counter = frame.status & setup::kFrameCounterMask;
            EXPECT_EQ(frame.words[2], counter);
            EXPECT_EQ(frame.words[2], images.sfidValues[counter - images.range.start]);
        }
    }
}

// After a simulator load: a ramp on word 10, a unique word at word 20 of
// subframe 2 and every 8th word from word 100, and the fixed values elsewhere.
TEST_F(SimThreadTest, ReloadPlacesWavesUniqueWordsAndFixedValues) {
    AttachSimulated();
    auto record = Defaults();
    record->FramesPerInterrupt = 64;
    Load(*record);

    auto format = std::make_unique<setup::SimSetupRecord>();
    std::array<setup::UserDefWaveRecord, 5> waves{};
    setup::SetSimSetupDefaults(*format, waves);
    for (auto& word : format->Words) word.SimValue = 0x1111;
    format->DynamicWords[0] = {10, 0, 5};   // ramp up, stays on word 10
    format->DynamicWords[1] = {40, 0, 8};   // user wave 1
    format->DynamicWords[2] = {50, 0, 99};  // a wave form past 8 is the user wave
    waves[1].NumWords = 4;
    waves[1].Values[0] = 7;
    waves[1].Values[3] = 9;
    waves[1].DefaultValue = 0x55;
    waves[2].NumWords = 1024;
    format->UniqueWords[0] = {2, 0, 20, 0, 0xABCD};
    format->UniqueWords[1] = {5, 0, 100, 8, 0x1234};
    Thread()->Reload(format.get(), waves.data());

    NextBlock();
    const std::vector<Frame> block = NextBlock();
    const std::uint16_t slope = 65535 / 32;
    for (const Frame& frame : block) {
        const std::uint32_t counter = frame.status & setup::kFrameCounterMask;
        SCOPED_TRACE(counter);
        EXPECT_EQ(frame.words[9], static_cast<std::uint16_t>(counter * slope));
        EXPECT_EQ(frame.words[49], 0) << "wave form 99 taken as the user wave";
        EXPECT_EQ(frame.words[39], counter == 0 ? 7 : counter == 3 ? 9 : counter < 4 ? 0 : 0x55);
        EXPECT_EQ(frame.words[19], counter == 2 ? 0xABCD : 0x1111);
        for (int word = 100; word <= 256; word += 8)
            EXPECT_EQ(frame.words[word - 1], counter == 5 ? 0x1234 : 0x1111) << word;
        EXPECT_EQ(frame.words[30], 0x1111);
    }
}

TEST(SimPeriod, FollowsTheBlockDuration) {
    struct Case {
        double rate;
        std::int32_t frames;
        std::uint32_t period;
    };
    const Case cases[] = {
        {250.0, 1, 4},  {2000.0, 1, 1}, {100000.0, 1, 1}, {1.0, 5, 2999},  {10.0, 15, 1499},
        {10.0, 8, 800}, {0.0, 1, 1000}, {0.0, 7, 2999},   {1e-9, 1, 2999}, {250.0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SimPeriodMs(c.rate, c.frames), c.period) << c.rate << " x " << c.frames;
}

TEST(SimSyncPattern, PlacesLeadingAndTrailingPatterns) {
    struct Case {
        const char* pattern;
        std::uint32_t radix;
        std::int16_t length;
        std::uint32_t leads;
        std::uint32_t wordLength;
        int first, count;
        std::vector<std::uint16_t> values;
    };
    const std::vector<Case> cases = {
        {"FE6B2840", 2, 32, 1, 16, 0, 2, {0xFE6B, 0x2840}},
        {"FE6B2840", 2, 32, 0, 16, 8, 2, {0xFE6B, 0x2840}},
        {"FE6B2840", 2, 24, 1, 16, 0, 2, {0x6B28, 0x4000}},  // the low 24 bits, left-aligned
        {"FE6B2840", 2, 24, 0, 16, 8, 2, {0x6B, 0x2840}},
        {"1110101", 0, 7, 1, 3, 0, 3, {0x7, 0x2, 0x4}},
        {"1110101", 0, 7, 0, 3, 7, 3, {0x1, 0x6, 0x5}},
        {"", 2, 0, 1, 16, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.length));
        auto record = Defaults();
        record->WordsPerFrame = 10;
        std::strncpy(record->Fsp, c.pattern, sizeof record->Fsp - 1);
        record->FspRadix = c.radix;
        record->FspLength = c.length;
        record->PatternLeads = c.leads;
        for (int i = 0; i < 10; ++i) record->Words[i].WordLen = c.wordLength;
        const SyncWords sync = PlaceSyncPattern(*record);
        EXPECT_EQ(sync.first, c.first);
        ASSERT_EQ(sync.count, c.count);
        for (int k = 0; k < c.count; ++k) EXPECT_EQ(sync.values[k], c.values[k]) << k;
    }
}

// Out-of-range subframe counts and word lengths never reach past a table
// and never give a value the word cannot hold.
TEST(SimWaveTables, StayWithinTablesAndWordRange) {
    struct Case {
        std::uint32_t subframes, wordLength;
        std::int64_t full;
    };
    const Case cases[] = {
        {64, 16, 65535}, {5000, 12, 4095}, {0, 0, 1}, {3, 40, 65535}, {1, 8, 255}};
    auto tables = std::make_unique<WaveTables>();
    for (const Case& c : cases) {
        BuildWaveTables(*tables, c.subframes, c.wordLength);
        for (int t = 0; t < kWaveTables; ++t)
            for (std::int16_t entry : (*tables)[t])
                ASSERT_LE(static_cast<std::uint16_t>(entry), c.full)
                    << c.subframes << " table " << t;
    }
    BuildWaveTables(*tables, 64, 16);
    EXPECT_EQ(static_cast<std::uint16_t>((*tables)[5][31]), 31 * 2047);
    EXPECT_EQ(static_cast<std::uint16_t>((*tables)[6][32]), 32 * 2047);
    EXPECT_EQ(static_cast<std::uint16_t>((*tables)[4][32]), 32 * 2047);
    EXPECT_EQ(static_cast<std::uint16_t>((*tables)[3][0]), 16384);
    EXPECT_EQ(static_cast<std::uint16_t>((*tables)[3][32]), 3 * 16384);
    EXPECT_EQ((*tables)[0][10], 0);
}

// The producer's mapping is written before the load, so the load's hold
// orders it before the thread's reads.
TEST_F(SimThreadTest, ExternalSourceIsCopiedOnlyWhenItsFormatMatches) {
    WriteFile("EnableOrvaneSharedMemMode.txt", "");
    AttachSimulated();
    auto record = Defaults();
    record->WordsPerFrame = 16;
    record->FramesPerInterrupt = 4;
    record->LastFrame = 15;
    record->SubFrameIdStartBit = 3;
    record->NumSubframes = 16;
    record->eInputSource = kInputSourceExternal;

    auto mapping =
        platform::Mapping::Create(ExternalSourceMappingName(0), kExternalSourceBytes).mapping;
    auto event = platform::Event::CreateNamed(ExternalSourceEventName(0), false, false).event;
    ASSERT_TRUE(mapping && event);
    auto* bytes = static_cast<std::uint8_t*>(mapping->Data());
    const auto write = [&](std::uint16_t words) {
        ExternalSourceHeader header = ExternalHeaderFor(*record);
        header.WordsPerFrame = words;
        header.BitRate = 512000;
        header.FrameRate = 2000.0;
        std::memcpy(bytes, &header, sizeof header);
        auto* data = reinterpret_cast<std::uint16_t*>(bytes + sizeof header);
        for (int k = 0; k < 4; ++k)
            for (int w = 0; w < 16; ++w)
                data[k * 16 + w] = static_cast<std::uint16_t>(w == 2 ? (k + 5) : 0x100 * k + w);
    };

    write(16);
    Load(*record);
    bool copied = false;
    for (int i = 0; i < 20 && !copied; ++i) {
        event->Set();
        copied = WaitForBlock(200);
    }
    ASSERT_TRUE(copied);
    const std::vector<Frame> block = CopyBlock();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(block[k].status, (k + 5) | setup::kSimulatedStatusBits);
        EXPECT_EQ(block[k].words[3], 0x100 * k + 3);
        if (k > 0) {
            EXPECT_NEAR(block[k].time - block[0].time, k * 0.0005, 1e-6);
        }
    }
    EXPECT_EQ(Thread()->SimBitRate(), 512000u);
    // The source's rate is the stream's: in the channel's record, which the
    // stream's output copies, and in the simulator's.
    const auto output = OutputMapping();
    ASSERT_NE(output, nullptr);
    Thread()->Hold();
    EXPECT_EQ(ChannelA().Setup().BitRate, 512000);
    EXPECT_EQ(ChannelSimulator(ChannelA())->Setup().SimBitRate, 512000u);
    EXPECT_EQ(Output(*output).Setup.BitRate, 512000);
    Thread()->ReleaseHold();

    write(17);
    Load(*record);
    const std::uint32_t built = Thread()->BlocksBuilt();
    for (int i = 0; i < 5; ++i) {
        event->Set();
        EXPECT_FALSE(WaitForBlock(100)) << "a refused block is not new data";
    }
    EXPECT_EQ(Thread()->BlocksBuilt(), built);
    EXPECT_EQ(Thread()->LockState().majorFrame, kLockSearch);
}

// The setup changes only while the thread is held, so a longer frame with
// more frames per block never runs past the buffer while a block is built.
TEST_F(SimThreadTest, LoadsUnderARunningThreadKeepBlocksWhole) {
    AttachSimulated();
    auto format = std::make_unique<setup::SimSetupRecord>();
    std::array<setup::UserDefWaveRecord, 5> waves{};
    setup::SetSimSetupDefaults(*format, waves);
    format->SimBitRate = 33000000;
    Thread()->Reload(format.get(), nullptr);
    auto small = Defaults();
    small->WordsPerFrame = 16;
    small->FramesPerInterrupt = 3000;
    auto large = Defaults();
    large->WordsPerFrame = 4000;
    large->FramesPerInterrupt = 16;
    for (int i = 0; i < 20; ++i) Load(i % 2 == 0 ? *small : *large);
    NextBlock();
    const std::vector<Frame> block = NextBlock();
    EXPECT_EQ(block.size(), 16u);
    for (const Frame& frame : block) EXPECT_EQ(frame.words[0], 0xFE6B);
}

// Detach stops a thread that sleeps the longest period without waiting it out.
TEST_F(SimThreadTest, DetachDoesNotWaitOutALongPeriod) {
    AttachSimulated();
    auto record = Defaults();
    Load(*record);
    auto format = std::make_unique<setup::SimSetupRecord>();
    std::array<setup::UserDefWaveRecord, 5> waves{};
    setup::SetSimSetupDefaults(*format, waves);
    format->SimBitRate = 10;
    Thread()->Reload(format.get(), nullptr);
    ASSERT_EQ(Thread()->PeriodMs(), kMaxSimPeriodMs);
    platform::Sleep(50);
    const auto start = std::chrono::steady_clock::now();
    Detach();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(kMaxSimPeriodMs / 2));
    EXPECT_EQ(SimulatorThread(0), nullptr);
}

// The whole road to another process: simulated blocks of the default
// format through the stream's shared-memory output.
TEST_F(SimThreadTest, AnotherProcessReadsSimulatedBlocksFromTheSharedMemoryOutput) {
    WriteFile("EnableOrvaneSharedMemMode.txt", "");
    AttachSimulated();
    ASSERT_TRUE(gSharedMemOutput.load());
    auto record = Defaults();
    record->FramesPerInterrupt = 4;
    Load(*record);

    const std::string outFile = Path("reader.bin");
    ::test::ChildProcess reader(
        "sharedmem_reader",
        {OutputName(kSharedMemMappingName, 0), OutputName(kSharedMemEventName, 0), "3", outFile});
    ASSERT_TRUE(reader.Started());
    ASSERT_EQ(reader.Wait(10000), 0);

    std::ifstream in(outFile, std::ios::binary);
    const std::vector<char> got{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
    constexpr std::size_t kBytes = (256 + 5) * 2 * 4;
    const std::size_t setupBytes = sizeof(Record);
    ASSERT_EQ(got.size(), 8 + setupBytes + kBytes);
    std::uint32_t counter = 0, length = 0;
    std::memcpy(&counter, got.data(), 4);
    std::memcpy(&length, got.data() + 4, 4);
    EXPECT_GE(counter, 3u);
    EXPECT_EQ(length, kBytes);
    const auto frames =
        Frames(reinterpret_cast<const std::uint8_t*>(got.data() + 8 + setupBytes), *record);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(frames[k].words[0], 0xFE6B);
        EXPECT_EQ(frames[k].words[1], 0x2840);
        EXPECT_EQ(frames[k].status & ~setup::kFrameCounterMask, setup::kSimulatedStatusBits);
        EXPECT_EQ(frames[k].words[2], frames[k].status & setup::kFrameCounterMask);
    }
}

// The external frame source program feeds the second card's stream; its
// blocks arrive whole, with the counter read from their SFID words.
TEST_F(SimThreadTest, ExternalFrameSourceProcessFeedsTheStream) {
    WriteSimulationFile("[SIMULATED STREAM INFO]\nNumSimulatedCards=2\n");
    Attach();
    ASSERT_NE(Thread(1), nullptr);
    auto record = Defaults();
    record->WordsPerFrame = 32;
    record->FramesPerInterrupt = 2;
    record->LastFrame = 15;
    record->eInputSource = kInputSourceExternal;
    Load(*record, 1);

    ::test::ChildProcess source("orvane_frame_source", {"1", "32", "2", "16", "5", "0"});
    ASSERT_TRUE(source.Started());
    NextBlock(1);
    const std::vector<Frame> block = NextBlock(1);
    ASSERT_EQ(block.size(), 2u);
    const std::uint32_t first = block[0].status & setup::kFrameCounterMask;
    for (std::size_t k = 0; k < block.size(); ++k) {
        SCOPED_TRACE(k);
        const std::uint32_t counter = (first + k) % 16;
        EXPECT_EQ(block[k].status, counter | setup::kSimulatedStatusBits);
        EXPECT_EQ(block[k].words[0], 0x1001);
        EXPECT_EQ(block[k].words[2], counter << 2) << "the SFID word as the source sent it";
        EXPECT_EQ(block[k].words[31], 0x1020);
    }
}

}  // namespace
}  // namespace driver::test
