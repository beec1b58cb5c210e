#pragma once

#include <cstdint>

namespace setup {

// The time tag of a frame header (FrameHeader.h). Seconds count from day 0 of the
// year (day 1 starts at 86,400), so the difference of two tags is the time
// between them. BCD nibbles are taken as they stand: a nibble above 9 adds its
// value times the digit's weight.

// The tag as seconds, the counter (status & 0x3FF) and the two status flags as
// 2 (bit set) or 1 (clear). Nothing is written when frame is null.
void DecodeTimeTag(const void* frame, double& seconds, std::uint32_t& flag13,
                   std::uint32_t& counter, std::uint32_t& flag14);

// The same decoding with the flags as 1 (set) or 0 (clear), for the frame dumps.
void DecodeDumpTimeTag(const void* frame, double& seconds, std::uint32_t& counter,
                       std::uint8_t& flag13, std::uint8_t& flag14);

// Writes the four time-tag words of one frame header (tag points at the
// header's first word) for a time in seconds of the year. Microseconds are
// rounded to the nearest, half-way down; a round-up to a whole second carries
// into the seconds, minutes, hours and day. A time with no BCD form (negative,
// not a number, day 1000 or later) writes a zero tag, never digits above 9.
void PackTimeTag(std::uint16_t* tag, double seconds);

}  // namespace setup
