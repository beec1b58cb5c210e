#include "core/dataready/DataReadyThread.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "DataReadyRoot.h"
#include "core/cards/StreamBlock.h"
#include "platform/Event.h"
#include "platform/Paths.h"
#include "setup/FrameHeader.h"
#include "setup/TimeTag.h"
#include "support/Eventually.h"

namespace {

using core::dataready::dlldrdyclass;
using core::dataready::kDriverBufferBytes;
using test::Eventually;

// Hands the thread the driver count the test sets; `afterFetch` runs on the
// thread right after, with the count it handed over, to land a block at a
// chosen point of the thread's work.
struct FakePort : core::dataready::DataReadyPort {
    bool FetchThreadStats(int, driver::ThreadStatsRecord& stats) override {
        ++fetches;
        stats.FramesTotal = framesTotal.load();
        stats.FramesBegun = keepsBegun ? framesBegun.load() : 0;
        if (afterFetch) afterFetch(stats.FramesTotal);
        return true;
    }
    void PublishIrigTime(int) override { ++irigPublishes; }
    void SignalDataReady(int, double) override { ++dataReadySignals; }
    std::atomic<std::uint32_t> framesTotal{0};
    std::atomic<std::uint32_t> framesBegun{0};
    std::atomic<bool> keepsBegun{true};
    std::atomic<int> fetches{0};
    std::atomic<int> irigPublishes{0};
    std::atomic<int> dataReadySignals{0};
    std::function<void(std::uint32_t)> afterFetch;
};

class DataReadyThreadTest : public test::DataReadyRoot {
  protected:
    static constexpr int kWordsPerFrame = 11;  // + 5 header words: 32 bytes a frame
    static constexpr int kFramesPerInterrupt = 4;

    void SetUp() override {
        DataReadyRoot::SetUp();
        block_.frameEvent = platform::CreateEventHandle(false, false);
        driverBuffer_.assign(kDriverBufferBytes, 0);
        copyArea_.assign(2 * kDriverBufferBytes, 0xEE);
        block_.frameBuffer = driverBuffer_.data();
        block_.frameCopy = copyArea_.data() + 1;  // odd, as in the packed status area
        block_.bufferBytes = kDriverBufferBytes;
        block_.decom.WordsPerFrame = kWordsPerFrame;
        block_.decom.FramesPerInterrupt = kFramesPerInterrupt;
        block_.decom.FirstFrame = 0;
        block_.decom.LastFrame = 63;
        block_.decom.NumSubframes = 64;
        block_.decom.BlockLength = (kWordsPerFrame + 5) * kFramesPerInterrupt * 2;
    }

    void TearDown() override {
        port_.afterFetch = nullptr;
        platform::CloseHandle(block_.frameEvent);
        DataReadyRoot::TearDown();
    }

    // What the driver does for block n (counters 4n..4n+3, rising time
    // tags): its count begun, the block into its buffer, then its count,
    // then the event.
    void Land(int n) {
        Write(n);
        Finish();
    }
    // Land in two halves, as a driver held between them leaves it.
    void Write(int n) {
        port_.framesBegun = port_.framesTotal + kFramesPerInterrupt;
        const int frameWords = kWordsPerFrame + 5;
        for (int f = 0; f < kFramesPerInterrupt; ++f) {
            std::uint16_t frame[kWordsPerFrame + 5] = {};
            setup::PackTimeTag(frame, BlockTime(n) + 0.001 * f);
            frame[4] = static_cast<std::uint16_t>(0x4000 | ((n * kFramesPerInterrupt + f) % 64));
            for (int w = 5; w < frameWords; ++w) frame[w] = static_cast<std::uint16_t>(n * 100 + w);
            std::memcpy(driverBuffer_.data() + f * frameWords * 2, frame, sizeof frame);
        }
    }
    void Finish() {
        port_.framesTotal = port_.framesBegun.load();
        platform::SetEvent(block_.frameEvent);
    }

    // The first frame's counter of each block in the stream's archive, over
    // the frames per block: the blocks archived, in order.
    std::vector<int> ArchivedBlocks(int stream, std::uint32_t bytes) const {
        const std::vector<char> archive = ArchiveBytes(stream);
        std::vector<int> blocks;
        for (std::size_t at = 0; at + bytes <= archive.size(); at += bytes) {
            std::uint16_t status;
            std::memcpy(&status, archive.data() + at + 8, 2);
            blocks.push_back((status & 0x3FF) / kFramesPerInterrupt);
        }
        return blocks;
    }
    static double BlockTime(int n) { return 1000.0 + 0.001 * n * kFramesPerInterrupt; }

    // Lands block n and waits until the thread has counted it.
    void Deliver(dlldrdyclass& thread, int n) {
        const std::uint32_t seen = thread.Counter().BlocksSeen();
        Land(n);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (thread.Counter().BlocksSeen() == seen) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "block " << n << " not seen";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<char> ArchiveBytes(int stream) const {
        std::ifstream file(core::dataready::RawArchivePath(stream), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // The stream's thread archiving (its file emptied), block 0 taken.
    std::unique_ptr<dlldrdyclass> ArchivingAfterBlock0(int stream) {
        flags_.archivingOn = true;
        auto thread = std::make_unique<dlldrdyclass>(port_, flags_);
        thread->InitStream(stream, block_, 0);
        EXPECT_TRUE(thread->OpenRawArchive(core::dataready::ArchiveOpen::Empty));
        thread->Start();
        Deliver(*thread, 0);
        return thread;
    }

    // The stream's thread on the test's buffer and event, running.
    std::unique_ptr<dlldrdyclass> Started(int stream) {
        auto thread = std::make_unique<dlldrdyclass>(port_, flags_);
        thread->InitStream(stream, block_, 0);
        thread->Start();
        return thread;
    }

    core::cards::StreamBlock block_;
    std::vector<std::uint8_t> driverBuffer_;
    std::vector<std::uint8_t> copyArea_;
    FakePort port_;
    core::dataready::DataReadyFlags flags_;
};

TEST_F(DataReadyThreadTest, CopiesDecodesCountsAndArchivesEachBlock) {
    dlldrdyclass thread(port_, flags_);
    thread.InitStream(2, block_, 0);
    thread.SetFrameRate(1000.0);
    ASSERT_TRUE(thread.OpenRawArchive(core::dataready::ArchiveOpen::Empty));
    thread.Start();

    Deliver(thread, 0);  // archiving off: copied, not written
    flags_.archivingOn = true;
    for (int n = 1; n <= 5; ++n) Deliver(thread, n);
    const std::uint32_t bytes = thread.BlockBytes();
    EXPECT_DOUBLE_EQ(thread.DecodedTime(), 1000.0 + 0.001 * 20);
    // The status poll's tag: the copy's first, published whole.
    const setup::FrameHeader published = block_.copyTimeTag.Header();
    EXPECT_EQ(std::memcmp(published.TimeTag, driverBuffer_.data(), sizeof published.TimeTag), 0);

    thread.RequestStop();
    thread.Join();
    // Read once the thread has ended: the frame copy is its to write.
    EXPECT_EQ(std::memcmp(block_.frameCopy, driverBuffer_.data(), bytes), 0);
    EXPECT_FALSE(thread.RawArchiveOpen());
    EXPECT_EQ(thread.Counter().LostFrames(), 0u);
    EXPECT_EQ(thread.Counter().MissedBlocks(), 0u);
    EXPECT_EQ(thread.Counter().FramesTransferred(), 24u);

    // Blocks 1-5, whole, each as delivered.
    const std::vector<char> archive = ArchiveBytes(2);
    ASSERT_EQ(archive.size(), 5u * bytes);
    for (int n = 1; n <= 5; ++n) {
        std::uint16_t status;
        std::memcpy(&status, archive.data() + (n - 1) * bytes + 8, 2);
        EXPECT_EQ(status & 0x3FF, n * kFramesPerInterrupt);
    }
    // Stand-alone: no server signal, however many time-outs.
    EXPECT_EQ(port_.dataReadySignals.load(), 0);
    EXPECT_EQ(port_.irigPublishes.load(), 0);
}

// Scripted on the thread itself, so the interleaving is the same on every
// run: the wake-up for block 1 has read block 1's count when block 2 goes
// into the buffer, before the copy. Either block 2 lands whole (count and
// event too), or the driver is held (by a slow host) after moving it and
// before counting and announcing it; the copy then holds block 2 under
// block 1's count, which stays the same over the copy, and only the count
// begun tells it. Either way block 2 is taken once, under its own count,
// and block 1, overwritten unread, is the one missed. Before, the held
// driver's block went out as block 1 and again as block 2 (a cycle of lost
// frames counted).
TEST_F(DataReadyThreadTest, TheNextBlockMetByAWakeUpIsTakenOnceUnderItsOwnCount) {
    constexpr std::uint32_t kCountOfBlock1 = 2 * kFramesPerInterrupt;
    constexpr std::uint32_t kCountOfBlock2 = 3 * kFramesPerInterrupt;
    for (const bool heldBeforeItsCount : {false, true}) {
        SCOPED_TRACE(heldBeforeItsCount ? "held before its count" : "landing whole");
        std::atomic<int> step{-1};
        std::atomic<int> fetchesAfter{0};
        port_.afterFetch = [&](std::uint32_t handed) {
            // The first fetch after arming is a time-out's: nothing is due.
            if (step == 0) {
                step = 1;
                Land(1);
            } else if (step == 1 && handed == kCountOfBlock1) {
                step = 2;
                heldBeforeItsCount ? Write(2) : Land(2);
            } else if (step == 2) {
                ++fetchesAfter;
            }
        };
        std::unique_ptr<dlldrdyclass> thread = ArchivingAfterBlock0(4);
        step = 0;
        // The wake-up for block 1 is over once the thread has fetched
        // twice more (its check after a copy, or a time-out).
        ASSERT_TRUE(Eventually([&] { return fetchesAfter >= 2; })) << "step " << step.load();
        if (heldBeforeItsCount) Finish();
        ASSERT_TRUE(Eventually([&] {
            return thread->Counter().FramesTransferred() == kCountOfBlock2;
        }));
        Deliver(*thread, 3);
        thread->Join();
        port_.afterFetch = nullptr;

        EXPECT_EQ(ArchivedBlocks(4, thread->BlockBytes()), (std::vector<int>{0, 2, 3}));
        EXPECT_EQ(thread->Counter().MissedBlocks(), 1u);
        EXPECT_EQ(thread->Counter().LostFrames(), std::uint32_t{kFramesPerInterrupt})
            << "block 1's frames only, not a cycle";
        EXPECT_EQ(thread->Counter().BlocksNotTaken(), 1u) << "block 1, given up on once";
        port_.framesTotal = 0;
        port_.framesBegun = 0;
    }
}

// A buffer never quiet long enough: whenever the thread looks, the next
// block is already going in over the one it woke for. It takes only the
// last block, once the blocks stop; before, that one block was all it
// reported (no missed block, no lost frame: a gap counts only at the next
// block taken), as a stream did under ThreadSanitizer, 1 block of 1,000.
// Every block it gave up on is counted.
TEST_F(DataReadyThreadTest, ABlockTheThreadCouldNotTakeIsCounted) {
    constexpr int kBlocks = 40;
    std::atomic<bool> starving{false};
    int written = 0;  // the thread's alone once it starves
    port_.afterFetch = [&](std::uint32_t) {
        if (!starving) return;
        if (port_.framesBegun != port_.framesTotal) Finish();
        if (written < kBlocks) Write(++written);
    };
    dlldrdyclass thread(port_, flags_);
    thread.InitStream(0, block_, 0);
    thread.Start();
    starving = true;
    ASSERT_TRUE(Eventually([&] { return thread.Counter().BlocksSeen() == 1; }));
    thread.RequestStop();
    thread.Join();
    port_.afterFetch = nullptr;

    const auto& counter = thread.Counter();
    EXPECT_EQ(counter.FramesTransferred(), std::uint32_t{kBlocks * kFramesPerInterrupt})
        << "the last block";
    EXPECT_EQ(counter.BlocksNotTaken(), std::uint32_t{kBlocks - 1});
    // Counted from the run's start, the blocks before the one it took lie
    // in one gap: one missed block of their frames.
    EXPECT_EQ(counter.MissedBlocks(), 1u);
    EXPECT_EQ(counter.FramesMissed(), std::uint32_t{(kBlocks - 1) * kFramesPerInterrupt});
    EXPECT_EQ(counter.LostFrames(), counter.FramesMissed());
}

// A driver that keeps no count begun (the record's fifth word 0) is read by
// its total alone, as before.
TEST_F(DataReadyThreadTest, ADriverWithoutACountBegunIsReadByItsTotal) {
    port_.keepsBegun = false;
    std::unique_ptr<dlldrdyclass> thread = ArchivingAfterBlock0(5);
    for (int n = 1; n < 3; ++n) Deliver(*thread, n);
    thread->Join();
    EXPECT_EQ(ArchivedBlocks(5, thread->BlockBytes()), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(thread->Counter().MissedBlocks(), 0u);
}

TEST_F(DataReadyThreadTest, AFailedArchiveWriteIsLoggedOnceAndStopsTheArchive) {
    // The archive on a full disk.
    const std::string path = core::dataready::RawArchivePath(5);
    std::filesystem::create_symlink("/dev/full", path);
    flags_.archivingOn = true;
    dlldrdyclass thread(port_, flags_);
    thread.InitStream(5, block_, 0);
    ASSERT_TRUE(thread.OpenRawArchive(core::dataready::ArchiveOpen::Empty));
    thread.Start();
    for (int n = 0; n < 4; ++n) Deliver(thread, n);
    thread.Join();

    EXPECT_TRUE(thread.RawArchiveWriteFailed());
    EXPECT_FALSE(thread.RawArchiveOpen());
    EXPECT_EQ(thread.Counter().BlocksSeen(), 4u) << "blocks flow on without the archive";
    const std::string log = LogText();
    const std::size_t at = log.find("FAILED WRITING FILE");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("FAILED WRITING FILE", at + 1), std::string::npos) << "logged once";
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(path), std::string::npos) << line;
    EXPECT_NE(line.find(std::strerror(ENOSPC)), std::string::npos) << line;

    // The next open starts afresh.
    std::filesystem::remove(path);
    ASSERT_TRUE(thread.OpenRawArchive(core::dataready::ArchiveOpen::Append));
    EXPECT_FALSE(thread.RawArchiveWriteFailed());
}

// A disk that fills in the middle of a block: the file keeps whole blocks.
TEST_F(DataReadyThreadTest, AWriteCutShortIsTakenBackToTheLastWholeBlock) {
    core::dataready::RawArchive archive;
    ASSERT_TRUE(archive.Open(6, core::dataready::ArchiveOpen::Empty));
    const std::vector<char> block(100, 'b');
    archive.Write(block.data(), block.size());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit halfABlockMore{150, saved.rlim_max};
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &halfABlockMore), 0);
    archive.Write(block.data(), block.size());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(archive.WriteFailed());
    EXPECT_FALSE(archive.IsOpen());
    archive.Write(block.data(), block.size());  // stopped: nothing more
    EXPECT_EQ(std::filesystem::file_size(core::dataready::RawArchivePath(6)), block.size());
}

TEST_F(DataReadyThreadTest, NothingWrittenWhileArchivingIsOnButFilesAreClosed) {
    flags_.archivingOn = true;
    auto started = Started(0);
    dlldrdyclass& thread = *started;
    Deliver(thread, 0);
    thread.Join();
    EXPECT_FALSE(std::filesystem::exists(core::dataready::RawArchivePath(0)));
}

TEST_F(DataReadyThreadTest, CopyIsClampedToTheDriverBuffer) {
    block_.decom.BlockLength = 3 * kDriverBufferBytes;
    flags_.archivingOn = true;
    dlldrdyclass thread(port_, flags_);
    thread.InitStream(1, block_, 0);
    EXPECT_EQ(thread.BlockBytes(), kDriverBufferBytes);
    // InitStream cleared one block of the copy area and nothing past it.
    EXPECT_EQ(block_.frameCopy[kDriverBufferBytes - 1], 0);
    EXPECT_EQ(block_.frameCopy[kDriverBufferBytes], 0xEE);
    ASSERT_TRUE(thread.OpenRawArchive(core::dataready::ArchiveOpen::Empty));
    thread.Start();
    Deliver(thread, 0);
    thread.Join();
    EXPECT_EQ(ArchiveBytes(1).size(), kDriverBufferBytes);
    EXPECT_EQ(block_.frameCopy[kDriverBufferBytes], 0xEE);
}

TEST_F(DataReadyThreadTest, StopEndsTheWaitWithoutAnEvent) {
    auto started = Started(0);
    dlldrdyclass& thread = *started;
    // Time-outs go by; the stop needs no frame event to end the wait.
    while (port_.fetches.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread.RequestStop();
    thread.Join();
    SUCCEED();
}

// Asked to stop, the thread still takes the block announced before it
// leaves: here the stop and block 2 come while it hands block 1 on, so the
// interleaving is the same on every run. Before, it left without block 2,
// and the next reader's start lost it unseen (its counts begin at its own
// first block): one block at nearly every restart of a stream of 8 ms blocks.
TEST_F(DataReadyThreadTest, AStoppingThreadTakesTheBlockAnnouncedBeforeItLeaves) {
    struct StopAtBlock1 final : core::dataready::BlockSink {
        std::function<void()> then;
        void TakeBlock(const core::dataready::TakenBlock& block) noexcept override {
            std::uint16_t status = 0;
            std::memcpy(&status, block.bytes + 8, sizeof status);
            if ((status & 0x3FF) == kFramesPerInterrupt) then();
        }
    };
    std::unique_ptr<dlldrdyclass> thread = Started(0);
    StopAtBlock1 sink;
    sink.then = [&] {
        thread->RequestStop();
        Land(2);
    };
    ASSERT_TRUE(thread->AttachSink(&sink));
    Deliver(*thread, 0);
    Land(1);
    thread->Join();
    thread->DetachSink(&sink);
    EXPECT_EQ(thread->Counter().BlocksSeen(), 3u);
    EXPECT_EQ(thread->Counter().FramesTransferred(), 3u * kFramesPerInterrupt);
}

// A reader asked to stop hands the run to the next reader of the stream
// (an enable of a running stream): the stop comes, and block 3 lands, while
// block 2 is handed on; block 4 lands at a chosen point of the old reader's
// last look, which woke for block 3. The new reader goes on from the last
// block the old one took. Before, it began afresh: a block the old reader
// took whose event it left set was handed on twice (1 2 3 4 4 5 6), and a
// block neither took went uncounted.
TEST_F(DataReadyThreadTest, AReaderTakingTheRunOverHandsNoBlockOnTwiceAndCountsEveryOne) {
    struct Landing {
        const char* name;
        // Runs at each fetch of the old reader's last look (numbered from 1).
        std::function<void(int fetch)> atFetch;
        bool eventAfterTheOldReader;  // block 4's event comes once it has gone
        std::vector<int> handedOn;
    };
    const Landing landings[] = {
        {"after the last look's first fetch",
         [this](int fetch) {
             if (fetch == 1) Land(4);
         },
         false,
         {0, 1, 2, 4, 5, 6}},
        {"after its check of the copy",
         [this](int fetch) {
             if (fetch == 2) Land(4);
         },
         false,
         {0, 1, 2, 3, 4, 5, 6}},
        {"during its copy",
         [this](int fetch) {
             if (fetch == 1) Write(4);
             if (fetch == 2) Finish();
         },
         false,
         {0, 1, 2, 4, 5, 6}},
        {"its count set before its event",
         [this](int fetch) {
             if (fetch == 1) {
                 Write(4);
                 port_.framesTotal = port_.framesBegun.load();
             }
         },
         true,
         {0, 1, 2, 4, 5, 6}},
    };
    struct BlockNumbers final : core::dataready::BlockSink {
        std::function<void(int)> then;
        std::vector<int> numbers;  // touched by one reader at a time
        std::atomic<std::size_t> count{0};
        void TakeBlock(const core::dataready::TakenBlock& block) noexcept override {
            std::uint16_t status = 0;
            std::memcpy(&status, block.bytes + 8, sizeof status);
            numbers.push_back((status & 0x3FF) / kFramesPerInterrupt);
            if (then) then(numbers.back());
            count.store(numbers.size());
        }
    };
    for (const Landing& landing : landings) {
        SCOPED_TRACE(landing.name);
        port_.framesTotal = 0;
        port_.framesBegun = 0;
        platform::ResetEvent(block_.frameEvent);
        auto thread = std::make_unique<dlldrdyclass>(port_, flags_);
        thread->InitStream(0, block_, 0);
        BlockNumbers sink;
        std::atomic<int> fetches{0};
        sink.then = [&](int number) {
            if (number != 2) return;
            thread->RequestStop();
            Land(3);
            port_.afterFetch = [&](std::uint32_t) { landing.atFetch(++fetches); };
        };
        ASSERT_TRUE(thread->AttachSink(&sink));
        thread->Start();
        Deliver(*thread, 0);
        Deliver(*thread, 1);
        Deliver(*thread, 2);
        thread->Join();
        port_.afterFetch = nullptr;
        sink.then = nullptr;
        const core::dataready::LostFrameCounter& counter = thread->Counter();
        std::uint32_t taken = counter.BlocksSeen();
        std::uint32_t missed = counter.FramesMissed();

        // The next reader, as the card client starts it.
        const std::optional<std::uint32_t> from = thread->RunPosition();
        thread->InitStream(0, block_, from);
        thread->Start();
        if (landing.eventAfterTheOldReader) platform::SetEvent(block_.frameEvent);
        // Block 4 is handed on before block 5 lands, where the old reader left it.
        const auto before5 = static_cast<std::size_t>(
            std::find(landing.handedOn.begin(), landing.handedOn.end(), 5) -
            landing.handedOn.begin());
        ASSERT_TRUE(Eventually([&] { return sink.count.load() >= before5; }));
        Deliver(*thread, 5);
        Deliver(*thread, 6);
        thread->Join();
        thread->EndRun();
        thread->DetachSink(&sink);
        taken += counter.BlocksSeen();
        missed += counter.FramesMissed();

        EXPECT_EQ(sink.numbers, landing.handedOn);
        // Every block landed is taken or counted missed, once.
        EXPECT_EQ(taken * kFramesPerInterrupt + missed, port_.framesTotal.load());
    }
}

TEST_F(DataReadyThreadTest, UnderServerTimeoutsPublishIrigTimeAndBlocksSignal) {
    flags_.underServer = true;
    auto started = Started(0);
    dlldrdyclass& thread = *started;
    Deliver(thread, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (port_.irigPublishes.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    thread.Join();
    EXPECT_GE(port_.irigPublishes.load(), 1);
    EXPECT_EQ(port_.dataReadySignals.load(), 1);
}

TEST_F(DataReadyThreadTest, ArchiveOpenAndCloseWhileBlocksFlow) {
    flags_.archivingOn = true;
    auto started = Started(3);
    dlldrdyclass& thread = *started;
    std::atomic<bool> done{false};
    std::thread toggler([&] {
        while (!done) {
            thread.OpenRawArchive(core::dataready::ArchiveOpen::Empty);
            thread.CloseRawArchive();
        }
    });
    for (int n = 0; n < 200; ++n) Deliver(thread, n);
    done = true;
    toggler.join();
    thread.Join();
    // However the opens and closes fell, the file holds whole blocks.
    EXPECT_EQ(ArchiveBytes(3).size() % thread.BlockBytes(), 0u);
}

// A frame dump window as the thread sees it: records what it is handed.
// Its vector is touched on the thread and read by the test only after a
// detach or the thread's end, which order the two.
struct RecordingSink final : core::dataready::BlockSink {
    void TakeBlock(const core::dataready::TakenBlock& block) noexcept override {
        if (holdInside.load()) {
            inside = true;
            while (holdInside.load()) std::this_thread::yield();
        }
        bytes.insert(bytes.end(), block.bytes, block.bytes + block.byteCount);
        last = block;
        ++blocks;
    }
    std::vector<char> bytes;
    core::dataready::TakenBlock last;
    int blocks = 0;
    std::atomic<bool> holdInside{false};
    std::atomic<bool> inside{false};
};

TEST_F(DataReadyThreadTest, DumpSinksReceiveEveryBlockAsTheArchiveDoes) {
    flags_.archivingOn = true;
    RecordingSink serial, fpi, third;
    dlldrdyclass thread(port_, flags_);
    ASSERT_TRUE(thread.AttachSink(&serial));
    ASSERT_TRUE(thread.AttachSink(&fpi));
    EXPECT_TRUE(thread.AttachSink(&serial)) << "attached once";
    EXPECT_FALSE(thread.AttachSink(&third)) << "two slots a stream";
    thread.InitStream(5, block_, 0);
    thread.SetFrameRate(500.0);
    ASSERT_TRUE(thread.OpenRawArchive(core::dataready::ArchiveOpen::Empty));
    thread.Start();
    for (int n = 0; n < 20; ++n) Deliver(thread, n);
    thread.Join();

    const std::vector<char> archive = ArchiveBytes(5);
    ASSERT_EQ(archive.size(), 20u * thread.BlockBytes());
    EXPECT_EQ(serial.bytes, archive);
    EXPECT_EQ(fpi.bytes, archive);
    EXPECT_EQ(third.blocks, 0);
    // What the windows are told of the block besides its bytes.
    EXPECT_EQ(serial.last.frames, kFramesPerInterrupt);
    EXPECT_EQ(serial.last.wordsPerFrame, kWordsPerFrame);
    EXPECT_EQ(serial.last.shape.minorFramesPerMajor, 64u);
    EXPECT_EQ(serial.last.shape.framesPerInterrupt, kFramesPerInterrupt);
    EXPECT_DOUBLE_EQ(serial.last.minorFrameRate, 500.0);
}

// The detach runs while the thread is inside the sink: it returns only once
// the thread has left it, and the sink is never handed another block.
TEST_F(DataReadyThreadTest, DetachWaitsForTheHandOffInProgress) {
    RecordingSink sink;
    auto started = Started(6);
    dlldrdyclass& thread = *started;
    ASSERT_TRUE(thread.AttachSink(&sink));
    Deliver(thread, 0);
    sink.holdInside = true;
    Land(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sink.inside) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::yield();
    }
    std::atomic<bool> detached{false};
    std::thread gui([&] {
        thread.DetachSink(&sink);
        detached = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(detached) << "the detach waits for the block in hand";
    sink.holdInside = false;
    gui.join();
    EXPECT_EQ(sink.blocks, 2);
    for (int n = 2; n < 6; ++n) Deliver(thread, n);
    EXPECT_EQ(sink.blocks, 2) << "nothing after the detach";
}

// Windows shown and hidden over and over while blocks flow (also under
// ThreadSanitizer): each attach sees whole blocks, never one after its detach.
TEST_F(DataReadyThreadTest, AttachAndDetachWhileBlocksFlow) {
    auto started = Started(7);
    dlldrdyclass& thread = *started;
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread gui([&] {
        while (!done) {
            RecordingSink sink;
            thread.AttachSink(&sink);
            std::this_thread::yield();
            thread.DetachSink(&sink);
            EXPECT_EQ(sink.bytes.size() % thread.BlockBytes(), 0u);
            ++rounds;
        }
    });
    // A loaded host may not run the window's thread at all before 300 blocks
    // are through: the blocks flow once it has been round once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rounds.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    for (int n = 0; n < 300; ++n) Deliver(thread, n);
    done = true;
    gui.join();
    EXPECT_GT(rounds.load(), 0);
}

TEST(LostFrameResetTest, ResetWhileCountingNeverUnderflows) {
    core::dataready::LostFrameCounter counter;
    counter.Start(core::dataready::BlockShape{0, 0, 1, 8, 2}, 0);
    counter.SetFrameRate(1000.0);
    // Each block has a frame marked lost and arrives a frame late, so its
    // time gap replaces its per-frame count.
    std::uint16_t words[16] = {};
    words[4] = 0x0000;
    words[12] = 0x4000;
    std::atomic<bool> done{false};
    std::thread resetter([&] {
        while (!done) counter.ResetLostFrames();
    });
    double time = 10.0;
    for (int i = 0; i < 200'000; ++i) {
        counter.CountBlock(words, 2, time, 2u * i);
        time += 0.003;
        ASSERT_LT(counter.LostFrames(), 1'000'000u);
    }
    done = true;
    resetter.join();
}

}  // namespace
