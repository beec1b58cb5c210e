#pragma once

// What the data-path tests and benchmark count of a channel's transfer.

#include <cstdint>

#include "driver/card/DecomChannel.h"

namespace test {

// Blocks the transfer moved into the channel's buffer, by DMA or by copy.
inline std::uint32_t BlocksMoved(const driver::decomchannelclass& channel) {
    return channel.Counted(driver::TransferCount::kBlocksByDma) +
           channel.Counted(driver::TransferCount::kBlocksByCopy);
}

}  // namespace test
