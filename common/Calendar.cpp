/*
 * Turns a date into its day of the year by adding the lengths of the earlier months to the day.
 */
#include "common/Calendar.h"

namespace common {

namespace {

constexpr std::int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The month must be 1..12, as it indexes the table; both public callers ensure that first.
std::int32_t MonthLength(std::int32_t year, std::int32_t month) {
    return month == 2 && IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

std::int32_t DaysBefore(std::int32_t year, std::int32_t month) {
    std::int32_t days = 0;
    for (std::int32_t m = 1; m < month; ++m) days += MonthLength(year, m);
    return days;
}

}  // namespace

bool IsLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int32_t DayOfYear(std::int32_t year, std::int32_t month, std::int32_t day) {
    if (month < 1 || month > 12) return 0;
    return DaysBefore(year, month) + day;
}

std::int32_t DayOfYearChecked(std::int32_t year, std::int32_t month, std::int32_t day) {
    if (month < 1) return 0;
    // Corrected before the day, whose limit depends on the month: month 13, day 31 becomes 31
    // January.
    if (month > 12) month = 1;
    if (day > MonthLength(year, month)) day = 1;
    return DaysBefore(year, month) + day;
}

}  // namespace common
