/*
 * Turns doubles into 32-bit integers by rounding, clamping and then keeping the low 32 bits, with
 * NaN caught first because it has no integer value.
 */
#include "common/Rounding.h"

#include <cmath>

namespace common {

namespace {

constexpr double kLowest = -2'147'483'647.0;
constexpr double kHighest = 4'294'967'295.0;

// The whole number clamped to the limits, before the wrap.
double Saturate(double whole) {
    return whole < kLowest ? kLowest : (whole > kHighest ? kHighest : whole);
}

// Goes through 64 bits because converting a negative double straight to unsigned is undefined;
// 4,294,967,295 comes out as -1.
std::int32_t LowThirtyTwoBits(double whole) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(whole)));
}

}  // namespace

std::int32_t FloorToInt(double x) {
    return std::isnan(x) ? 0 : LowThirtyTwoBits(Saturate(std::floor(x)));
}

std::int32_t CeilToInt(double x) {
    return std::isnan(x) ? 0 : LowThirtyTwoBits(Saturate(std::ceil(x)));
}

std::int32_t RoundToInt(double x) {
    if (std::isnan(x)) return 0;
    const double floor = Saturate(std::floor(x));
    const double ceil = Saturate(std::ceil(x));
    return LowThirtyTwoBits(x - floor <= ceil - x ? floor : ceil);
}

double SafeLog10(double x) { return std::isnan(x) || x <= 0.0 ? 0.0 : std::log10(x); }

}  // namespace common
