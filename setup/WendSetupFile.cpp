/*
 * Moves the Wend setup record between memory and a binary stream as raw bytes. Reading ends in the
 * limiter, so a record filled from a short or odd file still has its listed fields in range.
 */
#include "setup/WendSetupFile.h"

#include <algorithm>
#include <cstdint>

#include "setup/CodeNames.h"

namespace setup {
namespace {

constexpr std::int64_t kWendMinBitRate = 30'000;

// The field read as a signed number, held to the range.
void Clamp(std::uint32_t& field, std::int64_t low, std::int64_t high) {
    // 0xFFFFFFFF reads as -1 and so becomes the low limit, not the high one.
    const std::int64_t value = static_cast<std::int32_t>(field);
    field = static_cast<std::uint32_t>(std::clamp(value, low, high));
}

}  // namespace

void LimitWendSetupRecord(WendSetupRecord& record) {
    Clamp(record.FmDemodIndex, 0, 15);
    Clamp(record.DemodType, 0, 1);
    Clamp(record.BitsyncLoopBw, 0, 8);
    // DemodType must be limited before this line, since it picks the ceiling: a stored 7 has
    // become 1 here and allows 23,000,000.
    Clamp(record.BitRate, kWendMinBitRate, WendMaxBitRate(record.DemodType));
    // The pages name the codes from their tables.
    Clamp(record.InputCode, 0, static_cast<std::int64_t>(kPcmCodeNames.size()) - 1);
    Clamp(record.OutputCode, 0, static_cast<std::int64_t>(kShortPcmCodeNames.size()) - 1);
}

bool ReadWendSetupRecord(std::FILE* file, WendSetupRecord& record) {
    if (file != nullptr) std::fread(&record, 1, sizeof(record), file);
    LimitWendSetupRecord(record);
    return true;
}

bool WriteWendSetupRecord(std::FILE* file, const WendSetupRecord& record) {
    return file != nullptr && std::fwrite(&record, 1, sizeof(record), file) == sizeof(record);
}

}  // namespace setup
