#pragma once

// The card client on the recording fake driver library with a controller's
// command handler over it, and a block of the controller's own to send from.

#include <cstdint>
#include <cstring>
#include <memory>

#include "CardClientFixture.h"
#include "core/extcontrol/ExtControlHandler.h"

namespace test {

class ExtControlTest : public CardClientTest {
  protected:
    void TearDown() override {
        handler_.reset();
        CardClientTest::TearDown();
    }

    // A handler over the started card client, and a zeroed block.
    void MakeHandler(core::extcontrol::ExtControlHandler::StateReader appState,
                     core::extcontrol::ExtControlHandler::PageRefresh refresh = {},
                     core::extcontrol::ExtControlHandler::StreamOwned owned = {}) {
        handler_ = std::make_unique<core::extcontrol::ExtControlHandler>(
            *cards_, std::move(appState), std::move(refresh), std::move(owned));
        block_ = std::make_unique<core::extcontrol::ExtControlBlock>();
        std::memset(block_.get(), 0, sizeof(core::extcontrol::ExtControlBlock));
    }

    // One command through the block; its acknowledgement, also left there.
    std::int32_t Send(int stream, std::int32_t cmd) {
        block_->Stream = stream;
        block_->Cmd = cmd;
        block_->CmdAck = 0;
        const std::int32_t ack = handler_->HandleCommand(*block_);
        EXPECT_EQ(block_->CmdAck, ack);
        return ack;
    }

    core::cards::progcardclass* cards_ = nullptr;
    std::unique_ptr<core::extcontrol::ExtControlHandler> handler_;
    std::unique_ptr<core::extcontrol::ExtControlBlock> block_;
};

}  // namespace test
