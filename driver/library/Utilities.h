#pragma once

// The library's text, file and system helpers. Each serves every string form
// the system has of it; where the behaviour is a common one, the common
// function serves under the library's name.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/FileNames.h"
#include "common/Profile.h"
#include "common/TextEdit.h"

namespace driver {

inline std::string YesNoText(bool flag) { return flag ? "YES" : "NO"; }

// Every blank removed.
inline std::string RemoveSpaces(std::string_view text) { return common::RemoveChar(' ', text); }
// The in-place form: the argument loses its blanks.
inline void RemoveSpaces(std::string& text) { text = common::RemoveChar(' ', text); }

// Zeros in front up to `width`, or cut to its first `width` characters; the
// argument receives the result too.
inline std::string PadTextLeft(int width, std::string& text) {
    text = common::PadLeft(width, '0', text);
    return text;
}

// Zeros appended up to `width`, or cut to `width`.
inline std::string PadTextRightZeros(int width, std::string_view text) {
    return common::PadRight(width, '0', text);
}

inline std::string ZeroText(int n) {
    return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, '0');
}

// Keeps the last `n` characters (all of a shorter text; none for n <= 0).
void KeepRightText(std::string& text, int n);

// All leading "0" characters removed.
inline std::string StripLeadingZeros(std::string_view text) {
    return common::TrimLeftChar('0', text);
}

// The characters after the first '.'; empty without one.
inline std::string FractionText(std::string_view text) { return common::TextAfter(text, "."); }

// The text before the first marker; empty when it does not occur or starts it.
inline std::string CutTextAtMarker(std::string_view text, std::string_view marker) {
    return common::TextBefore(text, marker);
}

// The file name without folder and extension.
inline std::string SplitPathBaseName(const std::string& path) { return common::FileNameStem(path); }

// True when the path names a file that opens for reading.
bool DoesFileExist(const std::string& path);

// The library runs on a current system: true.
inline bool IsVistaOrLater() { return true; }

// The integer of an INI key: false, with the value untouched, when the file,
// section or key is missing or its text is not a whole decimal number.
inline bool ReadIniValue(const std::string& file, const std::string& section,
                         const std::string& key, std::int32_t& value) {
    return common::ReadProfileInt(file, section, key, value);
}

}  // namespace driver
