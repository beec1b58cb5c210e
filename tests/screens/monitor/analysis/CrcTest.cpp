// The three CRC classes: the two CRCs against their published check values,
// the split of a CRC into frame words, the frame check in its binary and
// text forms, and the error ratio.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screens/monitor/analysis/CrcBer.h"
#include "screens/monitor/analysis/KelCrc.h"
#include "screens/monitor/analysis/PcmCrcProcess.h"

namespace {

using namespace screens::analysis;

const std::string kCheckText = "123456789";

std::uint32_t CrcOf(bool crc32, const std::string& text) {
    const kelcrcclass crc(crc32);
    return crc.Compute(reinterpret_cast<const std::uint8_t*>(text.data()),
                       static_cast<std::int32_t>(text.size()), crc32 ? kCrc32Start : kCrc16Start);
}

TEST(KelCrc, PublishedCheckValues) {
    // CRC-32/ISO-HDLC and CRC-16/USB of "123456789" (the public CRC catalogue).
    EXPECT_EQ(CrcOf(true, kCheckText), 0xCBF43926u);
    EXPECT_EQ(CrcOf(false, kCheckText), 0xB4C8u);
}

TEST(KelCrc, TablesAndEmptyInput) {
    const kelcrcclass crc32(true);
    const kelcrcclass crc16(false);
    EXPECT_EQ(crc32.TableEntry(1), 0x77073096u);
    EXPECT_EQ(crc32.TableEntry(255), 0x2D02EF8Du);
    EXPECT_EQ(crc16.TableEntry(1), 0xC0C1u);
    EXPECT_EQ(crc16.TableEntry(128), 0xA001u);
    const std::uint8_t byte = 0x31;
    // No data: the start value; a length of 0 or less: start XOR final.
    EXPECT_EQ(crc32.Compute(nullptr, 5, 0x1234u), 0x1234u);
    EXPECT_EQ(crc32.Compute(&byte, 0, kCrc32Start), 0u);
    EXPECT_EQ(crc16.Compute(&byte, -3, kCrc16Start), 0u);
    EXPECT_EQ(crc16.Compute(&byte, 0, 0x00FFu), 0xFF00u);
}

// Eight bytes a step give the CRC a byte a step gives, for every length
// around the step and any start value (a chained CRC's).
TEST(KelCrc, AsTheByteByByteCrcForEveryLengthAndStart) {
    std::vector<std::uint8_t> data(1100);
    std::uint32_t seed = 12345;
    for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    for (const bool crc32 : {false, true}) {
        const kelcrcclass crc(crc32);
        const std::uint32_t final = crc32 ? kCrc32Start : kCrc16Start;
        for (const std::uint32_t start : {final, 0u, 0x1234ABCDu}) {
            for (const std::int32_t length : {1, 7, 8, 9, 15, 16, 17, 510, 1021, 1100}) {
                std::uint32_t expected = crc32 ? start : start & 0xFFFFu;
                for (std::int32_t i = 0; i < length; ++i) {
                    expected = crc.TableEntry(static_cast<int>((expected ^ data[i]) & 0xFFu)) ^ (expected >> 8);
                }
                EXPECT_EQ(crc.Compute(data.data(), length, start), expected ^ final)
                    << "crc32 " << crc32 << " start " << start << " length " << length;
            }
        }
    }
}

TEST(SplitCrcWords, OrderOfTheWords) {
    struct Case {
        bool crc32;
        std::int32_t wordLength;
        std::vector<std::uint32_t> words;
    };
    const std::uint32_t value = 0xCBF43926u;
    for (const Case& c : {Case{true, 16, {0xCBF4, 0x3926}}, Case{true, 12, {0xCBF4, 0x3926}},
                          Case{true, 8, {0xCB, 0xF4, 0x39, 0x26}}, Case{false, 16, {0x3926}},
                          Case{false, 8, {0x39, 0x26}}}) {
        SCOPED_TRACE(testing::Message() << "crc32 " << c.crc32 << " bits " << c.wordLength);
        const CrcWords split = SplitCrcWords(value, c.crc32, c.wordLength);
        ASSERT_EQ(split.count, static_cast<std::int32_t>(c.words.size()));
        for (std::size_t k = 0; k < c.words.size(); ++k) EXPECT_EQ(split.words[k], c.words[k]) << k;
    }
}

std::vector<std::uint16_t> BytesAsWords(const std::string& text) {
    return {text.begin(), text.end()};
}

void PutWords(std::vector<std::uint16_t>& frame, std::int32_t at, const CrcWords& split) {
    for (std::int32_t k = 0; k < split.count; ++k) frame.at(at + k) = static_cast<std::uint16_t>(split.words[k]);
}

TEST(PcmCrcProcess, EightBitFramesCarryThePublishedCrcs) {
    for (const bool crc32 : {true, false}) {
        SCOPED_TRACE(crc32 ? "CRC-32" : "CRC-16");
        std::vector<std::uint16_t> frame = BytesAsWords(kCheckText);
        const std::int32_t count = crc32 ? 4 : 2;
        frame.resize(frame.size() + count);
        const std::uint32_t published = crc32 ? 0xCBF43926u : 0xB4C8u;
        PutWords(frame, 9, SplitCrcWords(published, crc32, 8));
        pcmcrcprocessclass check(crc32, 8, static_cast<std::int32_t>(frame.size()), 9, false, 0,
                                 false);
        EXPECT_EQ(check.CrcWordCount(), count);
        EXPECT_EQ(check.InputLength(), 9);
        std::uint32_t computed = 0;
        EXPECT_TRUE(check.CheckFrame(frame.data(), computed));
        EXPECT_EQ(computed, published);
        frame[2] ^= 0x01;  // one bit off
        EXPECT_FALSE(check.CheckFrame(frame.data(), computed));
    }
}

// 16-bit words go in low byte first; the CRC word left out of the input
// must not leave bytes behind: the CRC runs over the data bytes alone.
TEST(PcmCrcProcess, SkippedCrcWordLeavesNoTrailingBytes) {
    const std::int32_t words = 8;
    std::vector<std::uint16_t> frame = {0x3231, 0x3433, 0x3635, 0x3837, 0x0A39, 0xBEEF, 0x0102, 0};
    std::string bytes;
    for (int w = 0; w < words - 1; ++w) {
        bytes += static_cast<char>(frame[w] & 0xFF);
        bytes += static_cast<char>(frame[w] >> 8);
    }
    PutWords(frame, words - 1, SplitCrcWords(CrcOf(false, bytes), false, 16));
    pcmcrcprocessclass check(false, 16, words, words - 1, false, 0, false);
    EXPECT_EQ(check.InputLength(), 2 * (words - 1));
    std::uint32_t computed = 0;
    EXPECT_TRUE(check.CheckFrame(frame.data(), computed));
    EXPECT_EQ(computed, CrcOf(false, bytes));
}

// CRC words inside the frame are left out with the words on both sides of
// them kept, for 8- and 16-bit words (a CRC-16 is one 16-bit word, two
// 8-bit ones).
TEST(PcmCrcProcess, SkippedCrcWordsInTheMiddleKeepTheWordsAroundThem) {
    for (const std::int32_t wordLength : {8, 16}) {
        SCOPED_TRACE(wordLength);
        std::vector<std::uint16_t> frame = {0x3132, 0x3334, 0, 0, 0x3536, 0x3738, 0x3900};
        const std::int32_t stop = wordLength == 16 ? 2 : 3;
        std::string bytes;
        for (std::int32_t w = 0; w < static_cast<std::int32_t>(frame.size()); ++w) {
            if (w >= 2 && w <= stop) continue;
            bytes += static_cast<char>(frame[w] & 0xFF);
            if (wordLength == 16) bytes += static_cast<char>(frame[w] >> 8);
        }
        PutWords(frame, 2, SplitCrcWords(CrcOf(false, bytes), false, wordLength));
        pcmcrcprocessclass check(false, wordLength, 7, 2, false, 0, false);
        ASSERT_EQ(check.CrcWordStop(), stop);
        std::uint32_t computed = 0;
        EXPECT_TRUE(check.CheckFrame(frame.data(), computed));
        EXPECT_EQ(computed, CrcOf(false, bytes));
    }
}

// A start on the frame's last word would put a CRC-32's second word past
// the frame; the start is pulled back so that both lie inside it.
TEST(PcmCrcProcess, CrcWordsNeverRunPastTheFrame) {
    const std::int32_t words = 4;
    pcmcrcprocessclass check(true, 16, words, words - 1, false, 0, false);
    EXPECT_EQ(check.CrcWordStart(), 2);
    EXPECT_EQ(check.CrcWordStop(), 3);
    std::vector<std::uint16_t> frame = {0x1111, 0x2222, 0, 0};
    std::string bytes = "\x11\x11\x22\x22";
    PutWords(frame, 2, SplitCrcWords(CrcOf(true, bytes), true, 16));
    std::uint32_t computed = 0;
    EXPECT_TRUE(check.CheckFrame(frame.data(), computed));
    // A frame too short for the CRC words reads the missing ones as 0.
    pcmcrcprocessclass tiny(true, 8, 2, 0, false, 0, false);
    std::vector<std::uint16_t> two = {0xAB, 0xCD};
    EXPECT_FALSE(tiny.CheckFrame(two.data(), computed));
}

TEST(PcmCrcProcess, IncludedCrcWordsHoldTheFillValue) {
    // CRC-32 over 16-bit words with the CRC positions in the CRC as 0xFFFFFFFF.
    std::vector<std::uint16_t> frame = {0x0102, 0xAAAA, 0xBBBB, 0x0304};
    const std::string bytes = std::string("\x02\x01", 2) + "\xFF\xFF\xFF\xFF" + "\x04\x03";
    PutWords(frame, 1, SplitCrcWords(CrcOf(true, bytes), true, 16));
    pcmcrcprocessclass check(true, 16, 4, 1, true, 0xFFFFFFFFu, false);
    EXPECT_EQ(check.InputLength(), 8);
    std::uint32_t computed = 0;
    EXPECT_TRUE(check.CheckFrame(frame.data(), computed));
    EXPECT_EQ(frame[1], 0xFFFF);  // the copy holds the fill
}

TEST(PcmCrcProcess, CharacterStringRunsOverUpperCaseHex) {
    // Words masked to the word length: 0x1ABCD is 0xABCD in 16 bits.
    std::vector<std::uint16_t> frame = {0x12F4, 0xABCD, 0, 0};
    PutWords(frame, 2, SplitCrcWords(CrcOf(true, "12F4ABCD"), true, 16));
    pcmcrcprocessclass check(true, 16, 4, 2, false, 0, true);
    EXPECT_EQ(check.InputLength(), 8);
    std::uint32_t computed = 0;
    EXPECT_TRUE(check.CheckFrame(frame.data(), computed));
    // 8-bit words: two digits a word.
    std::vector<std::uint16_t> bytes = {0x0A, 0xF1, 0, 0};
    PutWords(bytes, 2, SplitCrcWords(CrcOf(false, "0AF1"), false, 8));
    pcmcrcprocessclass short16(false, 8, 4, 2, false, 0, true);
    EXPECT_TRUE(short16.CheckFrame(bytes.data(), computed));
}

TEST(PcmCrcProcess, WordLengthAndStartAreHeld) {
    pcmcrcprocessclass wide(false, 20, 10, 99, false, 0, false);
    EXPECT_EQ(wide.WordLength(), 16);
    EXPECT_EQ(wide.WordMask(), 0xFFFFu);
    EXPECT_EQ(wide.CrcWordStart(), 9);
    pcmcrcprocessclass narrow(true, 5, 10, -4, false, 0, false);
    EXPECT_EQ(narrow.WordLength(), 8);
    EXPECT_EQ(narrow.WordMask(), 0xFFu);
    EXPECT_EQ(narrow.CrcWordStart(), 0);
    EXPECT_EQ(narrow.CrcWordCount(), 4);
    EXPECT_EQ(narrow.StartValue(), kCrc32Start);
}

TEST(CrcBer, MovesOnlyAfterASecondAndAFrame) {
    crcberclass ber;
    ber.Init(16, 64, 0, 0, -1.0);
    EXPECT_EQ(ber.Update(10, 2, 100.0), 0.0);  // first call: the start time only
    EXPECT_EQ(ber.Update(500, 5, 100.9), 0.0);  // under a second
    EXPECT_EQ(ber.Update(0, 5, 101.5), 0.0);    // a second, but no new frame
    // 4 errors over 1,024 bits a frame, 1,000 frames, in 2 s.
    const double ratio = ber.Update(1000, 4, 102.0);
    EXPECT_DOUBLE_EQ(ratio, (4.0 / (1024.0 * 1000.0)) / 2.0);
    EXPECT_DOUBLE_EQ(ber.PeakRatio(), ratio);
    EXPECT_DOUBLE_EQ(ber.Update(2000, 4, 103.0), 0.0);
    EXPECT_DOUBLE_EQ(ber.PeakRatio(), ratio);  // the peak stays
}

}  // namespace
