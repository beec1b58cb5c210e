// The program's data-ready threads and their raw archive files across the
// archive menu's opens and closes, stream restarts and failed writes.

#include "core/dataready/DataReadyThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "DataReadyRoot.h"
#include "core/cards/StreamBlock.h"
#include "platform/Event.h"

namespace {

using core::dataready::DataReadyThreads;

constexpr int kWordsPerFrame = 11;  // + 5 header words: 32 bytes a frame
constexpr int kFramesPerInterrupt = 2;
constexpr std::uint32_t kBlockBytes = (kWordsPerFrame + 5) * 2 * kFramesPerInterrupt;

// Two streams on buffers and events of the test's own; no card client, so
// the driver's count reads as none kept and every signal is a new block.
class DataReadyThreadsTest : public test::DataReadyRoot {
  protected:
    void SetUp() override {
        DataReadyRoot::SetUp();
        for (int s = 0; s < 2; ++s) {
            Stream& stream = streams_[s];
            stream.buffer.assign(core::dataready::kDriverBufferBytes, 0);
            stream.copy.assign(kBlockBytes + 1, 0);
            stream.block.frameBuffer = stream.buffer.data();
            stream.block.frameCopy = stream.copy.data() + 1;
            stream.block.frameEvent = platform::CreateEventHandle(false, false);
            stream.block.decom.WordsPerFrame = kWordsPerFrame;
            stream.block.decom.FramesPerInterrupt = kFramesPerInterrupt;
            stream.block.decom.LastFrame = 63;
            stream.block.decom.NumSubframes = 64;
            stream.block.decom.BlockLength = kBlockBytes;
        }
    }

    void TearDown() override {
        threads_.reset();
        for (Stream& stream : streams_) platform::CloseHandle(stream.block.frameEvent);
        DataReadyRoot::TearDown();
    }

    // A (re)start, as a stream load does: the old thread is stopped first.
    void Start(int s) {
        threads_->RequestStop(s);
        threads_->Join(s);
        threads_->Start(s, streams_[s].block, 0);
    }

    // Block `mark` (every byte of it) into the stream's buffer, signalled;
    // returns once the stream's thread has taken it.
    void Deliver(int s, char mark) {
        const core::dataready::dlldrdyclass& thread = *threads_->Thread(s);
        const std::uint32_t seen = thread.Counter().BlocksSeen();
        std::memset(streams_[s].buffer.data(), mark, kBlockBytes);
        platform::SetEvent(streams_[s].block.frameEvent);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (thread.Counter().BlocksSeen() == seen) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "block " << mark;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // The blocks the stream's archive holds, by their mark.
    std::string Archived(int s) const {
        std::ifstream in(core::dataready::RawArchivePath(s), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
        std::string marks;
        for (std::size_t at = 0; at < bytes.size(); at += kBlockBytes) marks += bytes[at];
        EXPECT_EQ(bytes.size() % kBlockBytes, 0u);
        return marks;
    }

    struct Stream {
        std::vector<std::uint8_t> buffer;
        std::vector<std::uint8_t> copy;
        core::cards::StreamBlock block;
    };
    Stream streams_[2];
    std::unique_ptr<DataReadyThreads> threads_ = std::make_unique<DataReadyThreads>();
};

TEST_F(DataReadyThreadsTest, ARestartGoesOnWithTheOpenArchiveAndOnlyTheOpenEmptiesIt) {
    // Stream 1's file holds an earlier run's blocks.
    WriteFile("USER/SERVERFILES/MISCUSER/ORVANE_RAWDATA_STREAM_2.BIN",
              std::string(kBlockBytes, 'z'));
    Start(0);
    threads_->OpenRawArchives();
    threads_->SetArchiving(true);
    Deliver(0, 'a');
    Deliver(0, 'b');
    // Start all, or a controller's start: every stream starts again.
    Start(0);
    Start(1);
    Deliver(0, 'c');
    Deliver(1, 'p');
    Start(0);
    Start(1);
    Deliver(0, 'd');
    Deliver(1, 'q');
    EXPECT_EQ(Archived(0), "abcd");
    EXPECT_EQ(Archived(1), "pq") << "emptied at its first start since the open";

    // "Open Raw Archive" again: the files start afresh.
    threads_->OpenRawArchives();
    threads_->SetArchiving(true);
    Deliver(0, 'e');
    Start(0);
    Deliver(0, 'f');
    threads_->CloseRawArchives();
    EXPECT_EQ(Archived(0), "ef");
    EXPECT_EQ(Archived(1), "");
}

TEST_F(DataReadyThreadsTest, AnArchiveAFailedWriteStoppedStaysStoppedUntilArchivingIsTurnedOn) {
    const std::string path = core::dataready::RawArchivePath(0);
    std::filesystem::create_symlink("/dev/full", path);
    Start(0);
    threads_->OpenRawArchives();
    EXPECT_FALSE(threads_->ArchiveStopped());
    threads_->SetArchiving(true);
    Deliver(0, 'a');
    EXPECT_TRUE(threads_->ArchiveStopped());
    EXPECT_TRUE(threads_->Archiving()) << "the other streams archive on";

    // Room again, but a restart leaves the stopped archive alone.
    std::filesystem::remove(path);
    Start(0);
    Deliver(0, 'b');
    EXPECT_TRUE(threads_->ArchiveStopped());
    EXPECT_FALSE(std::filesystem::exists(path));

    // Turning archiving on again resumes it.
    threads_->SetArchiving(true);
    EXPECT_FALSE(threads_->ArchiveStopped());
    Deliver(0, 'c');
    EXPECT_EQ(Archived(0), "c");

    // Closing the files clears the state shown.
    threads_->CloseRawArchives();
    EXPECT_FALSE(threads_->ArchiveStopped());
}

}  // namespace
