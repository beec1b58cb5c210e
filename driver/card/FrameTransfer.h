#pragma once

// Moving a channel's ready block from the card into its frame buffer.

#include <cstdint>

namespace driver {

class decomcardclass;
class decomchannelclass;

// On the card's interrupt thread: moves the channel's block by DMA (by copy
// once DMA failed twice, or with DMA off), then announces it through the
// channel's frame event unless it is the first block since the channel was
// enabled, disabled or flushed. A block that does not fit the buffer, or
// one that comes while a setup load holds the channel, is never moved.
void FrameTransfer(decomcardclass& card, int channel);

// The interrupt path's announce step after a block of `bytes` is in the
// channel's frame buffer: AnnounceBlock, unless the block is the first since
// the channel was enabled, disabled or flushed (that one only primes it).
void AnnounceMovedBlock(decomchannelclass& channel, std::uint32_t bytes);

// Sets the frame event, counts the block and writes it to the channel's
// shared-memory stream. Shared by the interrupt path and the simulator's
// data thread so that a consumer cannot tell the two apart; the thread
// announces every block it builds, since nothing ever enables its channel.
void AnnounceBlock(decomchannelclass& channel, std::uint32_t bytes);

}  // namespace driver
