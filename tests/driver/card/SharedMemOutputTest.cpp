// The shared-memory output of a stream: what a setup write and frame-block
// writes leave in the mapping, the status publish, the refusals, and a
// second process that follows a virtual card's stream knowing only the
// mapping's name and layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "CardFixture.h"
#include "common/Clock.h"
#include "driver/format/DecomSetupLoad.h"
#include "driver/card/SharedMemOutput.h"
#include "platform/Event.h"
#include "platform/Mapping.h"
#include "support/ChildProcess.h"
#include "support/DefaultSetup.h"

namespace driver::test {
namespace {

// Doubled to 20000 for the wait on the reader process, the one place this file uses it.
constexpr std::uint32_t kWait = 10000;

// Names no other test run meets; the stream number follows them.
SharedMemNames TestNames() {
    // The process id sits between spaces and the stream number is appended directly, so process
    // 4711 and stream 3 give a name ending in " 4711 3".
    const std::string tag = " " + std::to_string(getpid()) + " ";
    return {std::string("OrvaneTest ") + kSharedMemMappingName + tag,
            std::string("OrvaneTest ") + kSharedMemEventName + tag};
}

// Builds a zeroed record with a recognisable value in each field the tests look at. The caller may
// change it between writes to see which fields reach the mapping.
std::unique_ptr<setup::DecomSetupRecord> SampleSetup(std::int16_t words, std::int16_t frames) {
    auto setup = std::make_unique<setup::DecomSetupRecord>();
    std::memset(setup.get(), 0, sizeof(*setup));
    setup->WordsPerFrame = words;
    setup->FramesPerInterrupt = frames;
    setup->CommonWordLength = 12;
    setup->SubFrameIdStartBit = 3;
    setup->NumSubframes = 64;
    setup->BitRate = 1024000;
    setup->FspLength = 32;
    // Eight characters, so strcpy writes nine bytes including the terminator; the later
    // EXPECT_STREQ depends on that terminator being copied too.
    std::strcpy(setup->Fsp, "FE6B2840");
    setup->Words[16382].WordLen = 7;  // the copy reaches the record's far end
    return setup;
}

// Gives each seed its own start and lets the content drift with the offset. i * 11 alone repeats
// every 256 bytes; i >> 9 adds one more per 512 bytes. For seed 1, byte 0 is 37, byte 1 is 48 and
// byte 512 is 38, so a block copied from the wrong seed or offset does not compare equal.
std::vector<std::uint8_t> Pattern(std::uint32_t bytes, std::uint32_t seed) {
    std::vector<std::uint8_t> data(bytes);
    for (std::uint32_t i = 0; i < bytes; ++i)
        data[i] = static_cast<std::uint8_t>(seed * 37 + i * 11 + (i >> 9));
    return data;
}

// The test's own view of a stream's mapping, opened by name as a reader would.
class BlockView {
  public:
    // Opens and never creates, so the output or an earlier program must have made the mapping
    // first. A failed open leaves a null pointer, which Exists() reports.
    BlockView(const SharedMemNames& names, int stream)
        : mapping_(platform::Mapping::Open(names.mapping + std::to_string(stream))) {}
    bool Exists() const { return mapping_ != nullptr; }
    // Refers straight into the mapped memory, not to a copy, so each access sees what the output
    // has written by then. There is no null check: the mapping must exist.
    const SharedMemOutBlock& operator*() const {
        return *static_cast<const SharedMemOutBlock*>(mapping_->Data());
    }
    const SharedMemOutBlock* operator->() const { return &**this; }
    // Reads four bytes at a fixed offset from the block's start instead of through a named field,
    // which ties the test to the layout an outside reader relies on.
    std::uint32_t RefreshedWord(std::size_t offset) const {
        std::uint32_t value;
        std::memcpy(&value, static_cast<const std::uint8_t*>(mapping_->Data()) + offset, 4);
        return value;
    }

  private:
    std::shared_ptr<platform::Mapping> mapping_;
};

class SharedMemOutputTest : public CardTest {
  protected:
    // Outputs and these flags are global to the process, and the names are the same for each test
    // in it. A left-over output would make the next CreateSharedMemOutput for that stream fail, so
    // all of it is reset before the base fixture goes down.
    void TearDown() override {
        FreeSharedMemOutputs();
        gSharedMemOutput = false;
        gApiOpened = false;
        gNumCards = 0;
        CardTest::TearDown();
    }
    // A timeout of 0 only polls. A wait that succeeds also uses up the signal, so calling this
    // twice tells one set from none. The stream must have an output, as the pointer is used
    // unchecked.
    bool EventSet(int stream, std::uint32_t timeoutMs) {
        return platform::WaitForObject(SharedMemOutput(stream)->EventHandle(), timeoutMs) ==
               platform::WaitResult::Signalled;
    }
    const SharedMemNames names_ = TestNames();
};

TEST_F(SharedMemOutputTest, SetupWriteCopiesTheRecordAndSignalsOnce) {
    // A mapping another program made first is used, its bytes kept until the first write.
    const std::string name = names_.mapping + "3";
    // Held until the test ends, so the named mapping exists before the output is created and the
    // output meets it rather than making a new one.
    auto earlier = platform::Mapping::Create(name, kSharedMemBlockBytes).mapping;
    ASSERT_NE(earlier, nullptr);
    // A non-zero fill makes untouched bytes visible: the counter reads 0xA5A5A5A5 until a write
    // sets it, and the gap after the setup must still read 0xA5 afterwards.
    std::memset(earlier->Data(), 0xA5, kSharedMemBlockBytes);

    ASSERT_TRUE(CreateSharedMemOutput(3, names_));
    BlockView view(names_, 3);
    ASSERT_TRUE(view.Exists());
    EXPECT_EQ(view->BlockCounter, 0xA5A5A5A5u);

    const auto setup = SampleSetup(100, 4);
    // A setup write carries its content in the record alone, hence zero bytes and no data pointer.
    ASSERT_TRUE(WriteSharedMemOutput(3, kSharedMemSetupMode, *setup, 0, nullptr));
    EXPECT_EQ(view->BlockCounter, 0u);
    EXPECT_EQ(view->BlockLength, 0u);
    EXPECT_STREQ(view->Setup.Fsp, "FE6B2840");
    EXPECT_EQ(view->Setup.Words[16382].WordLen, 7u);
    EXPECT_EQ(view->Setup.FspLength, 32);
    EXPECT_EQ(view->Reserved262376[0], 0xA5) << "the gap after the setup is not written";
    EXPECT_TRUE(EventSet(3, 0));
    EXPECT_FALSE(EventSet(3, 0)) << "one write, one set";
}

TEST_F(SharedMemOutputTest, FrameBlocksCountAndRefreshTheSetupSizes) {
    ASSERT_TRUE(CreateSharedMemOutput(5, names_));
    BlockView view(names_, 5);
    auto setup = SampleSetup(100, 4);
    ASSERT_TRUE(WriteSharedMemOutput(5, kSharedMemSetupMode, *setup, 0, nullptr));

    // The second block is shorter than the first, so the published length has to go down from 1000
    // to 840 and cannot be a maximum or a sum.
    const auto first = Pattern(1000, 1);
    const auto second = Pattern(840, 2);
    ASSERT_TRUE(WriteSharedMemOutput(5, kSharedMemFrameMode, *setup, 1000, first.data()));
    // Only the size fields follow the channel's record between setup writes.
    setup->WordsPerFrame = 200;
    setup->FramesPerInterrupt = 2;
    setup->CommonWordLength = 8;
    setup->SubFrameIdStartBit = 6;
    setup->NumSubframes = 16;
    setup->BitRate = 5000000;
    setup->FspLength = 24;
    ASSERT_TRUE(WriteSharedMemOutput(5, kSharedMemFrameMode, *setup, 840, second.data()));

    EXPECT_EQ(view->BlockCounter, 2u);
    EXPECT_EQ(view->BlockLength, 840u);
    EXPECT_EQ(std::memcmp(view->FrameBlock, second.data(), second.size()), 0);
    EXPECT_EQ(view->Setup.CommonWordLength, 8);
    EXPECT_EQ(view->Setup.SubFrameIdStartBit, 6);
    EXPECT_EQ(view->Setup.FramesPerInterrupt, 2);
    // The last two sizes are worked out from the record, not from the 840 bytes passed in: 200
    // words of 2 bytes make a frame of 400, and 2 frames make a block of 800.
    EXPECT_EQ(view.RefreshedWord(262356), 16u);
    EXPECT_EQ(view.RefreshedWord(262364), 5000000u);
    EXPECT_EQ(view.RefreshedWord(262368), 200u * 2 * 2) << "without the five header words";
    EXPECT_EQ(view.RefreshedWord(262372), 200u * 2);
    EXPECT_EQ(view->Setup.FspLength, 32) << "kept from the setup write";

    // A new setup starts the count again.
    ASSERT_TRUE(WriteSharedMemOutput(5, kSharedMemSetupMode, *setup, 0, nullptr));
    // A length of 0 is what tells a reader that a setup is present but no frame block has followed
    // it yet; ReadSizes below depends on this.
    EXPECT_EQ(view->BlockCounter, 0u);
    EXPECT_EQ(view->BlockLength, 0u);
    EXPECT_EQ(view->Setup.FspLength, 24);
}

TEST_F(SharedMemOutputTest, RefusedWritesChangeNothing) {
    ASSERT_TRUE(CreateSharedMemOutput(0, names_));
    BlockView view(names_, 0);
    const auto setup = SampleSetup(100, 4);
    // One byte more than the block area holds, so the oversized case has real memory behind it and
    // only its size can be the reason for the refusal.
    const auto block = Pattern(kSharedMemFrameBlockBytes + 1, 3);
    // One accepted write first, giving a counter of 1, a length of 16 and one pending signal that
    // a refused write could disturb.
    ASSERT_TRUE(WriteSharedMemOutput(0, kSharedMemFrameMode, *setup, 16, block.data()));

    struct Case {
        const char* what;
        int stream;
        int mode;
        std::uint32_t bytes;
        const void* data;
    };
    // Each row departs from an acceptable write in a single respect, so a failure points at one
    // check.
    const Case cases[] = {
        {"block beyond the block area", 0, kSharedMemFrameMode, kSharedMemFrameBlockBytes + 1,
         block.data()},
        {"bytes without data", 0, kSharedMemFrameMode, 16, nullptr},
        {"unknown mode", 0, 2, 16, block.data()},
        {"stream without an output", 1, kSharedMemFrameMode, 16, block.data()},
        {"stream out of range", 8, kSharedMemFrameMode, 16, block.data()},
        {"negative stream", -1, kSharedMemSetupMode, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(WriteSharedMemOutput(c.stream, c.mode, *setup, c.bytes, c.data));
    }
    EXPECT_EQ(view->BlockCounter, 1u);
    EXPECT_EQ(view->BlockLength, 16u);
    // Takes the signal of the one accepted write, so that the next poll would show a set made by
    // any of the six refusals.
    EXPECT_TRUE(EventSet(0, 0));
    EXPECT_FALSE(EventSet(0, 0)) << "refused writes set no event";

    EXPECT_FALSE(CreateSharedMemOutput(0, names_)) << "a stream keeps its first output";
    EXPECT_FALSE(CreateSharedMemOutput(8, names_));
    EXPECT_FALSE(CreateSharedMemOutput(-1, names_));
}

// Creation still succeeds when the mapping fails: the stream gets an object without data, the
// reason is logged, and setup writes and status publishes through it return false.
TEST_F(SharedMemOutputTest, AMappingThatCannotBeHadRefusesEveryWrite) {
    struct Case {
        const char* what;
        SharedMemNames names;
        bool precreateSmall;
        const char* logged;
    };
    const Case cases[] = {
        {"the name is refused",
         {std::string(300, 'x'), names_.event},
         false,
         "Could not create file-mapping object for Data."},
        {"an earlier mapping is too small", names_, true, "Could not map view of file for Data."},
    };
    // Each case takes a fresh stream, since a stream that already has an output refuses a second
    // one. The log check expects the stream number plus one, so 2 for stream 1.
    int stream = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the if so that the 4096-byte mapping is still open when the output is
        // created under the same name.
        std::shared_ptr<platform::Mapping> small;
        if (c.precreateSmall)
            small =
                platform::Mapping::Create(c.names.mapping + std::to_string(stream), 4096).mapping;
        ASSERT_TRUE(CreateSharedMemOutput(stream, c.names));
        sharedmemoutclass* output = SharedMemOutput(stream);
        ASSERT_NE(output, nullptr) << "the object stays";
        EXPECT_FALSE(output->HasData());
        EXPECT_TRUE(Logged(c.logged, stream + 1));
        const auto setup = SampleSetup(100, 4);
        EXPECT_FALSE(WriteSharedMemOutput(stream, kSharedMemSetupMode, *setup, 0, nullptr));
        EXPECT_FALSE(output->PublishStatus({}));
        ++stream;
    }
}

TEST_F(SharedMemOutputTest, StatusPublishFillsTheStatusAreaOfTheChannelsStream) {
    // Two channels, of which only the first is given a stream below, so that the second can show
    // the refusal for a channel without one.
    Install("[card]\nchannels = 2\n");
    decomcardclass& card = MakeCard(0, true);
    card.Channel(0)->SetSharedMemStream(6);
    ASSERT_TRUE(CreateSharedMemOutput(6, names_));
    BlockView view(names_, 6);

    // Everything else needed for a publish is in place here, so the flag alone accounts for the
    // refusal.
    gSharedMemOutput = false;
    EXPECT_FALSE(PublishSharedMemStatus(0, 0, 2, 2, true)) << "only in shared-memory output mode";
    EXPECT_EQ(view->StatusWritten, 0);

    gSharedMemOutput = true;
    EXPECT_FALSE(PublishSharedMemStatus(0, 1, 2, 2, true)) << "channel B has no stream";
    EXPECT_FALSE(PublishSharedMemStatus(1, 0, 2, 2, true)) << "no card 1";
    EXPECT_FALSE(PublishSharedMemStatus(9, 0, 2, 2, true));

    // Major and minor differ, 2 and 1, so that swapped fields would show.
    ASSERT_TRUE(PublishSharedMemStatus(0, 0, 2, 1, true));
    EXPECT_EQ(view->StatusWritten, 1);
    EXPECT_EQ(view->FrameLockReadOk, 1);
    EXPECT_EQ(view->FrameLockMajor, 2);
    EXPECT_EQ(view->FrameLockMinor, 1);
    // The stand-in's reader: no status flags, running on the host's clock.
    EXPECT_EQ(view->IrigStatus, 1);
    EXPECT_NEAR(view->IrigTime, common::LocalTimeOfYearSeconds(), 5.0);
    EXPECT_EQ(view->BitsyncLockStatus, 0u) << "no daughter card";
    // A status publish leaves the block counter alone, so a reader that follows the counter does
    // not take it for a new block.
    EXPECT_EQ(view->BlockCounter, 0u);
    EXPECT_FALSE(EventSet(6, 0)) << "the status is never signalled";

    // Only the publish runs in simulation: the card was opened for real.
    gSimulateMode = true;
    // The result is kept and asserted only after the flag is back to false. A failing ASSERT
    // leaves the test at once, and TearDown in this fixture does not reset gSimulateMode.
    const bool simulatedPublished = PublishSharedMemStatus(0, 0, 1, 0, false);
    gSimulateMode = false;
    ASSERT_TRUE(simulatedPublished);
    EXPECT_EQ(view->FrameLockReadOk, 0);
    EXPECT_EQ(view->FrameLockMajor, 1);
    EXPECT_EQ(view->FrameLockMinor, 0);
    EXPECT_EQ(view->IrigStatus, 5);
    EXPECT_GT(view->IrigTime, 0.0) << "the library's own clock";
    // 31708800 is 367 days of 86400 seconds, one day more than a leap year has.
    EXPECT_LE(view->IrigTime, 31708800.0);
}

// The detach frees the outputs while the interrupt thread may be writing a
// block: the write under way must finish on a live object, later ones find none.
TEST_F(SharedMemOutputTest, OutputsAreFreedWhileBlocksArrive) {
    constexpr int kWords = 11;
    constexpr int kFrames = 4;
    // Each frame carries five header words besides its data, at two bytes a word: (11 + 5) * 2 * 4
    // = 128 bytes.
    constexpr std::uint32_t kBytes = (kWords + 5) * 2 * kFrames;
    Install("[card]\n");
    decomcardclass& card = MakeCard(0, false);
    decomchannelclass& channel = *card.Channel(0);
    channel.SetSharedMemStream(0);
    gSharedMemOutput = true;
    Start(card, 0, kWords, kFrames);
    WaitForInterruptThreads(1);

    std::atomic<bool> stop{false};
    // Injects blocks without pause through all 50 rounds. It uses the test's locals by reference,
    // so it has to be joined before they go out of scope.
    std::thread producer([&] {
        const auto block = Pattern(kBytes, 4);
        while (!stop) standIn_->injectBlock(0, 0, block.data(), kBytes);
    });
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(CreateSharedMemOutput(0, names_));
        // Sampled after the output exists. Waiting for more than one further block matters because
        // the first to be counted may have been under way before the creation; the second is
        // handled with the output in place.
        const std::uint32_t moved = BlocksMoved(channel);
        ASSERT_TRUE(Eventually([&] { return BlocksMoved(channel) > moved + 1; }));
        FreeSharedMemOutputs();
    }
    stop = true;
    producer.join();
    EXPECT_EQ(SharedMemOutput(0), nullptr);
}

// The whole road: the setup load and the interrupt path of a virtual card
// write the stream's output, and another process reads them by name.
TEST_F(SharedMemOutputTest, AnotherProcessReadsTheFrameBlocksOfAVirtualCard) {
    constexpr int kWords = 59;  // 512-byte blocks of 4 frames
    constexpr int kFrames = 4;
    constexpr std::uint32_t kBytes = (kWords + 5) * 2 * kFrames;
    Install("[card]\nchannels = 1\n");
    decomcardclass& card = MakeCard(0, false);
    decomchannelclass& channel = *card.Channel(0);
    // The stream is assigned and the output created before Start, because Start writes the setup
    // and needs somewhere to put it.
    channel.SetSharedMemStream(2);
    ASSERT_TRUE(CreateSharedMemOutput(2, names_));
    gSharedMemOutput = true;
    // Set in the channel's own record before the start; the reader's copy must show the same value
    // at the end.
    channel.Setup().BitRate = 2000000;
    Start(card, 0, kWords, kFrames);  // writes the setup
    WaitForInterruptThreads(1);

    const std::string outFile = Path("reader.bin");
    ::test::ChildProcess reader("sharedmem_reader",
                                {names_.mapping + "2", names_.event + "2", "2", outFile});
    ASSERT_TRUE(reader.Started());

    // The first block after the start primes the channel and is not announced.
    const std::vector<std::vector<std::uint8_t>> blocks{Pattern(kBytes, 1), Pattern(kBytes, 2),
                                                        Pattern(kBytes, 3)};
    // The next block is injected only once the last one is counted and the channel has a wait
    // pending again, so no block arrives while nothing is waiting for it.
    std::uint32_t moved = 0;
    for (const auto& block : blocks) {
        ASSERT_EQ(standIn_->injectBlock(0, 0, block.data(), kBytes), 1);
        ++moved;
        ASSERT_TRUE(Eventually([&] {
            return BlocksMoved(channel) == moved &&
                   standIn_->liveCount(kVcardLivePendingWaits) == 1;
        }));
    }
    ASSERT_EQ(reader.Wait(static_cast<int>(kWait) * 2), 0);

    std::ifstream in(outFile, std::ios::binary);
    const std::vector<char> got{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
    const std::size_t setupBytes = sizeof(setup::DecomSetupRecord);
    // The reader's file holds the counter and the length, four bytes each, then the setup record,
    // then the frame block of 512 bytes.
    ASSERT_EQ(got.size(), 8 + setupBytes + kBytes);
    std::uint32_t counter = 0, length = 0;
    std::memcpy(&counter, got.data(), 4);
    std::memcpy(&length, got.data() + 4, 4);
    // Three blocks were injected and the first only primes the channel, so the count stops at 2.
    EXPECT_EQ(counter, 2u);
    EXPECT_EQ(length, kBytes);
    auto copy = std::make_unique<setup::DecomSetupRecord>();
    std::memcpy(copy.get(), got.data() + 8, setupBytes);
    EXPECT_EQ(copy->WordsPerFrame, kWords);
    EXPECT_EQ(copy->BitRate, 2000000);
    // The setup copy counts data words only, 59 * 2 * 4 = 472, while the published length of 512
    // includes the 40 bytes of header words.
    EXPECT_EQ(copy->BlockLength, static_cast<std::uint32_t>(kWords * 2 * kFrames));
    EXPECT_EQ(copy->FrameLength, static_cast<std::uint32_t>(kWords * 2));
    const std::vector<std::uint8_t>& last = blocks.back();
    EXPECT_TRUE(std::equal(last.begin(), last.end(),
                           reinterpret_cast<const std::uint8_t*>(got.data() + 8 + setupBytes)));
}

// The sizes a reader finds for a frame block, read as another process
// would: counter and length before and after, so that a read that overlaps
// a write is not taken.
struct PublishedSizes {
    std::uint32_t length;  // the block's own bytes, header words included
    std::int16_t framesPerInterrupt;
    std::uint32_t blockBytes;  // without the header words
    std::uint32_t frameBytes;
    // Compares all four fields, so one size from the other format is enough to make a reading
    // match neither.
    bool operator==(const PublishedSizes&) const = default;
};

// Reads one field of the live mapping atomically while another thread may be writing it. The
// offset must be suitably aligned for T. The const is cast away only because atomic_ref needs a
// non-const object; nothing is stored. Acquire order keeps the loads that follow from moving ahead
// of this one.
template <class T>
T Load(const SharedMemOutBlock& block, std::size_t offset) {
    auto* at = reinterpret_cast<T*>(
        const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(&block)) + offset);
    return std::atomic_ref<T>(*at).load(std::memory_order_acquire);
}

// False while no frame block is published or a write overlapped the read.
bool ReadSizes(const SharedMemOutBlock& block, PublishedSizes& sizes) {
    // Counter and length are read first and then again after the sizes. If either has changed in
    // between, the sizes may come from two writes and the reading is dropped.
    const auto counter = Load<std::uint32_t>(block, offsetof(SharedMemOutBlock, BlockCounter));
    sizes.length = Load<std::uint32_t>(block, offsetof(SharedMemOutBlock, BlockLength));
    sizes.framesPerInterrupt =
        Load<std::int16_t>(block, offsetof(SharedMemOutBlock, Setup.FramesPerInterrupt));
    sizes.blockBytes = Load<std::uint32_t>(block, offsetof(SharedMemOutBlock, Setup.BlockLength));
    sizes.frameBytes = Load<std::uint32_t>(block, offsetof(SharedMemOutBlock, Setup.FrameLength));
    return sizes.length != 0 &&
           Load<std::uint32_t>(block, offsetof(SharedMemOutBlock, BlockLength)) == sizes.length &&
           Load<std::uint32_t>(block, offsetof(SharedMemOutBlock, BlockCounter)) == counter;
}

// Loads that switch a running channel between two formats while its blocks
// flow: a reader of the stream only ever finds the sizes of one format, the
// block's length and the setup copy's sizes agreeing.
TEST_F(SharedMemOutputTest, LoadsUnderFlowingBlocksNeverPublishMixedSizes) {
    Install("[card]\n");
    decomcardclass& card = MakeCard(0, false);
    // This test loads through OrvaneDecomLoadSetupAndStart instead of the fixture's Start, and
    // sets the card count and the opened flag itself. TearDown clears both.
    gNumCards = 1;
    gApiOpened = true;
    gSharedMemOutput = true;
    ASSERT_TRUE(CreateSharedMemOutput(2, names_));
    card.Channel(0)->SetSharedMemStream(2);
    ASSERT_EQ(standIn_->setFreeRunning(0, 0, 1), 1);

    struct Format {
        std::int16_t words;
        std::int16_t frames;
        // What a reader should find for this format. For 40 words and 3 frames: length (40 + 5) *
        // 2 * 3 = 270, block 240, frame 80. For 100 words and 7 frames: 1470, 1400 and 200.
        PublishedSizes Sizes() const {
            const auto w = static_cast<std::uint32_t>(words);
            const auto f = static_cast<std::uint32_t>(frames);
            return {(w + 5) * 2 * f, frames, w * 2 * f, w * 2};
        }
    };
    // The formats differ in every published size, so a reading with values from both cannot pass
    // for either.
    const Format formats[] = {{40, 3}, {100, 7}};
    std::unique_ptr<setup::DecomSetupRecord> records[2];
    for (int i = 0; i < 2; ++i) {
        records[i] = ::test::DefaultDecomSetup();
        records[i]->WordsPerFrame = formats[i].words;
        records[i]->WdArrayLength = formats[i].words;
        records[i]->FramesPerInterrupt = formats[i].frames;
    }

    BlockView view(names_, 2);
    ASSERT_TRUE(view.Exists());
    std::atomic<bool> loading{true};
    std::atomic<int> statusFailures{0};
    std::thread loader([&] {
        // Twelve loads alternate between the two records, six of each, with 20 milliseconds after
        // each for blocks of that format to flow and be read.
        for (int load = 0; load < 12; ++load) {
            // Failures are counted here and checked on the main thread after the join, so a failed
            // load does not end the run early.
            if (OrvaneDecomLoadSetupAndStart(0, 0, records[load % 2].get()) != 0)
                statusFailures.fetch_add(1);
            standIn_->cutShortWaits(0);  // the next wait starts the stream
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        loading = false;
    });

    std::uint64_t seen[2] = {0, 0};
    std::vector<PublishedSizes> mixed;
    // The main thread plays the reader and polls without pause until the last load is done.
    // Readings that ReadSizes rejects are neither counted nor reported.
    while (loading) {
        PublishedSizes sizes{};
        if (!ReadSizes(*view, sizes)) continue;
        if (sizes == formats[0].Sizes()) {
            ++seen[0];
        } else if (sizes == formats[1].Sizes()) {
            ++seen[1];
        } else if (mixed.size() < 5) {
            // At most five are kept, enough to show the pattern without flooding the log.
            mixed.push_back(sizes);
        }
    }
    loader.join();
    // Comes after the join, so no further load can start the channel again once it is stopped.
    card.Channel(0)->DisableInterrupts();
    WaitForInterruptThreads(1);

    EXPECT_EQ(statusFailures.load(), 0);
    // Without readings of both formats, an empty list of mixed sizes would prove nothing.
    EXPECT_GT(seen[0], 0u) << "blocks of the first format were read";
    EXPECT_GT(seen[1], 0u) << "blocks of the second format were read";
    for (const PublishedSizes& s : mixed) {
        ADD_FAILURE() << "mixed sizes: length " << s.length << ", frames per interrupt "
                      << s.framesPerInterrupt << ", block " << s.blockBytes << ", frame "
                      << s.frameBytes;
    }
}

}  // namespace
}  // namespace driver::test
