/*
 * These tests cover both directions of the time tag: decoding a frame header into seconds, counter
 * and flags, and packing seconds into eight BCD bytes. The byte orders differ within one header,
 * the tag being big-endian and the status word little-endian, so several tests look at raw bytes.
 * The packing tests then deal with rounding, carries and times that have no tag, and a round trip
 * joins the two directions.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "setup/FrameHeader.h"
#include "setup/TimeTag.h"

namespace setup {
namespace {

FrameHeader Header(const std::array<std::uint8_t, 8>& tag, std::uint16_t status) {
    FrameHeader header;
    std::memcpy(header.TimeTag, tag.data(), tag.size());
    header.Status = status;
    return header;
}

// Day numbers are taken as they are, with nothing subtracted: day 1 at midnight is 86,400 seconds,
// and only day 0 starts at 0.
double Seconds(int day, int hours, int minutes, int seconds, int microseconds) {
    return day * 86400.0 + hours * 3600.0 + minutes * 60.0 + seconds + microseconds * 1.0e-6;
}

// Used in both directions: the decoding test reads the tag and expects the seconds, the packing
// tests do the reverse.
struct TagCase {
    std::array<std::uint8_t, 8> tag;
    double seconds;
};

// Tags as the card and the simulator pack them, and the times they were packed from.
TEST(TimeTagTest, DecodesPackedTagsBackToTheirTime) {
    // Two bytes hold the day, then one each the hours, minutes and seconds, and three the
    // microseconds. In the first case 123 days are 10,627,200 seconds and 12:34:56 adds 45,296,
    // which makes 10,672,496, followed by .123456.
    const TagCase cases[] = {
        {{0x01, 0x23, 0x12, 0x34, 0x56, 0x12, 0x34, 0x56}, 10672496.123456},
        {{0x01, 0x23, 0x04, 0x05, 0x06, 0x78, 0x90, 0x12}, Seconds(123, 4, 5, 6, 789012)},
        {{0x03, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Seconds(366, 0, 0, 0, 0)},
        {{0x00, 0x01, 0x23, 0x59, 0x59, 0x99, 0x99, 0x99}, Seconds(1, 23, 59, 59, 999999)},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0.0},
        // A nibble above 9 is taken as it stands: 0x0A seconds are 10.
        {{0x00, 0x01, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00}, Seconds(1, 0, 0, 10, 0)},
    };
    for (const TagCase& c : cases) {
        const FrameHeader header = Header(c.tag, 0x4005);
        double seconds = -1.0;
        std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
        DecodeTimeTag(&header, seconds, flag13, counter, flag14);
        EXPECT_DOUBLE_EQ(seconds, c.seconds);

        double dumpSeconds = -1.0;
        std::uint32_t dumpCounter = 0;
        // The dump form writes 0 or 1, so 9 would show a flag that was never set.
        std::uint8_t dumpFlag13 = 9, dumpFlag14 = 9;
        DecodeDumpTimeTag(&header, dumpSeconds, dumpCounter, dumpFlag13, dumpFlag14);
        EXPECT_DOUBLE_EQ(dumpSeconds, c.seconds);
    }
}

TEST(TimeTagTest, StatusWordGivesCounterAndFlagsInBothForms) {
    struct StatusCase {
        std::uint16_t status;
        std::uint32_t counter;
        bool bit13;
        bool bit14;
    };
    // The counter is the low ten bits, at most 0x3FF = 1023, and the flags are bits 13 and 14.
    // 0x9FFF sets every other bit, which shows that bits 10 to 12 and 15 affect neither.
    const StatusCase cases[] = {
        {0x63FF, 1023, true, true},
        {0x0005, 5, false, false},
        {0x7005, 5, true, true},  // a simulated frame
        {0x4000, 0, false, true},
        {0x2400, 0, true, false},  // bit 10 is not part of the counter
        {0x9FFF, 1023, false, false},
    };
    for (const StatusCase& c : cases) {
        const FrameHeader header = Header({}, c.status);
        double seconds = 0;
        std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
        DecodeTimeTag(&header, seconds, flag13, counter, flag14);
        EXPECT_EQ(counter, c.counter) << std::hex << c.status;
        // The two decoders report the same bit differently: 2 or 1 here, 1 or 0 in the dump form,
        // so their results cannot be exchanged.
        EXPECT_EQ(flag13, c.bit13 ? 2u : 1u) << std::hex << c.status;
        EXPECT_EQ(flag14, c.bit14 ? 2u : 1u) << std::hex << c.status;

        std::uint32_t dumpCounter = 0;
        std::uint8_t dumpFlag13 = 9, dumpFlag14 = 9;
        DecodeDumpTimeTag(&header, seconds, dumpCounter, dumpFlag13, dumpFlag14);
        EXPECT_EQ(dumpCounter, c.counter);
        EXPECT_EQ(dumpFlag13, c.bit13 ? 1 : 0);
        EXPECT_EQ(dumpFlag14, c.bit14 ? 1 : 0);
    }
}

TEST(TimeTagTest, StatusWordIsLittleEndianInTheBlock) {
    // Frame 1 of a block of 3-word frames, as the bytes lie in the buffer.
    std::vector<std::uint8_t> block(2 * 2 * (3 + kFrameHeaderWords), 0);
    // The offset is in bytes: one frame's header and its three data words, at two bytes a word.
    const std::size_t frame1 = 2 * (3 + kFrameHeaderWords);
    // The day's low byte comes second, while the status word below has its low byte first.
    block[frame1 + 1] = 0x01;  // day 1
    block[frame1 + 8] = 0x05;
    block[frame1 + 9] = 0x70;  // status 0x7005

    double seconds = 0;
    std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
    DecodeTimeTag(block.data() + frame1, seconds, flag13, counter, flag14);
    EXPECT_DOUBLE_EQ(seconds, 86400.0);
    EXPECT_EQ(counter, 5u);
    EXPECT_EQ(flag13, 2u);
    EXPECT_EQ(flag14, 2u);
}

TEST(TimeTagTest, NullFrameLeavesTheOutputs) {
    double seconds = 7.0;
    std::uint32_t flag13 = 7, counter = 7, flag14 = 7;
    DecodeTimeTag(nullptr, seconds, flag13, counter, flag14);
    EXPECT_EQ(seconds, 7.0);
    // Three outputs still at 7 add up to 21.
    EXPECT_EQ(flag13 + counter + flag14, 21u);

    std::uint8_t dumpFlag13 = 7, dumpFlag14 = 7;
    DecodeDumpTimeTag(nullptr, seconds, counter, dumpFlag13, dumpFlag14);
    EXPECT_EQ(counter, 7u);
    EXPECT_EQ(dumpFlag13 + dumpFlag14, 14);
}

std::array<std::uint8_t, 8> Packed(double seconds) {
    // The filler makes sure that zeros in a tag were written by the call and not left over.
    std::uint16_t words[4] = {0xDEAD, 0xBEEF, 0xDEAD, 0xBEEF};
    PackTimeTag(words, seconds);
    std::array<std::uint8_t, 8> bytes;
    // Copying to bytes keeps the memory order, so the comparison does not depend on how the host
    // reads a word.
    std::memcpy(bytes.data(), words, bytes.size());
    return bytes;
}

using Bytes = std::array<std::uint8_t, 8>;

TEST(PackTimeTagTest, PacksBcdInReadingOrder) {
    // Each decimal digit takes four bits: 789,012 microseconds become the bytes 78 90 12, and 2.5
    // seconds become 02 followed by 50 00 00.
    const TagCase cases[] = {
        {{0x01, 0x23, 0x04, 0x05, 0x06, 0x78, 0x90, 0x12}, Seconds(123, 4, 5, 6, 789012)},
        {{0x03, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Seconds(366, 0, 0, 0, 0)},
        {{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Seconds(1, 0, 0, 0, 0)},
        {{0x00, 0x01, 0x23, 0x59, 0x59, 0x99, 0x99, 0x99}, Seconds(1, 23, 59, 59, 999999)},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0.0},
        {{0x09, 0x99, 0x23, 0x59, 0x59, 0x00, 0x00, 0x00}, Seconds(999, 23, 59, 59, 0)},
        // Nearest microsecond; exactly half-way takes the lower one.
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12}, 0.0000125},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0.0000005},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13}, 0.0000126},
        {{0x00, 0x00, 0x00, 0x00, 0x02, 0x50, 0x00, 0x00}, 2.5},
    };
    for (const TagCase& c : cases) {
        EXPECT_EQ(Packed(c.seconds), c.tag) << std::fixed << c.seconds;
    }
}

// The words are big-endian whatever the host: word 0 of day 123 reads 0x0123.
TEST(PackTimeTagTest, WordsAreBigEndian) {
    std::uint16_t words[4];
    PackTimeTag(words, Seconds(123, 4, 5, 6, 789012));
    // Byte access shows the order in memory; reading the words as numbers would give a result that
    // depends on the host.
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(words);
    EXPECT_EQ(bytes[0] << 8 | bytes[1], 0x0123);
    EXPECT_EQ(bytes[6] << 8 | bytes[7], 0x9012);
}

// A round-up to a whole second must carry instead of leaving a digit of 10.
TEST(PackTimeTagTest, RoundingUpToAWholeSecondCarries) {
    // 0.9999996 seconds round to 1,000,000 microseconds, one digit too many for the field, so a
    // second is added instead. From 59 it moves on to the minutes and then the hours, and in the
    // last case day 99 becomes 100.
    const TagCase cases[] = {
        {{0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}, Seconds(1, 0, 0, 7, 0) + 0.9999996},
        {{0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, Seconds(1, 0, 0, 59, 0) + 0.9999996},
        {{0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, Seconds(1, 0, 59, 59, 0) + 0.9999996},
        {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Seconds(99, 23, 59, 59, 0) + 0.9999996},
    };
    for (const TagCase& c : cases) {
        EXPECT_EQ(Packed(c.seconds), c.tag) << std::fixed << c.seconds;
    }
}

// No BCD form: the clock's failure value, garbage, or past three digits of day.
TEST(PackTimeTagTest, TimesWithoutATagWriteZero) {
    // The last time is below 1,000 days but rounds up to it, so the limit has to hold for the
    // rounded time too.
    const double cases[] = {-1.0,
                            -0.0000001,
                            -1.0e12,
                            std::nan(""),
                            1.0e300,
                            Seconds(1000, 0, 0, 0, 0),
                            Seconds(999, 23, 59, 59, 0) + 0.9999996};
    for (double seconds : cases) {
        // The result equals the tag of time 0, so a reader of the tag cannot tell the two apart.
        EXPECT_EQ(Packed(seconds), Bytes{}) << seconds;
    }
    PackTimeTag(nullptr, 5.0);  // no tag to write: nothing happens
}

TEST(PackTimeTagTest, DecodesBackToTheMicrosecond) {
    // The step is a little over a day, so day, time of day and fraction all change on each pass.
    for (double seconds = 0.0; seconds < Seconds(367, 0, 0, 0, 0); seconds += 98765.4321987) {
        FrameHeader header{};
        // The packer writes four 16-bit words, which fill the eight tag bytes exactly.
        PackTimeTag(reinterpret_cast<std::uint16_t*>(header.TimeTag), seconds);
        double decoded = -1.0;
        std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
        DecodeTimeTag(&header, decoded, flag13, counter, flag14);
        // Rounding to the nearest microsecond moves a time by at most half of one; the small extra
        // term allows for floating-point error.
        EXPECT_NEAR(decoded, seconds, 0.5e-6 + 1e-9) << std::fixed << seconds;
    }
}

TEST(PackTimeTagTest, SimulatedStatusWordLiesLittleEndian) {
    FrameHeader header{};
    // The counter 5 sits in the low bits and the constant adds the flags above it, giving 0x7005,
    // the simulated status that the decoding test uses.
    header.Status = 5 | kSimulatedStatusBits;
    std::uint8_t bytes[sizeof header];
    std::memcpy(bytes, &header, sizeof header);
    EXPECT_EQ(bytes[8], 0x05);
    EXPECT_EQ(bytes[9], 0x70);
}

}  // namespace
}  // namespace setup
