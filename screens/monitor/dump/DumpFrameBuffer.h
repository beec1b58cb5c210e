#pragma once

// A dump window's frame buffer: 0xFFFF8 16-bit words, record slot s at word
// s x L. The data-ready thread's capture writes it while the GUI thread
// reads, zeroes and refreshes from it. The words are held four to a relaxed
// 64-bit atomic, so a refresh may show a frame the next capture is
// overwriting but neither side ever waits or races, and a block is stored
// with one atomic store for every four words (a store a word cost several
// times a plain copy of the block). Every access is bounded by the buffer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace screens::dump {

inline constexpr std::size_t kFrameBufferWords = 0xFFFF8;
inline constexpr std::size_t kFrameBufferBytes = kFrameBufferWords * 2;  // 2,097,136

class DumpFrameBuffer {
  public:
    DumpFrameBuffer();

    // `words` 16-bit little-endian words from `bytes` into word `at`
    // onwards; false, nothing written, when they would not all fit. A word
    // of the run is stored whole, never in halves; the words beside the run
    // that share its first and last units keep what they hold, whatever a
    // Zero at the same moment does to them.
    bool Store(std::size_t at, const std::uint8_t* bytes, std::size_t words);
    // The word at `index`; 0 beyond the buffer.
    std::uint16_t Word(std::size_t index) const;
    // The word at r x L + k, where any of them may come from another frame
    // format than the one captured; 0 beyond the buffer.
    std::uint16_t RecordWord(std::int64_t row, std::int64_t recordWords, std::int64_t word) const;
    void Zero();

  private:
    // Words [first, first + count) of one unit, all inside it, from `bytes`.
    void StorePart(std::size_t first, const std::uint8_t* bytes, std::size_t count);

    std::unique_ptr<std::atomic<std::uint64_t>[]> units_;
};

}  // namespace screens::dump
