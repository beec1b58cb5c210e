/*
 * Supplies neutral answers for links without decommutator queries, and builds multi-byte transfers
 * from a derived link's WriteByte and ReadByte.
 */
#include "bitsync/links/TarnCom.h"

namespace bitsync {

std::uint8_t TTarnCom::GetDecomFrameLockState(int, int, std::int32_t&, std::int32_t&,
                                              std::uint8_t&, std::uint8_t&, std::int32_t&,
                                              std::uint64_t&) {
    return 0;
}

std::uint8_t TTarnCom::GetSysParams(int, std::int32_t& p1, std::int32_t& p2, std::int32_t&,
                                    std::int32_t&, std::int32_t&) {
    p1 = 0;
    p2 = 0;
    return 0;
}

bool TTarnCom::WriteEachByte(const std::uint8_t* bytes, int count) {
    int total = 0;
    while (total < count && WriteByte(bytes[total])) ++total;
    // Stored on failure too: when the third of five bytes fails, LastWritten() gives 2.
    written_ = total;
    return total == count;
}

bool TTarnCom::ReadEachByte(std::uint8_t* bytes, int count) {
    for (int i = 0; i < count; ++i)
        if (!ReadByte(bytes[i])) return false;
    // Set after a full read only; a short one leaves LastRead() as it was.
    read_ = count;
    return true;
}

}  // namespace bitsync
