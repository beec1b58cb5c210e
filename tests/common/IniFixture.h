#pragma once

#include <string>

namespace test {

// One profile file with what real files hold: mixed case, blanks around
// names and values, quotes, duplicate keys and sections, junk lines, CR LF
// and LF line ends, and no line end after the last line.
inline const std::string kMixedIni =
    "; Orvane settings\r\n"
    "stray=before any section\r\n"
    "[Options]\r\n"
    "  Colour  =  Blue  \r\n"
    "NAME=\"  quoted value  \"\r\n"
    "single='x'\r\n"
    "half=\"open\r\n"
    "colour=Red\r\n"
    "Empty=\r\n"
    "this line has no equals sign\r\n"
    "; Hidden=commented out\r\n"
    "Path=C:\\A=B\r\n"
    "Bogus=BOGUS SECTION or KEY\r\n"
    "Count=12\r\n"
    "\r\n"
    "[ Stream 1 ]\n"
    "Rate = 1024000\n"
    "[broken\n"
    "orphan=1\n"
    "[OPTIONS]\r\n"
    "Extra=only in the second\r\n"
    "colour=Green\r\n"
    "[Last]\r\n"
    "tail=end";

}  // namespace test
