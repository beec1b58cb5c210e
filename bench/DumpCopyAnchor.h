#pragma once

// The anchor of the dump windows' cost on the data-ready thread: the bytes a
// stream's serial and FPI windows keep of a block, copied with memcpy into
// the same positions of two plain buffers of the windows' size. The FPI
// window keeps the block's records as delivered; the serial one each record
// of the block's first major frame in the slot of its minor-frame counter
// (docs/screens/frame-dump.md). What the windows cost beyond this is their
// own work: the atomic words the GUI thread may read, and the analysis.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/dataready/BlockSink.h"
#include "screens/monitor/dump/DumpFrameBuffer.h"
#include "setup/FrameHeader.h"

namespace bench {

class DumpCopyAnchor {
  public:
    // Out of line, so that an instruction count (callgrind) names it.
    __attribute__((noinline)) void Take(const core::dataready::TakenBlock& block) {
        const std::size_t recordBytes = (std::size_t(block.wordsPerFrame) + 5) * 2;
        if (block.bytes == nullptr || block.wordsPerFrame <= 0) return;
        const std::size_t frames = std::min<std::size_t>(std::size_t(block.frames), kBytes / recordBytes);
        std::memcpy(fpi_.data(), block.bytes, frames * recordBytes);
        const std::int64_t n = block.shape.minorFramesPerMajor;
        for (std::int64_t i = 0; i < block.frames; ++i) {
            const std::uint8_t* record = block.bytes + i * recordBytes;
            std::uint16_t status;
            std::memcpy(&status, record + 8, sizeof status);
            const std::int64_t slot = n > 1 ? (status & setup::kFrameCounterMask) - block.shape.firstFrame : i;
            if (slot < 0 || (n > 1 && slot >= n) || (std::size_t(slot) + 1) * recordBytes > kBytes) continue;
            std::memcpy(serial_.data() + std::size_t(slot) * recordBytes, record, recordBytes);
            if (i >= n) break;  // one major frame
        }
    }

  private:
    static constexpr std::size_t kBytes = screens::dump::kFrameBufferBytes;
    std::vector<std::uint8_t> serial_ = std::vector<std::uint8_t>(kBytes);
    std::vector<std::uint8_t> fpi_ = std::vector<std::uint8_t>(kBytes);
};

}  // namespace bench
