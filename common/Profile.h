#pragma once

#include <cstdint>
#include <string>

namespace common {

// The one family through which settings files (options, setup files, screen
// settings) are read and written entry by entry: file, section, key, then the
// value. See ProfileStore.h and IniDocument.h for the file rules.
//
// Readers return true only when the key is present and its whole text
// converts; on false the target keeps exactly its old value, so callers
// preload the default. Writers return true when the entry is in the file.

// The text that stands for a missing file, section or key; a value that is
// literally this text reads as missing too.
inline constexpr char ProfileMissingSentinel[] = "BOGUS SECTION or KEY";

bool ReadProfileString(const std::string& file, const std::string& section, const std::string& key,
                       std::string& value);
// Decimal; beyond the 32-bit range saturates (2147483648 reads 2147483647).
bool ReadProfileInt(const std::string& file, const std::string& section, const std::string& key,
                    std::int32_t& value);
// In the given radix ("0x" accepted in radix 16); -1 reads 4294967295.
bool ReadProfileUInt(const std::string& file, const std::string& section, const std::string& key,
                     int radix, std::uint32_t& value);
// The low 16 bits of the unsigned 32-bit reading (70000 reads 4464).
bool ReadProfileUShort(const std::string& file, const std::string& section, const std::string& key,
                       int radix, std::uint16_t& value);
bool ReadProfileDouble(const std::string& file, const std::string& section, const std::string& key,
                       double& value);
// value = (text is exactly "YES"); any present text is a successful read.
bool ReadProfileBool(const std::string& file, const std::string& section, const std::string& key,
                     bool& value);

// Serves WriteProfileStringStd too. An empty text keeps the key, empty.
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);
bool WriteProfileInt(const std::string& file, const std::string& section, const std::string& key,
                     std::int32_t value);
// Radix 16: 8 hex digits, 8: 11 octal digits, 2: 32 binary digits, all with
// leading zeros and no prefix; any other radix: unsigned decimal.
bool WriteProfileIntRadix(const std::string& file, const std::string& section,
                          const std::string& key, int radix, std::uint32_t value);
// Fixed with 9 decimals, cut to 18 characters without rounding.
bool WriteProfileDouble(const std::string& file, const std::string& section, const std::string& key,
                        double value);
bool WriteProfileBool(const std::string& file, const std::string& section, const std::string& key,
                      bool value);  // "YES" / "NO"

// Ends a run of writes: everything written before is on disk afterwards.
// Serves FlushProfileCache too. False when the file does not exist.
bool FlushProfileFile(const std::string& file);

}  // namespace common
