#pragma once

// The block a stream publishes to other processes in shared-memory output
// mode: the named mapping "DATA ORVN SHARED MEMORY" + n holds exactly these
// bytes (little-endian), and "DATA ORVN SHARED EVENT" + n is set after each
// write. Readers outside the system know only this layout, so every offset
// is fixed. Header-only: a reader includes it without linking the library.

#include <cstddef>
#include <cstdint>

#include "setup/DecomSetupRecord.h"

namespace driver {

inline constexpr char kSharedMemMappingName[] = "DATA ORVN SHARED MEMORY";
inline constexpr char kSharedMemEventName[] = "DATA ORVN SHARED EVENT";
inline constexpr int kSharedMemStreams = 8;
inline constexpr std::size_t kSharedMemBlockBytes = 590095;
inline constexpr std::size_t kSharedMemFrameBlockBytes = 327679;

#pragma pack(push, 1)
struct SharedMemOutBlock {
    // +1 per frame block written; 0 after a setup write. Written after the
    // data it announces.
    std::uint32_t BlockCounter;
    // Bytes of FrameBlock that hold the latest block; 0 after a setup write.
    std::uint32_t BlockLength;
    setup::DecomSetupRecord Setup;
    std::uint8_t Reserved262376[8];
    // Status area: refreshed when the controlling program polls the frame
    // lock, never signalled.
    std::uint32_t BitsyncLockStatus;  // 0-4; 0 without a daughter card
    std::int32_t FrameLockMajor;      // 2 = locked
    std::int32_t FrameLockMinor;
    std::int32_t IrigStatus;  // 5 in simulation
    double IrigTime;          // seconds of the year; -1.0 when unread
    std::uint8_t StatusWritten;
    std::uint8_t FrameLockReadOk;
    std::uint8_t Reserved262410[6];
    // Frames of (words per minor frame + 5) 16-bit words, each led by its
    // 5-word header, as the channel delivered them.
    std::uint8_t FrameBlock[kSharedMemFrameBlockBytes];
};
#pragma pack(pop)

static_assert(sizeof(SharedMemOutBlock) == kSharedMemBlockBytes);
static_assert(offsetof(SharedMemOutBlock, BlockCounter) == 0);
static_assert(offsetof(SharedMemOutBlock, BlockLength) == 4);
static_assert(offsetof(SharedMemOutBlock, Setup) == 8);
static_assert(offsetof(SharedMemOutBlock, Reserved262376) == 262376);
static_assert(offsetof(SharedMemOutBlock, BitsyncLockStatus) == 262384);
static_assert(offsetof(SharedMemOutBlock, FrameLockMajor) == 262388);
static_assert(offsetof(SharedMemOutBlock, FrameLockMinor) == 262392);
static_assert(offsetof(SharedMemOutBlock, IrigStatus) == 262396);
static_assert(offsetof(SharedMemOutBlock, IrigTime) == 262400);
static_assert(offsetof(SharedMemOutBlock, StatusWritten) == 262408);
static_assert(offsetof(SharedMemOutBlock, FrameLockReadOk) == 262409);
static_assert(offsetof(SharedMemOutBlock, Reserved262410) == 262410);
static_assert(offsetof(SharedMemOutBlock, FrameBlock) == 262416);
// The fields every write refreshes in the setup copy.
static_assert(offsetof(SharedMemOutBlock, Setup.CommonWordLength) == 10);
static_assert(offsetof(SharedMemOutBlock, Setup.SubFrameIdStartBit) == 18);
static_assert(offsetof(SharedMemOutBlock, Setup.FramesPerInterrupt) == 132);
static_assert(offsetof(SharedMemOutBlock, Setup.NumSubframes) == 262356);
static_assert(offsetof(SharedMemOutBlock, Setup.BitRate) == 262364);
static_assert(offsetof(SharedMemOutBlock, Setup.BlockLength) == 262368);
static_assert(offsetof(SharedMemOutBlock, Setup.FrameLength) == 262372);

}  // namespace driver
