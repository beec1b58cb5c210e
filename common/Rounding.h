#pragma once

// Floor, ceiling and rounding of doubles to 32-bit integers with the
// system's fixed limits and wrap rule. (The system's RaiseToPower and
// IsFiniteDouble are std::pow and std::isfinite.)

#include <cstdint>

namespace common {

// x below -2,147,483,647 gives -2,147,483,647; above 4,294,967,295 gives
// 4,294,967,295; the result is the low 32 bits of that whole number, so
// values above 2,147,483,647 wrap (5e9 gives -1). NaN gives 0.
std::int32_t FloorToInt(double x);
std::int32_t CeilToInt(double x);

// The nearer of floor and ceiling (compared before the wrap); halves go down:
// 2.5 gives 2, -2.5 gives -3. NaN gives 0.
std::int32_t RoundToInt(double x);

// The base-10 logarithm; 0 for 0, negative numbers and NaN.
double SafeLog10(double x);

}  // namespace common
