#pragma once

// The channel exports against virtual cards (opened, counted into the
// library) or simulated cards with their simulator data threads, as the
// attach leaves them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CardFixture.h"
#include "driver/card/SharedMemOutput.h"
#include "driver/sim/SimDataThread.h"

namespace driver::test {

class ExportTest : public CardTest {
  public:
    static constexpr int kWords = 11;  // 128-byte blocks of 4 frames
    static constexpr int kFrames = 4;
    static constexpr std::uint32_t kBlockBytes = (kWords + 5) * 2 * kFrames;
    static constexpr std::uint32_t kWait = 10000;

  protected:
    void TearDown() override {
        StopSimDataThreads();
        FreeSharedMemOutputs();
        gApiOpened = false;
        gNeedsReboot = false;
        gSharedMemOutput = false;
        gNumCards = 0;
        CardTest::TearDown();
    }

    void Serve(const std::string& text, const std::vector<bool>& twoChannels) {
        Install(text);
        for (std::size_t i = 0; i < twoChannels.size(); ++i)
            MakeCard(static_cast<int>(i), twoChannels[i]);
        gNumCards = static_cast<std::int32_t>(twoChannels.size());
        gApiOpened = true;
    }

    void Simulate(int count) {
        gSimulateMode = true;
        for (int i = 0; i < count; ++i) MakeCard(i, false);
        gNumCards = count;
        StartSimDataThreads();
        gApiOpened = true;
    }

    bool InterruptsEnabled(int card, int channel) {
        std::uint32_t control = 0;
        EXPECT_EQ(standIn_->peek(card, kVcardCardRegisters,
                                 static_cast<std::uint32_t>(channel * 64 + kRegBufferControl), 1,
                                 &control),
                  1);
        return (control & kBufferInterruptEnable) != 0;
    }
    // Card 0's register n of the channel: the last write, or what a test set.
    std::uint32_t Written(int channel, int n) {
        std::uint32_t value = 0;
        EXPECT_EQ(standIn_->peek(0, kVcardCardRegisters, channel * 64 + n, 1, &value), 1);
        return value;
    }
    void Answer(int channel, int n, std::uint8_t value) {
        EXPECT_EQ(standIn_->poke(0, kVcardCardRegisters, channel * 64 + n, 1, value), 1);
    }
    std::uint32_t Transfers() { return standIn_->requestCount(kIoctlTransfer); }
};

}  // namespace driver::test
