/*
 * Computes a reflected CRC of either width by table, eight bytes a step and the remaining bytes
 * one by one. The constructor fills the tables, and Compute only reads them, so one object serves
 * many buffers.
 */
#include "screens/monitor/analysis/KelCrc.h"

namespace screens::analysis {
namespace {

constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320u;
constexpr std::uint32_t kCrc16Polynomial = 0xA001u;

constexpr std::array<std::uint32_t, 256> ReflectedTable(std::uint32_t polynomial) {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit) entry = (entry & 1u) ? (entry >> 1) ^ polynomial : entry >> 1;
        table[i] = entry;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrc16Table = ReflectedTable(kCrc16Polynomial);
// Entry 128 is shifted seven times down to 1, and the eighth step leaves the polynomial itself,
// 0xA001.
static_assert(kCrc16Table[1] == 0xC0C1u && kCrc16Table[128] == 0xA001u);

}  // namespace

const std::array<std::uint32_t, 256>& Crc16Table() { return kCrc16Table; }

kelcrcclass::kelcrcclass(bool crc32) : crc32_(crc32 ? 1 : 0) {
    slices_[0] = crc32 ? ReflectedTable(kCrc32Polynomial) : kCrc16Table;
    for (std::size_t k = 1; k < slices_.size(); ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = slices_[k - 1][i];
            // Runs the entry of the table before through one more zero byte.
            slices_[k][i] = (previous >> 8) ^ slices_[0][previous & 0xFFu];
        }
    }
}

std::uint32_t kelcrcclass::Compute(const std::uint8_t* data, std::int32_t length,
                                   std::uint32_t start) const {
    if (data == nullptr) return start;
    const std::uint32_t final = crc32_ ? kCrc32Start : kCrc16Start;
    if (length <= 0) return start ^ final;
    // The register holds 32 bits for CRC-32, 16 for CRC-16 (a byte a step
    // never carries more of the start along).
    std::uint32_t crc = crc32_ ? start : start & 0xFFFFu;
    const auto word = [](const std::uint8_t* p) {
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
    };
    const auto& t = slices_;
    std::int32_t i = 0;
    for (; i + kSlices <= length; i += kSlices) {
        // The register goes into the first bytes of the step; for CRC-16 its upper half is zero,
        // so only two bytes change.
        const std::uint32_t low = word(data + i) ^ crc;
        const std::uint32_t high = word(data + i + 4);
        // The earliest byte has seven more behind it in the step and so uses table 7, the last
        // byte table 0.
        crc = t[7][low & 0xFFu] ^ t[6][low >> 8 & 0xFFu] ^ t[5][low >> 16 & 0xFFu] ^ t[4][low >> 24] ^
              t[3][high & 0xFFu] ^ t[2][high >> 8 & 0xFFu] ^ t[1][high >> 16 & 0xFFu] ^ t[0][high >> 24];
    }
    // A length of 20 takes two steps of eight above and leaves four bytes here.
    for (; i < length; ++i) crc = t[0][(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ final;
}

}  // namespace screens::analysis
