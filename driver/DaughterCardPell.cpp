// The daughter card's Pell bit-synchronizer operations.
#include "driver/DaughterCard.h"
#include "driver/PellBitsync.h"

namespace driver {

pellbitsyncclass::pellbitsyncclass(int, int, P9080Bridge*, std::int32_t, bool, daughtercardclass&) {}

void daughtercardclass::CreatePellObject() {}
bool daughtercardclass::SendCompleteBitsyncSetup(const setup::BitsyncSetupRecord&) { return true; }
bool daughtercardclass::SetFspMode(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                   std::uint32_t) {
    return false;
}
bool daughtercardclass::SetNonFspMode() { return false; }
bool daughtercardclass::GetBitsyncLockStatus(std::int32_t&) { return false; }
bool daughtercardclass::QueryPellLock(std::int32_t&) { return false; }
bool daughtercardclass::SelectBitsyncInput(std::uint32_t) { return false; }

}  // namespace driver
