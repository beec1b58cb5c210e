/*
 * Checks the conversions between seconds of the year, separate day and time fields, and text of
 * the form day:hour:minute:second.fraction, and then the calendar functions that number the days.
 * Tables hold ordinary values beside the limits, NaN and infinity, and one table serves both text
 * forms. The same table runs again under a locale with a decimal comma, where the text must not
 * change. Invalid input has a fixed result in each function: zeros, a row of X or an error code.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/Calendar.h"
#include "common/TimeText.h"
#include "support/ScopedLocale.h"

namespace common {
namespace {

// NaN fails every ordered comparison, so it slips past a check that only asks whether a value is
// too low or too high.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct SplitCase {
    double t;
    bool valid;
    std::int32_t day, hour, minute;
    double seconds;
};

TEST(SplitSecondsOfYear, WholeUnitsAndLimits) {
    // The upper limit is 367 * 86,400 = 31,708,800 seconds and is itself valid; half a second more
    // is refused, and then all the outputs are zero.
    const SplitCase cases[] = {
        {0.0, true, 0, 0, 0, 0.0},
        {86'400.0, true, 1, 0, 0, 0.0},
        {86'399.5, true, 0, 23, 59, 59.5},
        {31'708'800.0, true, 367, 0, 0, 0.0},
        {45 * 86'400.0 + 13 * 3'600.0 + 7 * 60.0 + 9.25, true, 45, 13, 7, 9.25},
        {31'708'800.5, false, 0, 0, 0, 0.0},
        {-0.001, false, 0, 0, 0, 0.0},
        {kNaN, false, 0, 0, 0, 0.0},
        {kInf, false, 0, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that the zeros of an invalid time are written by the call.
        std::int32_t day = -1, hour = -1, minute = -1;
        double seconds = -1.0;
        EXPECT_EQ(SplitSecondsOfYear(c.t, day, hour, minute, seconds), c.valid) << c.t;
        EXPECT_EQ(day, c.day) << c.t;
        EXPECT_EQ(hour, c.hour) << c.t;
        EXPECT_EQ(minute, c.minute) << c.t;
        EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.t;
    }
}

TEST(SplitSecondsOfYear, EveryHourBoundaryOfTheYearSplitsExactly) {
    // Whole hours are exact in a double, so the split is compared without tolerance: a minute of
    // 59 or a tiny rest of seconds would be an error.
    for (int hourOfYear = 0; hourOfYear <= 367 * 24; ++hourOfYear) {
        std::int32_t day, hour, minute;
        double seconds;
        ASSERT_TRUE(SplitSecondsOfYear(hourOfYear * 3'600.0, day, hour, minute, seconds));
        ASSERT_EQ(day * 24 + hour, hourOfYear);
        ASSERT_EQ(minute, 0);
        ASSERT_EQ(seconds, 0.0);
    }
}

TEST(ComposeSecondsOfYear, SumOrZeroOutsideTheYear) {
    EXPECT_DOUBLE_EQ(ComposeSecondsOfYear(1, 2, 3, 4, 500'000), 86'400 + 7'200 + 180 + 4.5);
    // One microsecond past the limit already gives 0, the same value as the start of the year, so
    // 0 alone does not show a failure.
    EXPECT_EQ(ComposeSecondsOfYear(367, 0, 0, 0, 1), 0.0);
    EXPECT_EQ(ComposeSecondsOfYear(0, 0, 0, -1, 0), 0.0);
    EXPECT_EQ(ComposeSecondsOfYear(2'000'000'000, 0, 0, 0, 0), 0.0);  // no 32-bit overflow
}

struct TextCase {
    double t;
    const char* micro;
    const char* milli;
};

// In the millisecond form a started millisecond counts as a whole one: 59.9991 becomes 60.000 and
// carries into the minute, while the microsecond form still shows 59.999100. A carry can run
// through all the fields, as 86,399.9999995 gives day 1. Invalid times keep the width of the text.
const TextCase kTextCases[] = {
    {0.0, "000:00:00:00.000000", "000:00:00:00.000"},
    {31'708'800.0, "367:00:00:00.000000", "367:00:00:00.000"},
    {31'708'800.5, "XXX:XX:XX:XX.XXXXXX", "XXX:XX:XX:XX.XXX"},
    {-0.001, "XXX:XX:XX:XX.XXXXXX", "XXX:XX:XX:XX.XXX"},
    {kNaN, "XXX:XX:XX:XX.XXXXXX", "XXX:XX:XX:XX.XXX"},
    {kInf, "XXX:XX:XX:XX.XXXXXX", "XXX:XX:XX:XX.XXX"},
    {59.9995, "000:00:00:59.999500", "000:00:01:00.000"},
    {59.9991, "000:00:00:59.999100", "000:00:01:00.000"},
    {59.9989, "000:00:00:59.998900", "000:00:00:59.999"},
    {86'399.9999995, "001:00:00:00.000000", "001:00:00:00.000"},
    {3'661.25, "000:01:01:01.250000", "000:01:01:01.250"},
};

TEST(SecondsToTimeText, BothForms) {
    for (const auto& c : kTextCases) {
        EXPECT_EQ(SecondsToTimeTextMicro(c.t), c.micro) << c.t;
        EXPECT_EQ(SecondsToTimeTextMilli(c.t), c.milli) << c.t;
    }
}

TEST(SecondsToTimeText, SameUnderADecimalCommaLocale) {
    test::DecimalCommaLocale locale;
    // The C library's number formatting and parsing follow the locale's decimal sign, so they
    // could write a comma or stop at the point. Without such a locale the test would prove
    // nothing, hence the assertion.
    ASSERT_TRUE(locale.Active()) << "no decimal-comma locale (de_DE) could be had";
    for (const auto& c : kTextCases) {
        EXPECT_EQ(SecondsToTimeTextMicro(c.t), c.micro) << c.t;
        EXPECT_EQ(SecondsToTimeTextMilli(c.t), c.milli) << c.t;
    }
    std::int32_t error = -1;
    EXPECT_DOUBLE_EQ(ParseTimeText("000:00:00:01.5", error), 1.5);
}

TEST(WriteTimeStampMicro, InvalidTimePrintsZeros) {
    char text[kTimeStampSize];
    // The length is 19 characters, without the terminating zero. An invalid time gives zeros here,
    // where SecondsToTimeTextMicro gives X.
    EXPECT_EQ(WriteTimeStampMicro(kNaN, text), 19u);
    EXPECT_STREQ(text, "000:00:00:00.000000");
    WriteTimeStampMicro(86'400.5, text);
    EXPECT_STREQ(text, "001:00:00:00.500000");
}

struct ParseCase {
    const char* text;
    std::int32_t error;
    double value;
};

TEST(ParseTimeText, FieldsAndErrorCodes) {
    const double t123 = 123 * 86'400.0 + 4 * 3'600.0 + 5 * 60.0 + 6.0;
    // Codes 1 to 5 stand for day, hour, minute, second and fraction. A missing separator is
    // charged to the field before it: "123:04:05:06" gives 4, yet a point with no digits after it
    // is accepted. Blanks inside a number are skipped. Days end at 366 here, although the limit
    // itself is written as day 367. Digits after the sixth are cut, so .1234567 gives 0.123456.
    const ParseCase cases[] = {
        {"123:04:05:06.5", 0, t123 + 0.5},
        {"123:04:05:06", 4, 0.0},
        {"123:04:05:06.", 0, t123},
        {"1 2 3:0 4:05 :06.5", 0, t123 + 0.5},
        {"367:00:00:00.0", 1, 0.0},
        {"366:24:00:00.0", 2, 0.0},
        {"000:00:60:00.0", 3, 0.0},
        {"000:00:00:60.0", 4, 0.0},
        {"000:00:00:01.5a", 5, 0.0},
        {"000:00:00:01.5e500", 5, 0.0},  // no exponent inside a fraction
        {"000:00:00:01.-5", 5, 0.0},
        {"abc:00:00:01.0", 0, 1.0},  // a day of letters reads as day 0
        {"12abc:00:00:00.0", 0, 12 * 86'400.0},
        {":00:00:01.0", 1, 0.0},
        {"5", 1, 0.0},
        {"1:2", 2, 0.0},
        {"1:2:3", 3, 0.0},
        {"-1:00:00:00.0", 1, 0.0},
        {"000:00:00:00.1234567", 0, 0.123456},
        {"000:00:00:00.5", 0, 0.5},
        {"366:23:59:59.999999", 0, 366 * 86'400.0 + 86'399.999999},
    };
    for (const auto& c : cases) {
        // No valid code is -1, so success must store its 0 as well.
        std::int32_t error = -1;
        const double value = ParseTimeText(c.text, error);
        EXPECT_EQ(error, c.error) << c.text;
        // Tight enough to tell a cut digit from a rounded one. Near the end of the year
        // neighbouring doubles lie about 3.7e-9 apart, so there the values must be identical.
        EXPECT_NEAR(value, c.value, 1e-9) << c.text;
    }
}

TEST(Calendar, LeapYearsAndDaysOfYear) {
    for (int year : {2000, 2012, 2024}) EXPECT_TRUE(IsLeapYear(year)) << year;
    for (int year : {1900, 2013, 2100}) EXPECT_FALSE(IsLeapYear(year)) << year;
    // 31 + 29 + 1 = 61 in a leap year, one less in 2013.
    EXPECT_EQ(DayOfYear(2000, 3, 1), 61);
    EXPECT_EQ(DayOfYear(2013, 3, 1), 60);
    EXPECT_EQ(DayOfYear(2013, 12, 31), 365);
    EXPECT_EQ(DayOfYear(2013, 13, 1), 0);
    EXPECT_EQ(DayOfYear(2013, 0, 1), 0);
    // A day the month does not have counts as its first: 29 February 2013 gives 31 + 1 = 32, and
    // 31 April gives 90 + 1 = 91. Month 13 counts as January, but month 0 still gives 0.
    EXPECT_EQ(DayOfYearChecked(2013, 2, 29), 32);
    EXPECT_EQ(DayOfYearChecked(2012, 2, 29), 60);
    EXPECT_EQ(DayOfYearChecked(2013, 13, 5), 5);
    EXPECT_EQ(DayOfYearChecked(2013, 4, 31), 91);
    EXPECT_EQ(DayOfYearChecked(2013, 1, 1), 1);
    EXPECT_EQ(DayOfYearChecked(2013, 0, 1), 0);
}

}  // namespace
}  // namespace common
