#pragma once

// `pcmcrcprocessclass`: where a frame's CRC words sit, what the CRC runs
// over and the check of one frame against them. The CRC words always lie
// inside the frame and the CRC runs over exactly the bytes filled from the
// frame (see the constructor and InputLength).

#include <array>
#include <cstdint>

#include "screens/monitor/analysis/KelCrc.h"

namespace screens::analysis {

inline constexpr std::int32_t kCrcInputBytes = 65'536;
inline constexpr std::int32_t kMaxCrcWords = 4;

// A CRC value (or the fill value) as frame words: CRC-32 is its high and low
// 16 bits, or its four bytes from the most significant one with 8-bit words;
// CRC-16 is one word, or its high and low byte with 8-bit words.
struct CrcWords {
    std::array<std::uint32_t, kMaxCrcWords> words{};
    std::int32_t count = 0;
};
CrcWords SplitCrcWords(std::uint32_t value, bool crc32, std::int32_t wordLength);

class pcmcrcprocessclass {
  public:
    // The word length is held to 8..16. The CRC word start is held so that
    // all the CRC words lie inside the frame (0 .. words per frame - count):
    // a start on the frame's last words pulled the stop past the frame and
    // the check read beyond it.
    pcmcrcprocessclass(bool crc32, std::int32_t wordLength, std::int32_t wordsPerFrame,
                       std::int32_t crcWordStart, bool includeCrcWords, std::uint32_t fillValue,
                       bool charString);
    // The same in place: a rebuild on the data-ready thread allocates nothing.
    void Configure(bool crc32, std::int32_t wordLength, std::int32_t wordsPerFrame,
                   std::int32_t crcWordStart, bool includeCrcWords, std::uint32_t fillValue,
                   bool charString);

    // Checks one frame's data words (`words` holds WordsPerFrame of them and
    // is changed: included CRC positions take the fill value). `computed`
    // gets the CRC; false when a received CRC word differs from it.
    bool CheckFrame(std::uint16_t* words, std::uint32_t& computed);

    std::int32_t WordLength() const { return wordLength_; }
    std::int32_t WordsPerFrame() const { return wordsPerFrame_; }
    std::uint32_t WordMask() const { return wordMask_; }
    bool Crc32() const { return crc32_ != 0; }
    std::int32_t CrcWordStart() const { return crcWordStart_; }
    std::int32_t CrcWordStop() const { return crcWordStop_; }
    std::int32_t CrcWordCount() const { return crcWordCount_; }
    bool CharString() const { return charString_ != 0; }
    bool IncludeCrcWords() const { return includeCrcWords_ != 0; }
    std::uint32_t FillValue() const { return fillValue_; }
    // The bytes the CRC runs over: the frame's words (less the CRC words
    // when they are not included) at one byte a word for 8-bit words, two
    // otherwise, doubled as hexadecimal text. (Subtracting the CRC word
    // count from a byte count ran the CRC over trailing zero bytes.)
    std::int32_t InputLength() const { return inputLength_; }
    std::uint32_t StartValue() const { return startValue_; }

  private:
    bool Skipped(std::int32_t word) const;
    std::int32_t FillBinary(const std::uint16_t* words);
    std::int32_t FillText(const std::uint16_t* words);

    std::int32_t wordLength_ = 16;
    std::int32_t wordsPerFrame_ = 0;
    std::uint32_t wordMask_ = 0xFFFFu;
    kelcrcclass crc_{false};
    std::array<std::uint8_t, kCrcInputBytes> input_{};
    std::uint8_t crc32_ = 0;
    std::int32_t crcWordStart_ = 0;
    std::int32_t crcWordStop_ = 0;
    std::int32_t crcWordCount_ = 0;
    std::uint8_t charString_ = 0;
    std::uint8_t includeCrcWords_ = 0;
    std::uint32_t fillValue_ = 0;
    std::int32_t inputLength_ = 0;
    std::uint32_t startValue_ = kCrc16Start;
};

}  // namespace screens::analysis
