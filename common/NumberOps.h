#pragma once

// Bit and range operations on numbers. (The system's SwapUInt32 and
// SwapDouble are std::swap.)

#include <cstdint>

namespace common {

std::int32_t AbsInt(std::int32_t value);  // -2147483648 comes back unchanged

// Bit (number mod 32) of the word.
bool IsBitSet(std::uint32_t word, std::int32_t bit);
std::uint32_t SetBit(std::uint32_t word, std::int32_t bit);

int CountBits(std::uint32_t word);
int BitWidth(std::uint32_t word);  // 0 for 0, else index of the highest 1 bit + 1

// The value clamped into the closed range between the limits, given in either
// order; NaN gives the smaller limit.
double LimitDouble(double limitA, double limitB, double value);

// Whether the value lies in the closed range between the limits, given in
// either order; NaN gives false.
bool InRangeDouble(double value, double limitA, double limitB);

// The C library's rand() ANDed with the mask.
std::int32_t RandomMasked(std::int32_t mask);

}  // namespace common
