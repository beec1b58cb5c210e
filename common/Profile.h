#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/IniDocument.h"
#include "common/TextArena.h"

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

// The texts the writers above put in the file.
std::string ProfileIntText(std::int32_t value);
std::string ProfileIntRadixText(int radix, std::uint32_t value);
std::string ProfileDoubleText(double value);
// The 9-decimal text when it reads back as the very same value, else the
// shortest text that does (exponent notation for small values: "1e-10").
std::string ProfileExactDoubleText(double value);

// Writes for one file gathered and put in place with one replacement of the
// file (StoreProfileValues): the same texts as the writers above, but a run
// of N writes costs one rewrite instead of N, and a failure leaves the file
// as it was.
class ProfileWriteBatch {
  public:
    explicit ProfileWriteBatch(std::string file) : file_(std::move(file)) {}
    // The edits point into texts_, so a batch cannot be copied; a move keeps
    // every text where it is.

    void WriteString(const std::string& section, const std::string& key, std::string value);
    void WriteInt(const std::string& section, const std::string& key, std::int32_t value);
    void WriteIntRadix(const std::string& section, const std::string& key, int radix,
                       std::uint32_t value);
    void WriteDouble(const std::string& section, const std::string& key, double value);
    void WriteExactDouble(const std::string& section, const std::string& key, double value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    // Writes everything gathered. False, with the reason, when the file could
    // not be written; `refused` lists the keys that could not be stored
    // (line breaks and the like) while the rest was written.
    bool Commit(std::string* reason = nullptr, std::vector<std::string>* refused = nullptr);
    // As Commit, but the file afterwards holds only what was gathered: a file
    // rebuilt whole, whose old entries go with the same one replacement.
    bool CommitWholeFile(std::string* reason = nullptr,
                         std::vector<std::string>* refused = nullptr);
    // Whether every entry gathered can be stored (IniDocument::CanStore), for
    // files that must hold all of them (exports); when not, the reason names
    // the first that cannot.
    bool AllStorable(std::string* reason = nullptr) const;

  private:
    bool Store(bool wholeFile, std::string* reason, std::vector<std::string>* refused);

    std::string file_;
    TextArena texts_;  // owns what the edits point to
    std::vector<IniEdit> edits_;
};

// Ends a run of writes: everything written before is on disk afterwards.
// Serves FlushProfileCache too. False when the file does not exist.
bool FlushProfileFile(const std::string& file);

}  // namespace common
