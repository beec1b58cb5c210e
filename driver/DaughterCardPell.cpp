// The daughter card's Pell bit-synchronizer operations.
#include "driver/DaughterCard.h"
#include "driver/PellBitsync.h"

namespace driver {

pellbitsyncclass::pellbitsyncclass(int, int, P9080Bridge*, std::int32_t, bool, daughtercardclass&) {}

void daughtercardclass::CreatePellObject() {}
// Answers true without reading the record, and ResendDaughterSetup hands this result straight to
// its own caller on the Pell path.
bool daughtercardclass::SendCompleteBitsyncSetup(const setup::BitsyncSetupRecord&) { return true; }
// The answer is false for every combination of the five values, so a caller has to take the mode
// as not set.
bool daughtercardclass::SetFspMode(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                   std::uint32_t) {
    return false;
}
bool daughtercardclass::SetNonFspMode() { return false; }
// On false the referenced variable keeps what the caller had in it, here and in the queries below,
// so test the result before using the value.
bool daughtercardclass::GetBitsyncLockStatus(std::int32_t&) { return false; }
bool daughtercardclass::QueryPellLock(std::int32_t&) { return false; }
bool daughtercardclass::SelectBitsyncInput(std::uint32_t) { return false; }
// All three bytes keep the caller's values when the answer is false.
bool daughtercardclass::GetBitsyncOptions(std::uint8_t&, std::uint8_t&, std::uint8_t&) {
    return false;
}
bool daughtercardclass::GetProgrammedBitRate(std::uint32_t&) { return false; }
bool daughtercardclass::GetProgrammedInputCode(std::uint32_t&) { return false; }
bool daughtercardclass::GetProgrammedOutputCode(std::uint32_t&) { return false; }
bool daughtercardclass::GetProgrammedLoopBandwidth(std::uint8_t&) { return false; }
bool daughtercardclass::GetConfidenceLevel(std::uint32_t&) { return false; }
// Taking the array by reference makes the compiler check its length of four; a pointer or a
// shorter array does not compile.
bool daughtercardclass::GetOperationalStatus(std::uint8_t (&)[4]) { return false; }
bool daughtercardclass::GetLinkAnalysisStatus(std::uint8_t (&)[3]) { return false; }
bool daughtercardclass::GetBuiltInTest(std::uint8_t (&)[5]) { return false; }
bool daughtercardclass::GetLinkAnalysisBitCount(std::uint32_t&) { return false; }
bool daughtercardclass::GetLinkAnalysisErrorCount(std::uint32_t&) { return false; }
bool daughtercardclass::GetOffsetFrequency(std::string&) { return false; }
bool daughtercardclass::GetEstimatedEsNo(std::string&) { return false; }
// Neither the text nor the three bytes are written on false.
bool daughtercardclass::GetSignalVoltage(std::string&, std::uint8_t (&)[3]) { return false; }
// Has no out parameter, so the result is the answer itself.
bool daughtercardclass::HasFspOption() const { return false; }
bool daughtercardclass::GetFspCount(std::uint16_t&) { return false; }

}  // namespace driver
