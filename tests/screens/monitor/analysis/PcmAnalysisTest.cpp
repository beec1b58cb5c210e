// The PCM analysis engine on frames as the serial dump window hands them
// over: format changes, lost frames, time, density, the CRC check with its
// log entries, the resets, and the engine's CRC check rebuilt and removed
// by the window while the data-ready thread checks frames (also under
// ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "screens/monitor/analysis/PcmAnalysis.h"
#include "screens/monitor/analysis/PcmCrcProcess.h"
#include "setup/TimeTag.h"

namespace {

using namespace screens::analysis;

constexpr std::int32_t kWords = 8;  // 16-bit words; CRC-16 in the last one

// A record at `time` with counter `sfid`; its CRC word right unless `bad`.
std::vector<std::uint8_t> Record(double time, std::uint16_t sfid, bool bad = false,
                                 std::int32_t words = kWords) {
    std::vector<std::uint16_t> record(5 + words, 0);
    setup::PackTimeTag(record.data(), time);
    record[4] = static_cast<std::uint16_t>(0x4000 | sfid);
    for (int w = 0; w < words; ++w) record[5 + w] = static_cast<std::uint16_t>(0x0F0F + w);
    pcmcrcprocessclass crc(false, 16, words, words - 1, false, 0, false);
    std::uint32_t computed = 0;
    crc.CheckFrame(record.data() + 5, computed);
    record[5 + words - 1] = static_cast<std::uint16_t>(bad ? computed ^ 1 : computed);
    std::vector<std::uint8_t> bytes(record.size() * 2);
    std::memcpy(bytes.data(), record.data(), bytes.size());
    return bytes;
}

// The window opened over the engine and shown, CRC-16 wanted in the
// frame's last word (where Record puts it).
void OpenAndShow(PcmAnalysis& engine, const FrameFormat& format) {
    CrcSettings settings;
    settings.wantCrc = true;
    settings.crcWordStart = kWords - 1;
    engine.Open(format, settings);
    engine.Activate();
}

class PcmAnalysisTest : public ::testing::Test {
  protected:
    void SetUp() override { OpenAndShow(engine_, {16, kWords, 4, 2, 0}); }
    // One record of a 2-record batch of a 4-minor-frame major frame.
    void Feed(const std::vector<std::uint8_t>& record, std::int32_t index, std::uint32_t lost = 0,
              std::int32_t words = kWords) {
        engine_.AnalyzePcmFrame(record.data(), index, 250.0, lost, 2, 0, minorFrames_, words, 16);
    }
    std::vector<std::string> Drain() {
        std::vector<std::string> lines;
        engine_.Log().Drain([&](std::string_view line) { lines.emplace_back(line); });
        return lines;
    }
    PcmAnalysis engine_;
    std::int32_t minorFrames_ = 4;
};

TEST_F(PcmAnalysisTest, FramesAreTimedCountedAndChecked) {
    engine_.SetLogging(true);
    Feed(Record(86'400.0, 0), 0);
    Feed(Record(86'400.5, 1, true), 1);
    AnalysisView view = engine_.View();
    EXPECT_EQ(view.framesProcessed, 2u);
    EXPECT_EQ(view.crcErrors, 1u);
    EXPECT_EQ(view.sfid, 1u);
    EXPECT_DOUBLE_EQ(view.startTime, 86'400.0);
    EXPECT_DOUBLE_EQ(view.frameTime, 86'400.5);
    EXPECT_DOUBLE_EQ(view.minorFrameRate, 250.0);
    EXPECT_EQ(view.recordIndex, 1);
    EXPECT_GT(view.density, 0.0);
    EXPECT_TRUE(view.crcExists);
    EXPECT_EQ(view.crcWordStart, kWords - 1);
    const std::vector<std::string> lines = Drain();
    ASSERT_EQ(lines.size(), 1u);
    // The prefix: time, frames processed, the SFID (4 minor frames), then the entry.
    EXPECT_EQ(lines[0].substr(0, 41), "001:00:00:00.500000 #Frames 1 SFID 1  -  ");
    EXPECT_EQ(lines[0].substr(41, 18), "CRC FAIL, Value = ");
    EXPECT_EQ(lines[0].substr(63), "  # Errors 1");
    // The ratio moves only after a second and a frame: 1 error in 2 s of
    // 128-bit frames.
    Feed(Record(86'402.0, 2), 0);
    EXPECT_DOUBLE_EQ(engine_.View().crcRatio, (1.0 / (128.0 * 2.0)) / 2.0);
}

TEST_F(PcmAnalysisTest, LostFramesAreLoggedAtTheFirstRecordOfABatch) {
    engine_.SetLogging(true);
    Feed(Record(100.0, 0), 0, 5);
    Feed(Record(100.1, 1), 1, 9);  // not the batch's first record
    Feed(Record(100.2, 2), 0, 12);
    const std::vector<std::string> lines = Drain();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Lost PCM Frame(s), Lost = 5"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Lost PCM Frame(s), Lost = 3"), std::string::npos) << lines[1];
    // A count reset elsewhere (the status window) is no loss.
    Feed(Record(100.3, 3), 0, 0);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(engine_.View().currentLost, 0u);
}

TEST_F(PcmAnalysisTest, NothingIsLoggedWhileLoggingIsUp) {
    Feed(Record(100.0, 0, true), 0, 3);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(engine_.View().crcErrors, 1u);
}

TEST_F(PcmAnalysisTest, ANewFrameFormatStopsLoggingAndPullsTheStartBack) {
    engine_.SetLogging(true);
    Feed(Record(100.0, 0), 0);
    // Four words a frame now: the start on word 8 comes back to word 4,
    // and the CRC-16 word lies inside the frame.
    Feed(Record(100.1, 0, false, 4), 0, 0, 4);
    const AnalysisView view = engine_.View();
    EXPECT_FALSE(view.logging);
    EXPECT_EQ(view.format.wordsPerFrame, 4);
    EXPECT_EQ(engine_.Settings().crcWordStart, 3);
    EXPECT_EQ(view.crcWordStart, 3);
    EXPECT_EQ(view.crcErrors, 0u);
    EXPECT_TRUE(view.crcExists);
}

TEST_F(PcmAnalysisTest, ActionsAndResets) {
    Feed(Record(100.0, 0, true), 0, 4);
    engine_.ChooseCrc(CrcChoice::None);
    EXPECT_FALSE(engine_.View().crcExists);
    EXPECT_FALSE(engine_.Settings().wantCrc);
    Feed(Record(100.1, 1, true), 1, 4);
    EXPECT_EQ(engine_.View().crcErrors, 1u) << "no check, no new error";
    engine_.ChooseCrc(CrcChoice::Crc32);
    EXPECT_TRUE(engine_.View().crc32);
    EXPECT_EQ(engine_.View().crcErrors, 0u);
    EXPECT_EQ(engine_.View().crcWordStart, kWords - 2) << "two CRC-32 words fit the frame";
    engine_.SetIncludeCrcWords(true);
    engine_.SetFillValue(0xDEADBEEF);
    EXPECT_EQ(engine_.View().fillValue, 0xDEADBEEFu);
    engine_.SetCrcWordStart(2);
    EXPECT_EQ(engine_.View().crcWordStart, 2);
    engine_.AnalysisReset();
    const AnalysisView view = engine_.View();
    EXPECT_EQ(view.framesProcessed, 0u);
    EXPECT_EQ(view.currentLost, 0u);
    EXPECT_DOUBLE_EQ(view.startTime, -1.0);
    EXPECT_TRUE(view.crcExists);
    engine_.Close();
    Feed(Record(100.2, 2), 0);
    EXPECT_EQ(engine_.View().framesProcessed, 0u) << "a closed window analyses nothing";
}

// Every rebuild of the check starts its error count again at 0, and the
// ratio's count with it: good frames after the rebuild read as no errors,
// and the peak of the errors before stays (until "Analysis Reset").
TEST_F(PcmAnalysisTest, ARebuiltCheckStartsTheRatioWithItsCount) {
    struct Rebuild {
        const char* name;
        void (*run)(PcmAnalysis& engine, std::int32_t& minorFrames);
    };
    const Rebuild rebuilds[] = {
        {"CRC Reset", [](PcmAnalysis& engine, std::int32_t&) { engine.CrcReset(); }},
        {"CRC type", [](PcmAnalysis& engine, std::int32_t&) { engine.ChooseCrc(CrcChoice::Crc16); }},
        {"start word", [](PcmAnalysis& engine, std::int32_t&) { engine.SetCrcWordStart(kWords - 1); }},
        {"fill value", [](PcmAnalysis& engine, std::int32_t&) { engine.SetFillValue(0x1234); }},
        {"text mode", [](PcmAnalysis& engine, std::int32_t&) { engine.SetCharString(false); }},
        {"CRC words included", [](PcmAnalysis& engine, std::int32_t&) { engine.SetIncludeCrcWords(false); }},
        {"frame format", [](PcmAnalysis&, std::int32_t& minorFrames) { minorFrames = 8; }},
    };
    for (const Rebuild& rebuild : rebuilds) {
        SCOPED_TRACE(rebuild.name);
        OpenAndShow(engine_, {16, kWords, 4, 2, 0});
        minorFrames_ = 4;
        Feed(Record(100.0, 0, true), 0);
        Feed(Record(101.5, 1, true), 1);
        const double peak = engine_.View().peakRatio;
        ASSERT_GT(peak, 0.0);
        rebuild.run(engine_, minorFrames_);
        Feed(Record(103.0, 2), 0);
        Feed(Record(104.5, 3), 1);
        const AnalysisView view = engine_.View();
        EXPECT_EQ(view.crcErrors, 0u);
        EXPECT_EQ(view.crcRatio, 0.0);
        EXPECT_EQ(view.peakRatio, peak);
    }
}

// The window rebuilds, removes and resets the CRC check, and closes and
// opens again, while the data-ready thread checks frames: each frame is
// checked whole against one check, never one being replaced.
TEST(PcmAnalysisConcurrency, TheCheckIsReplacedOnlyBetweenFrames) {
    PcmAnalysis engine;
    OpenAndShow(engine, {16, kWords, 1, 1, 0});
    engine.SetLogging(true);
    const std::vector<std::uint8_t> good = Record(100.0, 0);
    std::atomic<bool> done{false};
    std::thread dataReady([&] {
        while (!done) engine.AnalyzePcmFrame(good.data(), 0, 250.0, 0, 1, 0, 1, kWords, 16);
    });
    for (int round = 0; round < 2000; ++round) {
        engine.ChooseCrc(round % 3 == 0 ? CrcChoice::None : CrcChoice::Crc16);
        engine.CrcReset();
        engine.SetCharString(false);
        if (round % 50 == 0) {
            engine.Close();
            OpenAndShow(engine, {16, kWords, 1, 1, 0});
            engine.SetLogging(true);
        }
        // Every frame is good for CRC-16 at the last word: no error, ever.
        EXPECT_EQ(engine.View().crcErrors, 0u);
        engine.Log().Drain([](std::string_view) {});
        std::this_thread::yield();
    }
    // And frames do get through between the window's changes.
    engine.ChooseCrc(CrcChoice::Crc16);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine.View().framesProcessed < 100 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    done = true;
    dataReady.join();
    EXPECT_GE(engine.View().framesProcessed, 100u);
    EXPECT_EQ(engine.View().crcErrors, 0u);
}

// The window reads the CRC settings (to show them, to keep them for the
// next run) while the data-ready thread meets a new frame format and pulls
// the CRC word start back into it: the read never races the pull.
TEST(PcmAnalysisConcurrency, SettingsAreReadWhileTheFormatChanges) {
    PcmAnalysis engine;
    OpenAndShow(engine, {16, kWords, 1, 1, 0});
    const std::vector<std::uint8_t> longFrame = Record(100.0, 0);
    const std::vector<std::uint8_t> shortFrame = Record(100.0, 0, false, 4);
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread dataReady([&] {
        for (int i = 0; !done; ++i) {
            const bool shortOne = i % 2 != 0;
            engine.AnalyzePcmFrame((shortOne ? shortFrame : longFrame).data(), 0, 250.0, 0, 1, 0, 1,
                                   shortOne ? 4 : kWords, 16);
            frames.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // Enough reads to meet the thread's format changes, however the two are scheduled.
    for (int round = 0; round < 20'000 || frames.load(std::memory_order_relaxed) < 1'000; ++round) {
        const CrcSettings read = engine.Settings();
        ASSERT_TRUE(read.crcWordStart == kWords - 1 || read.crcWordStart == 3) << read.crcWordStart;
        ASSERT_TRUE(read.wantCrc);
    }
    done = true;
    dataReady.join();
    EXPECT_EQ(engine.Settings().crcWordStart, 3) << "the start pulled into the short frame stays there";
}

TEST(AnalysisMemo, The32001stLineIsTheLast) {
    AnalysisMemo memo;
    for (std::size_t i = 0; i < kMemoLineLimit; ++i) ASSERT_TRUE(memo.Add("line"));
    EXPECT_TRUE(memo.Add("line 32,001"));
    EXPECT_FALSE(memo.Add("line 32,002"));
    EXPECT_EQ(memo.LineCount(), kMemoLineLimit + 1);
    memo.Clear();
    EXPECT_TRUE(memo.Add("a"));
    memo.Add("b");
    EXPECT_EQ(memo.FileText(), "a\r\nb\r\n");
}

TEST(LogRing, ItsReaderTakesEveryEntryAndAFullRingDrops) {
    LogRing ring;
    for (std::size_t i = 0; i < kLogRingLines; ++i) ASSERT_TRUE(ring.Push(std::to_string(i)));
    EXPECT_FALSE(ring.Push("one too many"));
    std::size_t next = 0;
    EXPECT_EQ(ring.Drain([&](std::string_view line) { EXPECT_EQ(line, std::to_string(next++)); }),
              kLogRingLines);
    EXPECT_EQ(ring.TakeDropped(), 1u);
    // A writer thread and a reader thread (also under ThreadSanitizer).
    constexpr int kEntries = 100'000;
    std::thread writer([&] {
        for (int i = 0; i < kEntries; ++i) {
            while (!ring.Push("entry " + std::to_string(i))) std::this_thread::yield();
        }
    });
    int taken = 0;
    const auto take = [&](std::string_view line) {
        EXPECT_EQ(line, "entry " + std::to_string(taken));
        ++taken;
    };
    while (taken < kEntries) {
        ring.Drain(take);
        std::this_thread::yield();
    }
    writer.join();
}

}  // namespace
