#pragma once

// Blocks of frames as the data-ready thread hands them to a dump window.

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/dataready/BlockSink.h"
#include "setup/TimeTag.h"

namespace test {

struct DumpBlock {
    std::vector<std::uint8_t> bytes;
    core::dataready::TakenBlock taken;
};

// `counters` are the records' minor-frame counters; data word w of record i
// holds (i << 8) | w, the time tag a time of its own.
inline DumpBlock MakeDumpBlock(const std::vector<std::uint16_t>& counters, int wordsPerFrame,
                               std::uint32_t minorFramesPerMajor, std::int16_t firstFrame) {
    DumpBlock block;
    const int recordWords = wordsPerFrame + 5;
    block.bytes.assign(counters.size() * recordWords * 2, 0);
    for (std::size_t i = 0; i < counters.size(); ++i) {
        std::vector<std::uint16_t> record(recordWords, 0);
        setup::PackTimeTag(record.data(), 86'400.0 + 0.25 * static_cast<double>(i));
        record[4] = static_cast<std::uint16_t>(0x4000 | counters[i]);
        for (int w = 0; w < wordsPerFrame; ++w) record[5 + w] = static_cast<std::uint16_t>((i << 8) | w);
        std::memcpy(block.bytes.data() + i * recordWords * 2, record.data(), recordWords * 2);
    }
    auto& t = block.taken;
    t.bytes = block.bytes.data();
    t.byteCount = static_cast<std::uint32_t>(block.bytes.size());
    t.frames = static_cast<int>(counters.size());
    t.wordsPerFrame = wordsPerFrame;
    t.commonWordLength = 16;
    t.shape.firstFrame = firstFrame;
    t.shape.minorFramesPerMajor = minorFramesPerMajor;
    t.shape.frameWords = recordWords;
    t.shape.framesPerInterrupt = static_cast<std::int16_t>(counters.size());
    t.minorFrameRate = 100.0;
    return block;
}

}  // namespace test
