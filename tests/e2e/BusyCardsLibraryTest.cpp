// The driver library on two busy virtual cards, as a program runs it: a
// two-channel card at 2,000,000 bit/s and a one-channel card at 1,250,000
// bit/s, a different format in each of the three streams, and every block
// followed for a few seconds through the open record's buffer and event and
// through the shared-memory output. Per stream, the subframe counters of the
// blocks read advance frame by frame; the blocks a reader was too late for
// show in the output's block counter, the blocks the path lost in the lost
// interrupts of the channel's statistics, and no block ever comes twice.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/CardOpenRecord.h"
#include "driver/SharedMemOutBlock.h"
#include "driver/ThreadStatsRecord.h"
#include "platform/Event.h"
#include "platform/Handles.h"
#include "platform/Mapping.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "setup/DecomSetupRecord.h"

namespace {

namespace fs = std::filesystem;

using CountPciCards = std::int32_t (*)(std::int32_t*, std::uint8_t*);
using Open = std::int32_t (*)(driver::CardOpenRecord*);
using DecomLoadSetupAndStart = std::int32_t (*)(std::int32_t, std::uint8_t,
                                                setup::DecomSetupRecord*);
using DecomGetThreadStats = std::int32_t (*)(std::int32_t, std::uint8_t,
                                             driver::ThreadStatsRecord*);

constexpr std::uint32_t kHeaderWords = 5;

// One stream's format: its card and channel, and the frames it makes.
struct Stream {
    int card;
    int channel;
    int wordsPerFrame;
    int wordBits;
    int framesPerBlock;
    int lastFrame;  // the counter runs 0 ... lastFrame

    std::size_t FrameBytes() const { return (wordsPerFrame + kHeaderWords) * 2u; }
    int Range() const { return lastFrame + 1; }
};

// 2.0 ms, 1.4 ms and 3.8 ms a block.
constexpr std::array<Stream, 3> kStreams{{{0, 0, 32, 16, 8, 63},
                                          {0, 1, 48, 12, 5, 119},
                                          {1, 0, 100, 16, 3, 254}}};

struct BlockView {
    int first = 0;          // subframe counter of the first frame
    int last = 0;           // and of the last
    std::uint64_t tag = 0;  // the first frame's time tag, as stored
};

BlockView ViewOf(const Stream& stream, const std::uint8_t* block) {
    BlockView view;
    std::uint16_t status = 0;
    std::memcpy(&view.tag, block, sizeof view.tag);
    std::memcpy(&status, block + 8, sizeof status);
    view.first = status & 0x3FF;
    std::memcpy(&status, block + (stream.framesPerBlock - 1) * stream.FrameBytes() + 8,
                sizeof status);
    view.last = status & 0x3FF;
    return view;
}

// What a reader of one stream's shared-memory output saw.
struct OutputTally {
    int blocks = 0;    // blocks read
    int missed = 0;    // blocks written while the reader was busy (counter steps over them)
    int gaps = 0;      // counters that jumped beyond the blocks missed
    int repeats = 0;   // a block read again under a new block number
    int torn = 0;      // reads that caught a block being rewritten (read again later)
    BlockView previous;
    std::uint32_t previousNumber = 0;

    void Take(const Stream& stream, std::uint32_t number, const BlockView& view) {
        if ((view.first + stream.framesPerBlock - 1) % stream.Range() != view.last) {
            ++torn;
            return;
        }
        if (blocks++ > 0) {
            const std::uint32_t steps = number - previousNumber;
            missed += static_cast<int>(steps - 1);
            const int expected =
                static_cast<int>((previous.last + 1 + (steps - 1) * stream.framesPerBlock) %
                                 static_cast<std::uint32_t>(stream.Range()));
            if (view.tag == previous.tag) {
                ++repeats;
            } else if (view.first != expected) {
                ++gaps;
            }
        }
        previous = view;
        previousNumber = number;
    }
};

// Reads every block the output announces until told to stop.
void FollowOutput(const Stream& stream, const driver::SharedMemOutBlock* output,
                  platform::Handle event, const std::atomic<bool>& stop, OutputTally& tally) {
    std::vector<std::uint8_t> block(sizeof output->FrameBlock);
    auto counter = [output] {
        return std::atomic_ref<const std::uint32_t>(output->BlockCounter)
            .load(std::memory_order_acquire);
    };
    std::uint32_t seen = counter();
    while (!stop.load()) {
        platform::WaitForObject(event, 100);
        std::uint32_t number = 0;
        std::size_t length = 0;
        do {
            number = counter();
            length = std::min<std::size_t>(output->BlockLength, block.size());
            std::memcpy(block.data(), output->FrameBlock, length);
        } while (counter() != number);
        if (number == seen || length < stream.FrameBytes() * stream.framesPerBlock) continue;
        seen = number;
        tally.Take(stream, number, ViewOf(stream, block.data()));
    }
}

// Counts the wake-ups of a channel's frame event and checks that the buffer
// then starts a block.
void FollowFrameEvent(const Stream& stream, const std::uint8_t* buffer, platform::Handle event,
                      const std::atomic<bool>& stop, int& wakes, int& misaligned) {
    while (!stop.load()) {
        if (platform::WaitForObject(event, 100) != platform::WaitResult::Signalled) continue;
        ++wakes;
        std::uint16_t status = 0;
        std::memcpy(&status, buffer + 8, sizeof status);
        misaligned += (status & 0x3FF) % stream.framesPerBlock != 0;
    }
}

class BusyCardsLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedRoot_ = platform::RootFolder();
        char pattern[] = "/tmp/orvane-e2e-busy-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "SYSTEM" / "ERLOGS");
        fs::create_directories(root_ / "SYSTEM" / "HARDWARECONFIGURATION");
        platform::SetRootFolder(root_.string());
    }

    void TearDown() override {
        for (platform::Handle handle : outputEvents_) platform::CloseHandle(handle);
        for (const void* view : outputViews_) platform::UnmapViewOfFile(view);
        for (platform::Handle handle : outputMappings_) platform::CloseHandle(handle);
        if (library_ != platform::kInvalidHandle) platform::FreeModule(library_);
        platform::SetRootFolder(savedRoot_);
        fs::remove_all(root_);
    }

    void Write(const fs::path& relative, const std::string& text) const {
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }

    template <class F>
    F Symbol(const char* name) const {
        const auto function = reinterpret_cast<F>(platform::GetModuleSymbol(library_, name));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }

    fs::path root_;
    std::string savedRoot_;
    platform::Handle library_ = platform::kInvalidHandle;
    std::vector<platform::Handle> outputMappings_;
    std::vector<const void*> outputViews_;
    std::vector<platform::Handle> outputEvents_;
};

void FillSetup(const Stream& stream, setup::DecomSetupRecord& setup) {
    setup::SetDecomSetupDefaults(setup);
    setup.WordsPerFrame = static_cast<std::int16_t>(stream.wordsPerFrame);
    setup.WdArrayLength = setup.WordsPerFrame;
    setup.CommonWordLength = static_cast<std::uint8_t>(stream.wordBits);
    for (auto& word : setup.Words) word.WordLen = static_cast<std::uint32_t>(stream.wordBits);
    setup.FramesPerInterrupt = static_cast<std::int16_t>(stream.framesPerBlock);
    setup.LastFrame = static_cast<std::int16_t>(stream.lastFrame);
    setup.NumSubframes = static_cast<std::uint32_t>(stream.Range());
    setup.SubFrameIdWord = 5;  // past the 32-bit sync pattern of 12-bit words too
    setup.SubFrameIdStartBit = static_cast<std::int16_t>(stream.wordBits - 1);
}

TEST_F(BusyCardsLibraryTest, EveryBlockOfThreeBusyStreamsArrivesOnce) {
    Write("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
          "[card]\nchannels = 2\nbit-rate = 2000000\n\n[card]\nbit-rate = 1250000\n");
    Write("EnableOrvaneSharedMemMode.txt", "");
    library_ = platform::LoadModule("Orvane_V732.dll");
    ASSERT_NE(library_, platform::kInvalidHandle) << platform::ModuleErrorText();
    const auto countPciCards = Symbol<CountPciCards>("OrvaneCountPciCards");
    const auto open = Symbol<Open>("OrvaneOpen");
    const auto loadSetup = Symbol<DecomLoadSetupAndStart>("OrvaneDecomLoadSetupAndStart");
    const auto threadStats = Symbol<DecomGetThreadStats>("OrvaneDecomGetThreadStats");
    ASSERT_TRUE(countPciCards && open && loadSetup && threadStats);

    std::int32_t cards = 0;
    std::uint8_t needsReboot = 1;
    ASSERT_EQ(countPciCards(&cards, &needsReboot), 0);
    ASSERT_EQ(cards, 2);
    auto record = std::make_unique<driver::CardOpenRecord>();
    std::memset(record.get(), 0, sizeof *record);
    ASSERT_EQ(open(record.get()), 0);

    std::array<std::unique_ptr<setup::DecomSetupRecord>, kStreams.size()> setups;
    for (std::size_t s = 0; s < kStreams.size(); ++s) {
        setups[s] = std::make_unique<setup::DecomSetupRecord>();
        FillSetup(kStreams[s], *setups[s]);
        ASSERT_EQ(loadSetup(kStreams[s].card, static_cast<std::uint8_t>(kStreams[s].channel),
                            setups[s].get()),
                  0)
            << "stream " << s;
    }

    std::atomic<bool> stop{false};
    std::array<OutputTally, kStreams.size()> outputs;
    std::array<int, kStreams.size()> wakes{}, misaligned{};
    std::vector<std::thread> readers;
    for (std::size_t s = 0; s < kStreams.size(); ++s) {
        const Stream& stream = kStreams[s];
        const std::string n = std::to_string(s);
        const platform::Handle mapping =
            platform::OpenFileMapping(std::string(driver::kSharedMemMappingName) + n);
        ASSERT_NE(mapping, platform::kInvalidHandle) << "stream " << s;
        outputMappings_.push_back(mapping);
        const auto* output =
            static_cast<const driver::SharedMemOutBlock*>(platform::MapViewOfFile(mapping));
        ASSERT_NE(output, nullptr);
        outputViews_.push_back(output);
        const platform::Handle outputEvent =
            platform::OpenEventHandle(std::string(driver::kSharedMemEventName) + n);
        ASSERT_NE(outputEvent, platform::kInvalidHandle);
        outputEvents_.push_back(outputEvent);
        readers.emplace_back(FollowOutput, std::cref(stream), output, outputEvent, std::cref(stop),
                             std::ref(outputs[s]));

        const driver::CardOpenChannelWords& words =
            record->Channels[stream.card][stream.channel].Words;
        const auto* buffer =
            static_cast<const std::uint8_t*>(platform::ResolveAddress(words.FrameBuffer));
        ASSERT_NE(buffer, nullptr);
        readers.emplace_back(FollowFrameEvent, std::cref(stream), buffer, words.FrameEvent,
                             std::cref(stop), std::ref(wakes[s]), std::ref(misaligned[s]));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    for (std::thread& reader : readers) reader.join();

    for (std::size_t s = 0; s < kStreams.size(); ++s) {
        const Stream& stream = kStreams[s];
        driver::ThreadStatsRecord stats{};
        threadStats(stream.card, static_cast<std::uint8_t>(stream.channel), &stats);
        const OutputTally& out = outputs[s];
        SCOPED_TRACE("stream " + std::to_string(s) + ": " + std::to_string(out.blocks) +
                     " blocks read, " + std::to_string(out.missed) + " missed, " +
                     std::to_string(out.torn) + " torn, " + std::to_string(stats.LostInterrupts) +
                     " lost interrupts");
        EXPECT_GT(out.blocks, 100);
        EXPECT_EQ(out.repeats, 0);
        EXPECT_LE(out.gaps, static_cast<int>(stats.LostInterrupts))
            << "frames missing beyond what the lost interrupts account for";
        EXPECT_GT(wakes[s], 100);
        EXPECT_EQ(misaligned[s], 0);
    }
}

}  // namespace
