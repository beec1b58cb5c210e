#pragma once

// A decommutator channel on the first virtual card, opened as the card
// object opens it, with the card's registers and frame memory at hand.

#include <cstdint>
#include <memory>
#include <string>

#include "DriverFixture.h"
#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryFlags.h"
#include "driver/bridge/P9080Bridge.h"

namespace driver::test {

class DecomChannelTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        Cards("[card]\nchannels = 2\n");
        ASSERT_TRUE(P9080_GetJungoHandle(bridge_, kOpenUseInterrupt, standIn_->Scan().at(0)));
        FillCardInfoRecord(*bridge_, info_);
    }
    void TearDown() override {
        channel_.reset();
        EXPECT_EQ(standIn_->liveCount(kVcardLiveDmaLocks), 0u) << "the channel unlocks its buffer";
        P9080_Close(bridge_);
        gSimulateMode = false;
        gDebugLogging = false;
        DriverTest::TearDown();
    }

    decomchannelclass& Make(int channel, bool withCard = true) {
        channel_ = std::make_unique<decomchannelclass>(0, channel,
                                                       withCard ? bridge_.get() : nullptr, info_);
        channel_->Init();
        return *channel_;
    }

    // Card register n of the channel: what was written last, and what reads answer.
    std::uint32_t Written(int channel, int n) {
        std::uint32_t value = 0;
        EXPECT_TRUE(standIn_->peek(0, kVcardCardRegisters, channel * 64 + n, 1, &value));
        return value;
    }
    void Answer(int channel, int n, std::uint8_t value) {
        EXPECT_TRUE(standIn_->poke(0, kVcardCardRegisters, channel * 64 + n, 1, value));
    }
    std::uint8_t* Window(int channel) {
        return bridge_->spaces[kFrameMemorySpace].user + channel * kFrameBufferBytes;
    }
    // The card register writes the debug log shows, as "Reg=Data" texts.
    std::vector<std::string> RegisterWrites() const {
        std::vector<std::string> writes;
        const std::string head = "      Register Write ---  Reg : ";
        for (const LogEntry& entry : Log()) {
            if (entry.text.rfind(head, 0) != 0 || entry.code != 5) continue;
            const std::string rest = entry.text.substr(head.size());  // "0x0D , Data : 0xB0"
            writes.push_back(rest.substr(2, 2) + "=" + rest.substr(rest.size() - 2));
        }
        return writes;
    }

    std::unique_ptr<P9080Bridge> bridge_;
    CardInfoRecord info_{};
    std::unique_ptr<decomchannelclass> channel_;
};

}  // namespace driver::test
