// The driver library as a program uses it: loaded by name over the stand-in
// kernel driver and a virtual card, the cards counted and opened, a setup
// loaded into a channel, and the channel's frames received through the open
// record's buffer and event and, by a second process, through the stream's
// shared-memory output.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CardLibrary.h"
#include "driver/exports/CardOpenRecord.h"
#include "driver/card/SharedMemOutBlock.h"
#include "platform/Handles.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "setup/DecomSetupRecord.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kHeaderWords = 5;

using DriverLibraryTest = test::CardLibraryTest;

// The data words of a frame number themselves (word 1 first), except where
// the sync pattern stands.
std::uint32_t SelfNumberedWords(const std::uint8_t* frame, std::uint32_t dataWords) {
    std::uint32_t count = 0;
    for (std::uint32_t w = 0; w < dataWords; ++w) {
        std::uint16_t value = 0;
        std::memcpy(&value, frame + 2 * (kHeaderWords + w), sizeof value);
        count += value == w + 1;
    }
    return count;
}

TEST_F(DriverLibraryTest, FramesReachTheOpenRecordAndTheSharedMemoryOutput) {
    ASSERT_NO_FATAL_FAILURE(LoadOnCards("[card]\nbit-rate = 2000000\n"));

    std::int32_t cards = -1;
    std::uint8_t needsReboot = 1;
    ASSERT_EQ(countPciCards_(&cards, &needsReboot), 0);
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(needsReboot, 0);

    auto record = std::make_unique<driver::CardOpenRecord>();
    std::memset(record.get(), 0, sizeof *record);
    ASSERT_EQ(open_(record.get()), 0);
    EXPECT_EQ(record->NumCards, 1);
    const driver::CardOpenChannelWords& words = record->Channels[0][0].Words;
    const auto* buffer =
        static_cast<const std::uint8_t*>(platform::ResolveAddress(words.FrameBuffer));
    ASSERT_NE(buffer, nullptr);

    auto setup = std::make_unique<setup::DecomSetupRecord>();
    setup::SetDecomSetupDefaults(*setup);
    setup->FramesPerInterrupt = 4;
    ASSERT_EQ(loadSetup_(0, 0, setup.get()), 0);
    const std::uint32_t dataWords = static_cast<std::uint32_t>(setup->WordsPerFrame);
    const std::uint32_t frameBytes = (dataWords + kHeaderWords) * 2;
    const std::uint32_t blockBytes =
        frameBytes * static_cast<std::uint32_t>(setup->FramesPerInterrupt);
    ASSERT_GT(dataWords, 4u);

    // A second process that knows only the mapping's name and layout.
    const fs::path readerOut = root_ / "reader.bin";
    ::test::ChildProcess reader(
        "sharedmem_reader",
        {std::string(driver::kSharedMemMappingName) + "0",
         std::string(driver::kSharedMemEventName) + "0", "3", readerOut.string()});
    ASSERT_TRUE(reader.Started());

    // Through the record: the event announces a block in the buffer.
    int announced = 0;
    for (int i = 0; i < 3; ++i)
        announced +=
            platform::WaitForObject(words.FrameEvent, 10000) == platform::WaitResult::Signalled;
    EXPECT_EQ(announced, 3);
    EXPECT_GE(SelfNumberedWords(buffer, dataWords), dataWords - 4);

    // Through the shared-memory output.
    ASSERT_EQ(reader.Wait(30000), 0);
    std::ifstream in(readerOut, std::ios::binary);
    const std::vector<std::uint8_t> shot{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    constexpr std::size_t kFramesAt = 8 + sizeof(setup::DecomSetupRecord);
    ASSERT_GE(shot.size(), kFramesAt);
    std::uint32_t counter = 0, length = 0;
    std::memcpy(&counter, shot.data(), 4);
    std::memcpy(&length, shot.data() + 4, 4);
    EXPECT_GE(counter, 3u);
    EXPECT_EQ(length, blockBytes);
    setup::DecomSetupRecord published{};
    std::memcpy(&published, shot.data() + 8, sizeof published);
    EXPECT_EQ(published.WordsPerFrame, setup->WordsPerFrame) << "the loaded setup is published";
    ASSERT_EQ(shot.size(), kFramesAt + length);
    for (std::uint32_t f = 0; f < length / frameBytes; ++f)
        EXPECT_GE(SelfNumberedWords(shot.data() + kFramesAt + f * frameBytes, dataWords),
                  dataWords - 4)
            << "frame " << f;

    ASSERT_TRUE(platform::FreeModule(library_));
    library_ = platform::kInvalidHandle;
    const std::string log = LibraryLog();
    EXPECT_NE(log.find("DllDetatch Success"), std::string::npos);
    EXPECT_NE(log.find("DLL END"), std::string::npos);
}

}  // namespace
