#pragma once

// A channel made ready to run on a virtual card without a complete setup,
// shared by the data-path tests and benchmark.

#include <cstdint>

#include "driver/DecomChannel.h"

namespace test {

// The channel's format memory as the card takes it before it runs:
// `words` 16-bit words, the last one marked, `frames` frames to a block.
inline void LoadPlainFormat(driver::decomchannelclass& channel, int words, int frames) {
    auto write = [&](int n, int value) {
        channel.WriteRegister(channel.RegisterOffset(n), static_cast<std::uint8_t>(value));
    };
    for (int word = 0; word < words; ++word) {
        write(driver::kRegPageSelect, word & 0xFF);
        write(7, (word >> 8) & 0x3F);
        write(driver::kRegClockStatus, 0x0F | (word == words - 1 ? 0x10 : 0));
        write(driver::kRegClockLow, 0);
    }
    write(11, frames - 1);
}

// Blocks the transfer moved into the channel's buffer, by DMA or by copy.
inline std::uint32_t BlocksMoved(const driver::decomchannelclass& channel) {
    return channel.Counted(driver::TransferCount::kBlocksByDma) +
           channel.Counted(driver::TransferCount::kBlocksByCopy);
}

}  // namespace test
