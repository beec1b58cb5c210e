#pragma once

// Card objects on virtual cards: the cards counted into the library's table,
// the kernel plug-in open, card objects made with their channels and put in
// the card table, all of it undone after the test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DriverFixture.h"
#include "driver/bridge/CardEnumeration.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/kernel/KernelPlugInCalls.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
#include "driver/kernel/PlugInRegistration.h"
#include "platform/Handles.h"
#include "support/PlainFormat.h"

namespace driver::test {

using ::test::BlocksMoved;

class CardTest : public DriverTest {
  protected:
    void TearDown() override {
        DropCards();
        CloseKernelPlugIn(Library().plugInBridge, Library().plugIn);
        Library().cardInfo = {};
        gForceDmaOff = false;
        gSimulateMode = false;
        gDetaching = false;
        gDebugLogging = false;
        DriverTest::TearDown();
    }

    // Loads the cards, counts them into the library's table and opens the plug-in.
    void Install(const std::string& text) {
        Cards(text);
        Library().cardInfo = {};
        P9080_CountCards(0x10B5, 0x9056, 0x0500B00B, kMaxCards, Library().cardInfo.data());
        bool registered = false;
        OpenPlxLayerAndCheckDriver(Library().plugInBridge, "ORVANE", "ORVANU", Library().plugIn,
                                   registered, 9);
        ASSERT_TRUE(registered);
    }

    decomcardclass& MakeCard(int index, bool twoChannels) {
        auto card = std::make_unique<decomcardclass>(index, twoChannels);
        card->CreateDecomChannels();
        Library().cards[static_cast<std::size_t>(index)] = card.get();
        cards_.push_back(std::move(card));
        return *cards_.back();
    }

    void DropCards() {
        for (auto& card : cards_) {
            card->Shutdown();
            Library().cards[static_cast<std::size_t>(card->CardIndex())] = nullptr;
        }
        cards_.clear();
    }

    // Sets the channel's frame format (block: (words + 5) x 2 x frames bytes),
    // loads and starts it, and waits until the card's interrupt thread waits.
    static void Start(decomcardclass& card, int channel, int words, int frames) {
        decomchannelclass& target = *card.Channel(channel);
        target.Setup().WordsPerFrame = static_cast<std::int16_t>(words);
        target.Setup().FramesPerInterrupt = static_cast<std::int16_t>(frames);
        ASSERT_TRUE(card.LoadSetupAndStart(channel));
        ASSERT_EQ(target.TransferSize().bytes,
                  static_cast<std::uint32_t>((words + 5) * 2 * frames));
    }

    void WaitForInterruptThreads(std::uint32_t count) {
        ASSERT_TRUE(
            Eventually([&] { return standIn_->liveCount(kVcardLivePendingWaits) == count; }));
    }

    // A block whose bytes tell the seed and their position.
    static std::vector<std::uint8_t> Block(std::uint32_t bytes, std::uint32_t seed) {
        std::vector<std::uint8_t> block(bytes);
        for (std::uint32_t i = 0; i < bytes; ++i)
            block[i] = static_cast<std::uint8_t>(seed * 131 + i * 7 + (i >> 8));
        return block;
    }

    static bool EventSet(const decomchannelclass& channel, std::uint32_t timeoutMs) {
        return platform::WaitForObject(channel.FrameEvent(), timeoutMs) ==
               platform::WaitResult::Signalled;
    }

    static bool BufferHolds(const decomchannelclass& channel,
                            const std::vector<std::uint8_t>& block) {
        return std::equal(block.begin(), block.end(), channel.FrameBuffer());
    }

    std::vector<std::unique_ptr<decomcardclass>> cards_;
};

}  // namespace driver::test
