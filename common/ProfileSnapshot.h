#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/IniDocument.h"

namespace common {

// Many keys of one profile file read from a single reading of it, with the
// conversions and missing-key rules of the ReadProfile... family (Profile.h):
// a reader is true only when the key is present and converts whole, and on
// false the value keeps what it held. Setup files of thousands of keys read
// in one pass this way.
class ProfileSnapshot {
  public:
    explicit ProfileSnapshot(const std::string& file);

    bool Exists() const { return document_ != nullptr; }
    const std::string& File() const { return file_; }

    bool ReadString(std::string_view section, std::string_view key, std::string& value) const;
    bool ReadInt(std::string_view section, std::string_view key, std::int32_t& value) const;
    bool ReadUInt(std::string_view section, std::string_view key, int radix,
                  std::uint32_t& value) const;
    bool ReadUShort(std::string_view section, std::string_view key, int radix,
                    std::uint16_t& value) const;
    bool ReadBool(std::string_view section, std::string_view key, bool& value) const;

  private:
    std::optional<std::string_view> Present(std::string_view section, std::string_view key) const;

    std::string file_;
    std::shared_ptr<const IniDocument> document_;
    // Where the last key read was found: keys read in the file's order are
    // found there without a hash look-up. So one snapshot serves one thread.
    mutable std::size_t next_ = 0;
};

}  // namespace common
