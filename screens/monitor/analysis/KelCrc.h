#pragma once

// `kelcrcclass`: a table-driven CRC over bytes, either the reflected CRC-32
// (polynomial 0xEDB88320, the table built at construction) or the reflected
// CRC-16 of polynomial 0x8005 (the constant 0xA001 table). With the start
// values 0xFFFFFFFF and 0xFFFF the results are CRC-32/ISO-HDLC and
// CRC-16/USB.

#include <array>
#include <cstddef>
#include <cstdint>

namespace screens::analysis {

inline constexpr std::uint32_t kCrc32Start = 0xFFFFFFFFu;
inline constexpr std::uint32_t kCrc16Start = 0xFFFFu;

// The CRC-16 table: entry i is i run through eight reflected steps of 0xA001.
const std::array<std::uint32_t, 256>& Crc16Table();

class kelcrcclass {
  public:
    explicit kelcrcclass(bool crc32);

    bool Crc32() const { return crc32_ != 0; }
    std::uint32_t TableEntry(int index) const { return slices_[0][static_cast<std::size_t>(index)]; }

    // The CRC of `length` bytes from `start`: with no data the start value
    // unchanged, with a length of 0 or less the start value XOR the final
    // value.
    std::uint32_t Compute(const std::uint8_t* data, std::int32_t length, std::uint32_t start) const;

  private:
    // Table k carries a byte through k more bytes of zeros: eight bytes are
    // taken a step (a frame's check ran a byte a step, latency bound).
    static constexpr int kSlices = 8;
    using Table = std::array<std::uint32_t, 256>;

    std::array<Table, kSlices> slices_{};  // slices_[0] is the table
    std::uint8_t crc32_ = 0;
};

}  // namespace screens::analysis
