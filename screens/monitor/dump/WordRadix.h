#pragma once

// A frame word as the dump windows show it: decimal, hexadecimal, binary or
// octal, with as many digits as the word has bits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace screens::dump {

enum WordRadix : std::uint32_t { kRadixDecimal = 0, kRadixHex = 1, kRadixBinary = 2, kRadixOctal = 3 };

// Radix 0: decimal, at most 5 characters; 1: ceil(bits / 4) hexadecimal
// digits; 2: exactly `bits` binary digits; 3: ceil(bits / 3) octal digits;
// any other radix: "BADD".
std::string FormatWordRadix(std::uint32_t value, std::int32_t bits, std::uint32_t radix);

// The text in radix 1 (hexadecimal), 2 (binary), 3 (octal), or decimal for
// any other; nothing when it is not a whole number in that radix.
std::optional<std::uint32_t> ParseWordRadix(std::string_view text, std::uint32_t radix);

// The value a cell shows: a word shorter than 16 bits stands right-aligned
// unless the frame's words come left-aligned (eWordAlignment 0), when it is
// shifted down to its bits. Only the word's own bits count: anything above
// them in its slot (a simulated word set wider than its length, a foreign
// frame source) is not shown, so the text never holds a wider value's top
// digits.
std::uint32_t AlignedWordValue(std::uint16_t word, std::int32_t bits, std::uint32_t wordAlignment);

}  // namespace screens::dump
