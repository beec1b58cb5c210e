#pragma once

// The Tarn's frames mix byte orders: identity words are little-endian,
// rates, counters and patterns big-endian.

#include <cstdint>

namespace bitsync {

inline std::uint64_t BigEndian(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

inline void PutBigEndian(std::uint8_t* bytes, int count, std::uint64_t value) {
    for (int i = count - 1; i >= 0; --i) {
        bytes[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

inline std::uint16_t LittleEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

}  // namespace bitsync
