#include "common/TimeText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "common/NumberText.h"

namespace common {

namespace {

struct SplitTime {
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    double seconds = 0.0;
};

// The two printed forms: seconds decimals, the seconds' zero-padded width,
// the threshold from which the seconds print as the next minute, and the
// text shown for an invalid value.
struct TimeForm {
    int decimals;
    int secondsWidth;
    double rollOverFrom;
    const char* invalidText;
};
constexpr TimeForm kMicroForm{6, 9, 59.999999, "XXX:XX:XX:XX.XXXXXX"};
constexpr TimeForm kMilliForm{3, 6, 59.999, "XXX:XX:XX:XX.XXX"};

// Whole units of `unit` in r, leaving the remainder in r (exact: both
// operands are integers or lie within a factor two of each other).
std::int32_t TakeWhole(double& r, double unit) {
    auto whole = static_cast<std::int32_t>(std::floor(r / unit));
    r -= whole * unit;
    if (r < 0) {
        --whole;
        r += unit;
    }
    return whole;
}

char* WriteZeroPadded(char* out, std::int32_t value, int width) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    for (auto length = end - digits; length < width; ++length) *out++ = '0';
    std::memcpy(out, digits, end - digits);
    return out + (end - digits);
}

std::size_t WriteTime(SplitTime time, const TimeForm& form, char* out) {
    if (time.seconds >= form.rollOverFrom) {
        time.seconds = 0.0;
        ++time.minute;
    }
    if (time.minute >= 60) {
        time.minute = 0;
        ++time.hour;
    }
    if (time.hour >= 24) {
        time.hour = 0;
        ++time.day;
    }
    char* p = WriteZeroPadded(out, time.day, 3);
    *p++ = ':';
    p = WriteZeroPadded(p, time.hour, 2);
    *p++ = ':';
    p = WriteZeroPadded(p, time.minute, 2);
    *p++ = ':';
    char seconds[16];
    const auto end = std::to_chars(seconds, seconds + sizeof(seconds), time.seconds,
                                   std::chars_format::fixed, form.decimals)
                         .ptr;
    for (auto length = end - seconds; length < form.secondsWidth; ++length) *p++ = '0';
    std::memcpy(p, seconds, end - seconds);
    p += end - seconds;
    *p = '\0';
    return static_cast<std::size_t>(p - out);
}

std::size_t WriteTimeText(double t, const TimeForm& form, char* out) {
    SplitTime time;
    if (!SplitSecondsOfYear(t, time.day, time.hour, time.minute, time.seconds)) {
        const std::size_t length = std::strlen(form.invalidText);
        std::memcpy(out, form.invalidText, length + 1);
        return length;
    }
    return WriteTime(time, form, out);
}

std::string TimeText(double t, const TimeForm& form) {
    char text[kTimeStampSize + 8];
    return std::string(text, WriteTimeText(t, form, text));
}

// Takes the field before `separator` off the front of `text`; false when the
// separator does not occur.
bool TakeField(std::string& text, char separator, std::string& field) {
    const std::size_t at = text.find(separator);
    if (at == std::string::npos) return false;
    field = text.substr(0, at);
    text.erase(0, at + 1);
    return true;
}

// A field by strtol rules: the value of its leading characters, whatever
// follows; empty, missing or out of range is an error.
bool TakeNumber(std::string& text, char separator, std::int32_t limit, std::int32_t& value) {
    std::string field;
    if (!TakeField(text, separator, field) || field.empty()) return false;
    TextToInt(field, value, 10);
    return value >= 0 && value <= limit;
}

}  // namespace

bool SplitSecondsOfYear(double t, std::int32_t& day, std::int32_t& hour, std::int32_t& minute,
                        double& seconds) {
    day = hour = minute = 0;
    seconds = 0.0;
    if (!std::isfinite(t) || t < 0.0 || t > kMaxSecondsOfYear) return false;
    double r = t;
    day = TakeWhole(r, 86'400.0);
    hour = TakeWhole(r, 3'600.0);
    minute = TakeWhole(r, 60.0);
    seconds = r;
    if (seconds >= 60.0) {
        seconds = 0.0;
        ++minute;
    }
    if (minute >= 60) {
        minute = 0;
        ++hour;
    }
    if (hour >= 24) {
        hour = 0;
        ++day;
    }
    return true;
}

double ComposeSecondsOfYear(std::int32_t day, std::int32_t hour, std::int32_t minute,
                            std::int32_t second, std::int32_t microsecond) {
    const double t = day * 86'400.0 + hour * 3'600.0 + minute * 60.0 + second + microsecond * 1e-06;
    return t < 0.0 || t > kMaxSecondsOfYear ? 0.0 : t;
}

std::string SecondsToTimeTextMicro(double t) { return TimeText(t, kMicroForm); }
std::string SecondsToTimeTextMilli(double t) { return TimeText(t, kMilliForm); }

std::size_t WriteTimeTextMilli(double t, char* out) { return WriteTimeText(t, kMilliForm, out); }

std::size_t WriteTimeStampMicro(double t, char* out) {
    SplitTime time;
    SplitSecondsOfYear(t, time.day, time.hour, time.minute, time.seconds);
    return WriteTime(time, kMicroForm, out);
}

double ParseTimeText(std::string_view input, std::int32_t& error) {
    std::string text;
    for (char c : input)
        if (c != ' ') text += c;
    std::int32_t day = 0, hour = 0, minute = 0, second = 0;
    error = 1;
    if (!TakeNumber(text, ':', 366, day)) return 0.0;
    error = 2;
    if (!TakeNumber(text, ':', 23, hour)) return 0.0;
    error = 3;
    if (!TakeNumber(text, ':', 59, minute)) return 0.0;
    error = 4;
    if (!TakeNumber(text, '.', 59, second)) return 0.0;
    // The fraction: digits only (an exponent or a sign is no fraction); the
    // first six count, later ones are dropped without rounding.
    error = 5;
    if (text.find_first_not_of("0123456789") != std::string::npos) return 0.0;
    text.resize(6, '0');
    const std::int32_t microseconds = std::stoi(text);
    error = 0;
    return ComposeSecondsOfYear(day, hour, minute, second, microseconds);
}

}  // namespace common
