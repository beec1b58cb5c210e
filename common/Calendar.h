#pragma once

// Calendar dates to days of the year (Gregorian).

#include <cstdint>

namespace common {

bool IsLeapYear(std::int32_t year);

// 1-based day of the year of a date whose month is 1..12 (the fields the
// system reads from its date record); 0 for any other month.
std::int32_t DayOfYear(std::int32_t year, std::int32_t month, std::int32_t day);

// The same after corrections: a month above 12 is January; a day beyond its
// month's length becomes 1. 0 for a month below 1.
std::int32_t DayOfYearChecked(std::int32_t year, std::int32_t month, std::int32_t day);

}  // namespace common
