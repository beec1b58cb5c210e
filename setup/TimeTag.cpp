#include "setup/TimeTag.h"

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
int TwoDigits(std::uint8_t byte) { return HighDigit(byte) * 10 + LowDigit(byte); }

DecodedHeader DecodeHeader(const void* frame) {
    FrameHeader header;
    std::memcpy(&header, frame, sizeof header);
    const std::uint8_t* tag = header.TimeTag;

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

}  // namespace setup
