// The program's start of its streams on a virtual card, through the card
// client, the data-ready threads and the real driver library: the two
// channels of one card, each with a bit synchronizer whose setup load takes
// a quarter of a second, blocks of 100 ms. Every block the card makes once a
// stream's reader runs reaches it; a block the driver swallows, or the card
// made before the reader ran, is counted, its frames as lost frames too.

#include <chrono>

#include "CardLibrary.h"
#include "core/cards/CardClient.h"
#include "core/dataready/DataReadyThreads.h"
#include "support/Eventually.h"

namespace {

using core::cards::progcardclass;
using core::dataready::DataReadyThreads;

// The default setup's 256 words of 16 bits, four frames a block: at this
// rate a block every 100 ms. A reader would have to be kept from running
// that long to miss one.
constexpr int kFramesPerBlock = 4;
constexpr std::int32_t kBitsPerFrame = 256 * 16;
constexpr int kBitRate = kBitsPerFrame * kFramesPerBlock * 10;
constexpr int kStreams[] = {0, 1};

class StreamStartLibraryTest : public test::CardLibraryTest {
  protected:
    void SetUp() override {
        CardLibraryTest::SetUp();
        Write("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
              "[card]\nchannels = 2\ndaughter-a = pell-v2-20\ndaughter-b = pell-v2-20\n"
              "bit-rate = " + std::to_string(kBitRate) + "\n");
    }

    static const core::dataready::LostFrameCounter& Counter(const DataReadyThreads& threads,
                                                            int stream) {
        return threads.Thread(stream)->Counter();
    }

    static bool BlocksSeen(const DataReadyThreads& threads, int stream, std::uint32_t blocks) {
        return test::Eventually([&] { return Counter(threads, stream).BlocksSeen() >= blocks; },
                                std::chrono::seconds(30));
    }

    static core::cards::CardClientOptions Options() {
        core::cards::CardClientOptions options;
        options.simStart = true;
        return options;
    }
};

// Started together, as the program starts its streams, both channels miss
// no block once their readers run: each counts one gap, before its first
// block, of the block its load's enable left unannounced (and any the card
// made while the stream's units loaded). Before, the stream on channel A
// missed the block that channel B's load swallowed (its enable of A again)
// and every block A delivered while the card reprogrammed B; and each stream
// missed the block its own second enable swallowed, having taken a block
// from before it first.
TEST_F(StreamStartLibraryTest, StreamsStartedTogetherMissNoBlockOnceTheirReadersRun) {
    DataReadyThreads threads;
    progcardclass cards(Options(), &threads);
    threads.Bind(&cards);
    ASSERT_FALSE(cards.SimulateMode());
    ASSERT_EQ(cards.StreamCount(), 2);
    for (int stream : kStreams) {
        cards.Stream(stream)->decom.FramesPerInterrupt = kFramesPerBlock;
        ASSERT_EQ(cards.SumWordLengths(stream), kBitsPerFrame);
    }

    cards.LoadDecomSetupsAndStart(kStreams);
    for (int stream : kStreams) {
        ASSERT_TRUE(cards.Stream(stream)->threadRunning) << "stream " << stream;
        ASSERT_TRUE(BlocksSeen(threads, stream, 6)) << "stream " << stream;
    }
    for (int stream : kStreams) cards.DisableStreamInterrupts(stream);

    for (int stream : kStreams) {
        SCOPED_TRACE("stream " + std::to_string(stream));
        const auto& counter = Counter(threads, stream);
        EXPECT_EQ(counter.MissedBlocks(), 1u);
        EXPECT_GE(counter.FramesMissed(), std::uint32_t{kFramesPerBlock});
        EXPECT_EQ(counter.LostFrames(), counter.FramesMissed());
    }
}

// Loaded alone, channel B's load still enables A again, and A's next block
// is moved but not announced: a block A's reader truly misses. It is
// counted, as a missed block and as its frames lost.
TEST_F(StreamStartLibraryTest, ABlockSwallowedByTheOtherChannelsLoadIsCounted) {
    DataReadyThreads threads;
    progcardclass cards(Options(), &threads);
    threads.Bind(&cards);
    ASSERT_EQ(cards.StreamCount(), 2);
    for (int stream : kStreams) cards.Stream(stream)->decom.FramesPerInterrupt = kFramesPerBlock;
    cards.LoadDecomSetupsAndStart(kStreams);
    ASSERT_TRUE(BlocksSeen(threads, 0, 3));

    const std::uint32_t seen = Counter(threads, 0).BlocksSeen();
    cards.LoadDecomSetupAndStart(1);
    ASSERT_TRUE(BlocksSeen(threads, 0, seen + 4));
    for (int stream : kStreams) cards.DisableStreamInterrupts(stream);

    const auto& counter = Counter(threads, 0);
    EXPECT_GE(counter.MissedBlocks(), 1u);
    EXPECT_GE(counter.FramesMissed(), std::uint32_t{kFramesPerBlock});
    EXPECT_EQ(counter.LostFrames(), counter.FramesMissed());
}

}  // namespace
