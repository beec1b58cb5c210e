#pragma once

// Seconds of year: a double counting seconds from the start of day 0 of the
// year, so day n begins at n x 86,400 s. Valid values are 0 .. 31,708,800
// (367 days); negative, larger and non-finite values are invalid everywhere.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

inline constexpr double kMaxSecondsOfYear = 31'708'800.0;

// True when t is valid; otherwise every output is 0.
bool SplitSecondsOfYear(double t, std::int32_t& day, std::int32_t& hour, std::int32_t& minute,
                        double& seconds);

// day x 86,400 + hour x 3,600 + minute x 60 + second + microsecond x 1e-6, or
// 0 when that lies outside 0 .. 31,708,800.
double ComposeSecondsOfYear(std::int32_t day, std::int32_t hour, std::int32_t minute,
                            std::int32_t second, std::int32_t microsecond);

// "DDD:HH:MM:SS.ffffff" (19 characters) and "DDD:HH:MM:SS.fff" (16); seconds
// that would print as 60 roll into the next minute. Invalid values give
// "XXX:XX:XX:XX.XXXXXX" and "XXX:XX:XX:XX.XXX". One function serves the
// program-string and the Std forms; no shared buffers.
std::string SecondsToTimeTextMicro(double t);
std::string SecondsToTimeTextMilli(double t);

// The microsecond form written into `out` (at least kTimeStampSize bytes,
// terminated), for writers that must not allocate (the error log); an invalid
// t prints as 000:00:00:00.000000. Returns the length.
inline constexpr std::size_t kTimeStampSize = 20;
std::size_t WriteTimeStampMicro(double t, char* out);

// SecondsToTimeTextMilli written into `out` (at least kTimeStampSize bytes,
// terminated), for refreshes that must not allocate. Returns the length.
std::size_t WriteTimeTextMilli(double t, char* out);

// Reads "day:hour:minute:second[.fraction]" (blanks anywhere ignored).
// error: 0 success, 1 day (0..366), 2 hour (0..23), 3 minute (0..59),
// 4 second (0..59, or no '.'), 5 fraction (digits only; at most 6 count).
// Returns 0.0 on error. Serves ParseTimeTextStd.
double ParseTimeText(std::string_view text, std::int32_t& error);

}  // namespace common
