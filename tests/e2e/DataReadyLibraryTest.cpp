// The data-ready threads behind the card client over the real driver library
// in simulation: every stream's blocks copied, counted and archived while
// the simulated cards run.

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "SimulatedLibrary.h"
#include "common/ProgramLog.h"
#include "core/cards/CardClient.h"
#include "core/dataready/DataReadyThreads.h"
#include "setup/TimeTag.h"

namespace {

using core::cards::progcardclass;
using core::dataready::DataReadyThreads;

class DataReadyLibraryTest : public test::SimulatedLibraryTest {
  protected:
    std::vector<char> Archive(int stream) const {
        std::ifstream in(core::dataready::RawArchivePath(stream), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(DataReadyLibraryTest, EveryStreamArchivesWholeContiguousBlocks) {
    std::filesystem::create_directories(root_ / "USER" / "SERVERFILES" / "MISCUSER");
    std::ofstream(root_ / "SYSTEM" / "HARDWARECONFIGURATION" / "Orvane_Dll.SIM")
        << "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=2\r\n";
    common::OpenProgramLog(false, "2.48", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    DataReadyThreads threads;
    {
        core::cards::CardClientOptions options;
        options.simStart = true;
        progcardclass cards(options, &threads);
        threads.Bind(&cards);
        ASSERT_TRUE(cards.SimulateMode());
        ASSERT_GE(cards.StreamCount(), 2);
        for (int s = 0; s < cards.StreamCount(); ++s) {
            // 16 frames a block: a block every 64 ms, so a thread starved by
            // a loaded test machine still reads each block before the card
            // writes the next over it.
            cards.Stream(s)->decom.FramesPerInterrupt = 16;
            cards.LoadDecomSetupAndStart(s);
            ASSERT_TRUE(cards.Stream(s)->threadRunning) << "stream " << s;
        }
        threads.OpenRawArchives();
        threads.SetArchiving(true);
        // Polls as the update thread does, while blocks flow.
        for (int i = 0; i < 8; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            cards.PollCardStatus();
        }
        threads.CloseRawArchives();
        for (int s = 0; s < cards.StreamCount(); ++s) cards.DisableStreamInterrupts(s);

        for (int s = 0; s < cards.StreamCount(); ++s) {
            SCOPED_TRACE("stream " + std::to_string(s));
            const core::dataready::dlldrdyclass* thread = threads.Thread(s);
            ASSERT_NE(thread, nullptr);
            EXPECT_FALSE(thread->Running());
            const std::uint32_t blockBytes = thread->BlockBytes();
            ASSERT_GT(blockBytes, 0u);
            const std::vector<char> archive = Archive(s);
            ASSERT_GT(archive.size(), 0u);
            ASSERT_EQ(archive.size() % blockBytes, 0u);
            EXPECT_LE(archive.size() / blockBytes, thread->Counter().BlocksSeen());

            // The counters run on frame by frame inside every block (none
            // was taken while the driver wrote the next over it), and from
            // block to block except after a counted missed block. The time
            // tags move on by one frame's time for each frame the stream
            // moved on, missed blocks included: the simulated card stamps
            // each frame with its place in the stream.
            const auto& decom = cards.Stream(s)->decom;
            const std::size_t frameBytes = (decom.WordsPerFrame + 5) * 2u;
            const int cycle = decom.LastFrame - decom.FirstFrame + 1;
            ASSERT_GT(decom.NumSubframes, 1u);
            ASSERT_GE(blockBytes, 2 * frameBytes);
            double period = 0.0;
            {
                double first = 0.0, second = 0.0;
                std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
                setup::DecodeTimeTag(archive.data(), first, flag13, counter, flag14);
                setup::DecodeTimeTag(archive.data() + frameBytes, second, flag13, counter, flag14);
                period = second - first;
            }
            ASSERT_GT(period, 0.0);
            int lastCounter = -1;
            double lastTime = 0.0;
            std::uint32_t betweenBlocks = 0;
            for (std::size_t at = 0; at + frameBytes <= archive.size(); at += frameBytes) {
                double time = 0.0;
                std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
                setup::DecodeTimeTag(archive.data() + at, time, flag13, counter, flag14);
                ASSERT_EQ(flag14, 2u) << "frame at " << at;
                if (lastCounter >= 0) {
                    const bool blockStart = at % blockBytes == 0;
                    const double frames = std::round((time - lastTime) / period);
                    EXPECT_NEAR(time - lastTime, frames * period, 2e-6) << "frame at " << at;
                    EXPECT_EQ(decom.FirstFrame +
                                  (lastCounter - decom.FirstFrame + static_cast<long>(frames)) % cycle,
                              long{counter})
                        << "frame at " << at;
                    if (!blockStart) {
                        EXPECT_EQ(frames, 1.0) << "frame at " << at;
                    }
                    betweenBlocks += blockStart && frames != 1.0;
                }
                lastCounter = int(counter);
                lastTime = time;
            }
            EXPECT_LE(betweenBlocks, thread->Counter().MissedBlocks());
            EXPECT_EQ(thread->Counter().LostFrames(), thread->Counter().FramesMissed());
        }
    }
    common::CloseProgramLog(false);
}

}  // namespace
