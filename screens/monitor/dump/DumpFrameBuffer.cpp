#include "screens/monitor/dump/DumpFrameBuffer.h"

#include <cstring>

namespace screens::dump {

DumpFrameBuffer::DumpFrameBuffer() : words_(new std::atomic<std::uint16_t>[kFrameBufferWords]) {
    Zero();
}

bool DumpFrameBuffer::Store(std::size_t at, const std::uint8_t* bytes, std::size_t words) {
    if (at > kFrameBufferWords || words > kFrameBufferWords - at) return false;
    for (std::size_t i = 0; i < words; ++i) {
        std::uint16_t word;
        std::memcpy(&word, bytes + 2 * i, sizeof word);
        words_[at + i].store(word, std::memory_order_relaxed);
    }
    return true;
}

std::uint16_t DumpFrameBuffer::Word(std::size_t index) const {
    return index < kFrameBufferWords ? words_[index].load(std::memory_order_relaxed) : 0;
}

std::uint16_t DumpFrameBuffer::RecordWord(std::int64_t row, std::int64_t recordWords,
                                          std::int64_t word) const {
    if (row < 0 || recordWords < 0 || word < 0) return 0;
    constexpr auto kWords = static_cast<std::int64_t>(kFrameBufferWords);
    if (word >= kWords || (recordWords > 0 && row > kWords / recordWords)) return 0;
    const std::int64_t index = row * recordWords + word;
    return index < static_cast<std::int64_t>(kFrameBufferWords) ? Word(static_cast<std::size_t>(index)) : 0;
}

void DumpFrameBuffer::Zero() {
    for (std::size_t i = 0; i < kFrameBufferWords; ++i) words_[i].store(0, std::memory_order_relaxed);
}

}  // namespace screens::dump
