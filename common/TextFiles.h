#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace common {

// Line-by-line text files on streams the caller opened. Reads are bounded by
// the caller's size (at most size - 1 characters a read; the rest of a longer
// line comes with the next read) and by the readers' own buffer sizes; each
// call uses its own buffer, so any thread may read. A null stream reads as the
// end of the file and takes no writes.

inline constexpr int kTextLineBufferSize = 32768;  // ReadTextLine
inline constexpr int kNextLineBufferSize = 2048;   // ReadNextLine

// The next line that is not empty (up to 100 reads), with trailing blanks and
// control characters and every CR and LF removed; a line of blanks gives
// true and an empty text. False and an empty text at the end of the file.
bool ReadTextLine(std::FILE* stream, std::string& line, int size);

// Writes the text and one line feed.
void WriteTextLine(std::FILE* stream, const std::string& text);

// The next line with its CRs and LFs removed (trailing blanks kept); false
// and an empty text at the end of the file.
bool ReadNextLine(std::FILE* stream, std::string& line, int size);

// One value a line: the next line (ReadNextLine, size 80) converted as the C
// library's strtol/strtoul/strtod would, storing what they give for its
// leading characters whether or not the whole line converted ("12abc" gives
// 12; the end of the file gives 0). The 16- and 8-bit readers keep the low
// bits of the signed 32-bit reading; ReadLineBool stores whether it is not 0.
// A null target is left alone (the line is still read).
void ReadLineInt32(std::FILE* stream, std::int32_t* value);
void ReadLineUInt32(std::FILE* stream, std::uint32_t* value);
void ReadLineUInt16(std::FILE* stream, std::uint16_t* value);
void ReadLineUInt8(std::FILE* stream, std::uint8_t* value);
void ReadLineDouble(std::FILE* stream, double* value);
void ReadLineBool(std::FILE* stream, bool* value);

}  // namespace common
