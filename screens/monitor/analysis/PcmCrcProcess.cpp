/*
 * Checks the CRC carried in a frame's words against one computed over the frame. Configure derives
 * the layout once: CRC word positions, word mask and input length. CheckFrame then works per
 * frame: it saves the received CRC words, overwrites them with the fill value if they are
 * included, serializes the frame into input_ as bytes or hexadecimal text, and compares the
 * result. input_ is shared scratch space, so one object can check only one frame at a time.
 */
#include "screens/monitor/analysis/PcmCrcProcess.h"

#include <algorithm>

namespace screens::analysis {
namespace {

// These bound the word length, and the lower one also selects one-byte handling. Lengths from 9 to
// 16 are all treated as two-byte words, so a 12-bit word takes two bytes.
constexpr std::int32_t kShortWord = 8;
constexpr std::int32_t kLongWord = 16;
constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// For example, 0x12345678 as CRC-32 gives 12, 34, 56, 78 (hex) with 8-bit words and 1234, 5678
// with longer ones. A CRC-16 value of 0xABCD gives AB, CD or the single word ABCD; bits above the
// low 16 are dropped.
CrcWords SplitCrcWords(std::uint32_t value, bool crc32, std::int32_t wordLength) {
    CrcWords split;
    const bool bytes = wordLength <= kShortWord;
    if (crc32 && bytes) {
        split.words = {value >> 24 & 0xFFu, value >> 16 & 0xFFu, value >> 8 & 0xFFu, value & 0xFFu};
        split.count = 4;
    } else if (crc32) {
        split.words = {value >> 16 & 0xFFFFu, value & 0xFFFFu};
        split.count = 2;
    } else if (bytes) {
        split.words = {value >> 8 & 0xFFu, value & 0xFFu};
        split.count = 2;
    } else {
        split.words = {value & 0xFFFFu};
        split.count = 1;
    }
    return split;
}

pcmcrcprocessclass::pcmcrcprocessclass(bool crc32, std::int32_t wordLength,
                                       std::int32_t wordsPerFrame, std::int32_t crcWordStart,
                                       bool includeCrcWords, std::uint32_t fillValue,
                                       bool charString) {
    Configure(crc32, wordLength, wordsPerFrame, crcWordStart, includeCrcWords, fillValue,
              charString);
}

// The order matters: word length decides the CRC word count, the count limits the start, and the
// start gives the stop and the input length. With 100 eight-bit words and CRC-32 the count is 4,
// so a start of 98 is pulled back to 96 and the stop is 99.
void pcmcrcprocessclass::Configure(bool crc32, std::int32_t wordLength, std::int32_t wordsPerFrame,
                                   std::int32_t crcWordStart, bool includeCrcWords,
                                   std::uint32_t fillValue, bool charString) {
    wordLength_ = std::clamp(wordLength, kShortWord, kLongWord);
    wordsPerFrame_ = std::max<std::int32_t>(wordsPerFrame, 0);
    wordMask_ = wordLength_ == kShortWord ? 0xFFu : 0xFFFFu;
    // The CRC object is replaced only when the type changes.
    if (crc_.Crc32() != crc32) crc_ = kelcrcclass(crc32);
    crc32_ = crc32 ? 1 : 0;
    charString_ = charString ? 1 : 0;
    includeCrcWords_ = includeCrcWords ? 1 : 0;
    fillValue_ = fillValue;
    startValue_ = crc32 ? kCrc32Start : kCrc16Start;
    crcWordCount_ = (crc32 ? 2 : 1) * (wordLength_ == kShortWord ? 2 : 1);
    const std::int32_t lastStart = std::max(0, wordsPerFrame_ - crcWordCount_);
    crcWordStart_ = std::clamp(crcWordStart, 0, lastStart);
    // The stop is inclusive. In a frame shorter than the CRC it passes the end: one word with a
    // count of 4 gives stop 3, and the cut below then counts one position, not four.
    crcWordStop_ = crcWordStart_ + crcWordCount_ - 1;
    // Only CRC positions inside the frame are left out of the CRC.
    const std::int32_t inFrame =
        std::max(0, std::min(crcWordStop_, wordsPerFrame_ - 1) - crcWordStart_ + 1);
    const std::int32_t words = wordsPerFrame_ - (includeCrcWords_ ? 0 : inFrame);
    // For 100 sixteen-bit words with CRC-32 left out, 98 words make 196 bytes, or 392 as text.
    inputLength_ = words * (wordLength_ > kShortWord ? 2 : 1) * (charString_ ? 2 : 1);
    inputLength_ = std::min(inputLength_, kCrcInputBytes);
}

bool pcmcrcprocessclass::Skipped(std::int32_t word) const {
    return !includeCrcWords_ && word >= crcWordStart_ && word <= crcWordStop_;
}

// The words before and after the skipped CRC positions as two runs, low
// byte first (a test of every word for the skipped ones cost more than the
// CRC over the bytes).
std::int32_t pcmcrcprocessclass::FillBinary(const std::uint16_t* words) {
    const bool shortWords = wordLength_ == kShortWord;
    std::int32_t length = 0;
    const auto fill = [&](std::int32_t from, std::int32_t to) {
        // Cutting the run to the words that still fit spares the loop a bounds test per byte.
        // length carries over, so the second run continues where the first ended.
        const std::int32_t room = (kCrcInputBytes - length) / (shortWords ? 1 : 2);
        to = std::min(to, from + room);
        for (std::int32_t w = from; w < to; ++w) {
            const std::uint32_t value = words[w] & wordMask_;
            input_[length++] = static_cast<std::uint8_t>(value & 0xFFu);
            if (!shortWords) input_[length++] = static_cast<std::uint8_t>(value >> 8);
        }
    };
    if (includeCrcWords_) {
        fill(0, wordsPerFrame_);
    } else {
        fill(0, std::min(crcWordStart_, wordsPerFrame_));
        // Empty when the CRC words end the frame.
        fill(crcWordStop_ + 1, wordsPerFrame_);
    }
    return length;
}

std::int32_t pcmcrcprocessclass::FillText(const std::uint16_t* words) {
    const std::int32_t digits = wordLength_ == kShortWord ? 2 : 4;
    std::int32_t length = 0;
    for (std::int32_t w = 0; w < wordsPerFrame_ && length < kCrcInputBytes; ++w) {
        if (Skipped(w)) continue;
        const std::uint32_t value = words[w] & wordMask_;
        // Text goes most significant digit first, unlike the binary form's low byte first: 0x1A2F
        // becomes "1A2F".
        for (std::int32_t d = digits - 1; d >= 0 && length < kCrcInputBytes; --d) {
            input_[length++] = static_cast<std::uint8_t>(kHexDigits[value >> (4 * d) & 0xFu]);
        }
    }
    return length;
}

bool pcmcrcprocessclass::CheckFrame(std::uint16_t* words, std::uint32_t& computed) {
    // 1. The received CRC words; a position outside the frame reads 0.
    std::array<std::uint32_t, kMaxCrcWords> received{};
    // Has to come before step 2, which overwrites these same positions.
    for (std::int32_t k = 0; k < crcWordCount_ && k < kMaxCrcWords; ++k) {
        const std::int32_t at = crcWordStart_ + k;
        received[k] = at < wordsPerFrame_ ? words[at] : 0u;
    }
    // 2. Included CRC positions hold the fill value.
    if (includeCrcWords_) {
        const CrcWords fill = SplitCrcWords(fillValue_, crc32_ != 0, wordLength_);
        for (std::int32_t k = 0; k < fill.count; ++k) {
            const std::int32_t at = crcWordStart_ + k;
            if (at < wordsPerFrame_) words[at] = static_cast<std::uint16_t>(fill.words[k]);
        }
    }
    // 3-4. The input, then the CRC over exactly what was filled.
    const std::int32_t filled = charString_ ? FillText(words) : FillBinary(words);
    // computed is set before the comparison, so the caller gets it for a failed frame too.
    computed = crc_.Compute(input_.data(), std::min(filled, inputLength_), startValue_);
    // 5. Every received word against the computed CRC's words.
    const CrcWords expected = SplitCrcWords(computed, crc32_ != 0, wordLength_);
    for (std::int32_t k = 0; k < expected.count; ++k) {
        if (received[k] != expected.words[k]) return false;
    }
    return true;
}

}  // namespace screens::analysis
