/*
 * Bit operations on 32-bit words and range tests on doubles that stay defined at the edges:
 * negation and shifts work on unsigned values, and limits are sorted before use.
 */
#include "common/NumberOps.h"

#include <bit>
#include <cstdlib>
#include <utility>

namespace common {

std::int32_t AbsInt(std::int32_t value) {
    // Negating in unsigned arithmetic avoids signed overflow: 0 - 0x80000000 is 0x80000000 again.
    const auto magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(magnitude);
}

bool IsBitSet(std::uint32_t word, std::int32_t bit) {
    // The mask keeps the shift below 32: 33 reads bit 1, and -1 reads bit 31.
    return (word >> (static_cast<std::uint32_t>(bit) & 31u)) & 1u;
}

std::uint32_t SetBit(std::uint32_t word, std::int32_t bit) {
    return word | (1u << (static_cast<std::uint32_t>(bit) & 31u));
}

int CountBits(std::uint32_t word) { return std::popcount(word); }

int BitWidth(std::uint32_t word) { return static_cast<int>(std::bit_width(word)); }

double LimitDouble(double limitA, double limitB, double value) {
    if (limitB > limitA) std::swap(limitA, limitB);
    if (value > limitA) return limitA;
    if (value >= limitB) return value;
    // NaN fails both comparisons above and lands here.
    return limitB;
}

bool InRangeDouble(double value, double limitA, double limitB) {
    if (limitB > limitA) std::swap(limitA, limitB);
    return limitB <= value && value <= limitA;
}

std::int32_t RandomMasked(std::int32_t mask) { return std::rand() & mask; }

}  // namespace common
