#pragma once

// The numeric prompts: one number asked for in a small modal dialog, read
// in several written forms and kept inside a range (common/prompts/ holds
// the reading).

#include <QString>
#include <cstdint>
#include <string>

// The standard input-query dialog, centred on the screen: true when OK was
// pressed, with the edit's text in `text` (which also gives the starting text).
bool InputQuery(const QString& caption, const QString& prompt, QString& text);

// Asks for a value between the limits (given in either order) in the radix:
// 2, 8, 10, 16, or -16 for hexadecimal shown with "0x". True when the value
// holds an accepted number, clamped with the warning beep when it lay
// outside (also after Cancel); false, value unchanged, for a text no rule
// reads. `cancelled`, when given, tells whether the operator cancelled.
bool InputIntegerInRange(const std::string& prompt, std::int32_t& value, std::int32_t upper,
                         std::int32_t lower, int radix, bool* cancelled = nullptr);
bool InputUnsignedInRange(const std::string& prompt, std::uint32_t& value, std::uint32_t upper,
                          std::uint32_t lower, int radix, bool* cancelled = nullptr);
