/*
 * Converts between a frame's eight-byte BCD time tag and seconds counted from day 0. Decoding
 * copies the header out of the frame, reads the digits and also extracts the frame counter and two
 * status flags; the two public decoders differ only in how they report those flags. Packing goes
 * through a whole number of microseconds, so that rounding carries into seconds, minutes and days
 * before the digits are split.
 */
#include "setup/TimeTag.h"

#include <cmath>
#include <cstring>

#include "setup/FrameHeader.h"

namespace setup {

namespace {

struct DecodedHeader {
    double seconds;
    std::uint32_t counter;
    bool flag13;
    bool flag14;
};

int HighDigit(std::uint8_t byte) { return byte >> 4; }
int LowDigit(std::uint8_t byte) { return byte & 0x0F; }
// 0x59 gives 5 * 10 + 9 = 59. The digits are not range-checked.
int TwoDigits(std::uint8_t byte) { return HighDigit(byte) * 10 + LowDigit(byte); }

DecodedHeader DecodeHeader(const void* frame) {
    FrameHeader header;
    // Copying avoids any alignment demand on the frame pointer; the frame must hold at least a
    // full FrameHeader.
    std::memcpy(&header, frame, sizeof header);
    const std::uint8_t* tag = header.TimeTag;

    // Only the low digit of the first byte counts: bytes 0x01 0x23 give day 123.
    const int day = LowDigit(tag[0]) * 100 + TwoDigits(tag[1]);
    const int hours = TwoDigits(tag[2]);
    const int minutes = TwoDigits(tag[3]);
    const int wholeSeconds = TwoDigits(tag[4]);
    const int microseconds =
        TwoDigits(tag[5]) * 10000 + TwoDigits(tag[6]) * 100 + TwoDigits(tag[7]);

    const long long secondsOfYear = day * 86400LL + hours * 3600 + minutes * 60 + wholeSeconds;
    return DecodedHeader{
        static_cast<double>(secondsOfYear) + microseconds * 1.0e-6,
        static_cast<std::uint32_t>(header.Status & kFrameCounterMask),
        (header.Status >> kFrameStatusFlagBitA & 1) != 0,
        (header.Status >> kFrameStatusFlagBitB & 1) != 0,
    };
}

}  // namespace

// Flags are reported as 2 for set and 1 for clear. A null frame leaves all four outputs as they
// were.
void DecodeTimeTag(const void* frame, double& seconds, std::uint32_t& flag13,
                   std::uint32_t& counter, std::uint32_t& flag14) {
    if (frame == nullptr) {
        return;
    }
    const DecodedHeader decoded = DecodeHeader(frame);
    seconds = decoded.seconds;
    counter = decoded.counter;
    flag13 = decoded.flag13 ? 2 : 1;
    flag14 = decoded.flag14 ? 2 : 1;
}

// Same decoding as DecodeTimeTag, but the flags are plain 1 and 0 in single bytes.
void DecodeDumpTimeTag(const void* frame, double& seconds, std::uint32_t& counter,
                       std::uint8_t& flag13, std::uint8_t& flag14) {
    if (frame == nullptr) {
        return;
    }
    const DecodedHeader decoded = DecodeHeader(frame);
    seconds = decoded.seconds;
    counter = decoded.counter;
    flag13 = decoded.flag13 ? 1 : 0;
    flag14 = decoded.flag14 ? 1 : 0;
}

// ---- Packing -------------------------------------------------------------------

namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr long long kMicrosecondsPerSecond = 1000000;
constexpr long long kMicrosecondsPerDay = kSecondsPerDay * kMicrosecondsPerSecond;
constexpr long long kDaysInTag = 1000;  // three BCD digits of day

// Only times that have a tag get here, so every floor fits the integer.
long long Floor(double value) { return static_cast<long long>(std::floor(value)); }

// Nearest microsecond; a fraction exactly half-way takes the lower one.
long long RoundedMicroseconds(double fraction) {
    // 2.5 gives 2 and 2.6 gives 3. A fraction of 999999.9 gives 1000000, a full second that the
    // caller's sum carries upward.
    const long long lower = Floor(fraction);
    return fraction - static_cast<double>(lower) > 0.5 ? lower + 1 : lower;
}

// Expects 0 to 99: 59 becomes 5 * 16 + 9 = 0x59.
std::uint8_t Bcd(long long twoDigits) {
    return static_cast<std::uint8_t>(twoDigits / 10 * 16 + twoDigits % 10);
}

// Microseconds since day 0, or -1 when the time has no tag.
long long TagMicroseconds(double seconds) {
    // The negated comparison is what rejects NaN, for which every ordered comparison is false.
    if (!(seconds >= 0.0) || seconds >= static_cast<double>(kDaysInTag * kSecondsPerDay)) {
        return -1;  // also catches NaN
    }
    // Whole seconds come off before the fraction is scaled, so the rounding
    // sees the fraction as the clock gave it.
    const long long day = Floor(seconds / kSecondsPerDay);
    double rest = seconds - static_cast<double>(day * kSecondsPerDay);
    const long long hours = Floor(rest / 3600);
    rest -= static_cast<double>(hours * 3600);
    const long long minutes = Floor(rest / 60);
    rest -= static_cast<double>(minutes * 60);
    const long long whole = Floor(rest);
    const double fraction = (rest - static_cast<double>(whole)) * kMicrosecondsPerSecond;

    const long long total = ((day * 24 + hours) * 60 + minutes) * 60 + whole;
    const long long micro = total * kMicrosecondsPerSecond + RoundedMicroseconds(fraction);
    // Tested again after rounding: 86399999.9999999 passes the first test but rounds up to day
    // 1000, which three digits cannot hold.
    return micro >= kDaysInTag * kMicrosecondsPerDay ? -1 : micro;
}

}  // namespace

// The tag must have room for four 16-bit words. A time without a tag is written as eight zero
// bytes, the same as time 0.
void PackTimeTag(std::uint16_t* tag, double seconds) {
    if (tag == nullptr) {
        return;
    }
    std::uint8_t bytes[8] = {};
    const long long micro = TagMicroseconds(seconds);
    if (micro >= 0) {
        const long long day = micro / kMicrosecondsPerDay;
        const long long secondOfDay = micro % kMicrosecondsPerDay / kMicrosecondsPerSecond;
        const long long microseconds = micro % kMicrosecondsPerSecond;
        // The day is at most 999 here, so its hundreds fit one digit without Bcd. Day 123 gives
        // 0x01 0x23, and 123456 microseconds give 0x12 0x34 0x56, the layout DecodeHeader reads.
        bytes[0] = static_cast<std::uint8_t>(day / 100);
        bytes[1] = Bcd(day % 100);
        bytes[2] = Bcd(secondOfDay / 3600);
        bytes[3] = Bcd(secondOfDay / 60 % 60);
        bytes[4] = Bcd(secondOfDay % 60);
        bytes[5] = Bcd(microseconds / 10000);
        bytes[6] = Bcd(microseconds / 100 % 100);
        bytes[7] = Bcd(microseconds % 100);
    }
    // Byte order in memory is the reading order: the words are big-endian.
    std::memcpy(tag, bytes, sizeof bytes);
}

}  // namespace setup
