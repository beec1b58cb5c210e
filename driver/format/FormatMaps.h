#pragma once

// The frame description of a decommutator setup turned into what the
// channel holds: one format-memory word per word of the minor frame, the 64
// frame-sync and URC pattern bytes, their match counts, and the major-frame
// (subframe) mode and position bytes. Every builder here is safe for any
// bytes the record holds; lengths outside their range are clamped, never
// used to index.

#include <cstdint>
#include <string>
#include <string_view>

#include "setup/DecomSetupRecord.h"

namespace driver {

class decomchannelclass;

inline constexpr int kPatternPositions = 64;

// Channel registers of the setup sequence (with DecomChannel.h's).
inline constexpr int kRegSourceControl = 0;
inline constexpr int kRegMatchCount = 2;  // page 0 frame sync, page 1 URC
inline constexpr int kRegPolarityControl = 3;
inline constexpr int kRegFormatLow = 4;  // also the input code on page 1
inline constexpr int kRegFormatHigh = 5;
inline constexpr int kRegFormatAddressLow = 6;  // shared with the page select
inline constexpr int kRegFormatAddressHigh = 7;
inline constexpr int kRegMajorFrame = 9;   // page 0 position, page 1 mode
inline constexpr int kRegFrameRange = 10;  // page 0 first, page 1 last
inline constexpr int kRegBlockCount = 11;

// Format-memory word bits.
inline constexpr std::uint16_t kFormatLastWord = 0x0010;
inline constexpr std::uint16_t kFormatSfidWord = 0x0020;
inline constexpr std::uint16_t kFormatReject = 0x0040;
inline constexpr std::uint16_t kFormatLsbFirst = 0x0480;  // bits 7 and 10 together
inline constexpr std::uint16_t kFormatSlave = 0x0100;
inline constexpr std::uint16_t kFormatCrc = 0x0200;

// The format-memory word of entry `index`; sfidIndex is the 0-based entry of
// the subframe-ID word, or -1 when no word is one.
std::uint16_t FormatMemoryWord(const setup::DecomWordEntry& entry, int index, int entryCount,
                               int sfidIndex);

// The pattern text in its radix as 64 characters "0", "1" or "X", most
// significant bit first. A text that does not read as a pattern gives 64 "0".
std::string PatternToBitText(std::uint32_t radix, std::string_view text);

// Reverses the characters of each word of wordLength characters inside
// [first, first + length) of the bit text; a last, shorter word is reversed
// on its own.
void ReverseWordBits(std::string& bitText, int first, int length, int wordLength);

// The 64-character texts the pattern bytes are made from.
std::string BuildFrameSyncPatternText(const setup::DecomSetupRecord& record);
std::string BuildUrcPatternText(const setup::DecomSetupRecord& record);

// One position's byte: "X" 0, "1" 2, "0" 3, + 0xFC inside the window.
std::uint8_t FrameSyncPatternByte(char bit, bool insideWindow);
// One position's byte: "X" 0, "1" 3, "0" 2.
std::uint8_t UrcPatternByte(char bit);
// Whether a frame-sync position lies in the pattern's window.
bool InsideSyncWindow(const setup::DecomSetupRecord& record, int position);

// Only a URC pattern of 3-32 bits reaches the card. The record's URC fields
// are checked only for the URC sync method, so with another method they may
// hold anything: the card then gets a pattern of do-not-care bits and a
// match count of 0.
inline constexpr int kMinUrcPatternBits = 3;
inline constexpr int kMaxUrcPatternBits = 32;
bool UrcPatternUsable(const setup::DecomSetupRecord& record);

// Match counts: the pattern's cared-for bits less the tolerance, low byte.
std::uint8_t SetUrcTolerance(const setup::DecomSetupRecord& record);
std::uint8_t SetFspThreshold(const setup::DecomSetupRecord& record);

// Register 9 page 1 (major-frame mode) and page 0 (subframe-ID position).
// The mode byte clears SubframeDirection without a sync method.
std::uint8_t MajFsModeByte(setup::DecomSetupRecord& record);
std::uint8_t SetMajFsPos(const setup::DecomSetupRecord& record);

// Writers on the channel's registers, each in its fixed order.
bool SetformatMemory(decomchannelclass& channel, setup::DecomSetupRecord& record);
void SetUrcSyncPattern(decomchannelclass& channel, const setup::DecomSetupRecord& record);
void SetFrameSyncPattern(decomchannelclass& channel, const setup::DecomSetupRecord& record);
void SetMajFsMode(decomchannelclass& channel, setup::DecomSetupRecord& record);

}  // namespace driver
