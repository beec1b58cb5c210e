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
static_assert(kCrc16Table[1] == 0xC0C1u && kCrc16Table[128] == 0xA001u);

}  // namespace

const std::array<std::uint32_t, 256>& Crc16Table() { return kCrc16Table; }

kelcrcclass::kelcrcclass(bool crc32)
    : table_(crc32 ? ReflectedTable(kCrc32Polynomial) : kCrc16Table), crc32_(crc32 ? 1 : 0) {}

std::uint32_t kelcrcclass::Compute(const std::uint8_t* data, std::int32_t length,
                                   std::uint32_t start) const {
    if (data == nullptr) return start;
    const std::uint32_t final = crc32_ ? kCrc32Start : kCrc16Start;
    if (length <= 0) return start ^ final;
    // The shifted-out part keeps 24 bits for CRC-32, 8 for CRC-16.
    const std::uint32_t keep = crc32_ ? 0x00FFFFFFu : 0x000000FFu;
    std::uint32_t crc = start;
    for (std::int32_t i = 0; i < length; ++i) {
        crc = table_[(crc ^ data[i]) & 0xFFu] ^ ((crc >> 8) & keep);
    }
    return crc ^ final;
}

}  // namespace screens::analysis
