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

}  // namespace bitsync
