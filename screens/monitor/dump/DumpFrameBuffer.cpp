/*
 * Stores a frame of 16-bit words in 64-bit atomic units of four words, so writing and reading need
 * no lock. Store writes whole units directly and sends partial ones at either end through
 * StorePart, which keeps the unit's other words. Word and RecordWord read one unit at a time. A
 * unit is never seen half written, but a run over several units may be seen partly stored, since
 * relaxed order promises nothing between units.
 */
#include "screens/monitor/dump/DumpFrameBuffer.h"

#include <algorithm>
#include <cstring>

namespace screens::dump {
namespace {

constexpr std::size_t kUnitWords = 4;
constexpr std::size_t kUnits = kFrameBufferWords / kUnitWords;
static_assert(kFrameBufferWords % kUnitWords == 0);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// A unit's value holds its words in memory order, whatever the host's byte
// order: word k of the unit is the k-th 16-bit word of its bytes.
std::uint16_t WordOfUnit(std::uint64_t unit, std::size_t k) {
    std::uint16_t words[kUnitWords];
    std::memcpy(words, &unit, sizeof unit);
    return words[k];
}

}  // namespace

DumpFrameBuffer::DumpFrameBuffer() : units_(new std::atomic<std::uint64_t>[kUnits]) { Zero(); }

// The run must fit in one unit. If another thread changes the unit meanwhile, the exchange fails
// and reloads `old`, and the merge is repeated, so that thread's words are not lost.
void DumpFrameBuffer::StorePart(std::size_t first, const std::uint8_t* bytes, std::size_t count) {
    std::atomic<std::uint64_t>& unit = units_[first / kUnitWords];
    const std::size_t offset = first % kUnitWords;
    std::uint64_t old = unit.load(std::memory_order_relaxed);
    std::uint64_t merged;
    do {
        std::uint16_t words[kUnitWords];
        std::memcpy(words, &old, sizeof old);
        std::memcpy(words + offset, bytes, count * 2);
        std::memcpy(&merged, words, sizeof merged);
    } while (!unit.compare_exchange_weak(old, merged, std::memory_order_relaxed));
}

bool DumpFrameBuffer::Store(std::size_t at, const std::uint8_t* bytes, std::size_t words) {
    // Subtracting after the first test avoids the overflow that `at + words` could have.
    if (at > kFrameBufferWords || words > kFrameBufferWords - at) return false;
    std::size_t word = at;
    const std::size_t end = at + words;
    // The first unit's words, when the run starts inside it.
    if (word % kUnitWords != 0 && word < end) {
        // For at = 6 and words = 7, this stores words 6 and 7, the loop stores unit 8 to 11, and
        // the tail stores word 12.
        const std::size_t count = std::min(kUnitWords - word % kUnitWords, end - word);
        StorePart(word, bytes, count);
        word += count;
    }
    for (; word + kUnitWords <= end; word += kUnitWords) {
        std::uint64_t unit;
        std::memcpy(&unit, bytes + 2 * (word - at), sizeof unit);
        units_[word / kUnitWords].store(unit, std::memory_order_relaxed);
    }
    if (word < end) StorePart(word, bytes + 2 * (word - at), end - word);
    return true;
}

std::uint16_t DumpFrameBuffer::Word(std::size_t index) const {
    if (index >= kFrameBufferWords) return 0;
    return WordOfUnit(units_[index / kUnitWords].load(std::memory_order_relaxed), index % kUnitWords);
}

std::uint16_t DumpFrameBuffer::RecordWord(std::int64_t row, std::int64_t recordWords,
                                          std::int64_t word) const {
    if (row < 0 || recordWords < 0 || word < 0) return 0;
    constexpr auto kWords = static_cast<std::int64_t>(kFrameBufferWords);
    // Bounding the row by division first keeps the product below from overflowing.
    if (word >= kWords || (recordWords > 0 && row > kWords / recordWords)) return 0;
    const std::int64_t index = row * recordWords + word;
    return index < static_cast<std::int64_t>(kFrameBufferWords) ? Word(static_cast<std::size_t>(index)) : 0;
}

void DumpFrameBuffer::Zero() {
    // Clears unit by unit, so a reader meanwhile may find old and zeroed units mixed.
    for (std::size_t i = 0; i < kUnits; ++i) units_[i].store(0, std::memory_order_relaxed);
}

}  // namespace screens::dump
