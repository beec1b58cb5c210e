// The daughter card's Tarn byte link and input routing.
#include "driver/DaughterCard.h"
#include "driver/TarnLink.h"

namespace driver {

tarnclass::tarnclass(int, std::int32_t, P9080Bridge*) {}

void daughtercardclass::CreateTarnObject() {}
void daughtercardclass::FinishTarnConstruction() {}
// False leaves the byte unwritten, so the caller's variable must not be taken for received data.
bool daughtercardclass::ReadTARNByte(std::uint8_t&) { return false; }
bool daughtercardclass::WriteTARNStrobe(std::uint8_t) { return false; }
bool daughtercardclass::WriteTarnBytes(const std::uint8_t*, int) { return false; }
// On false the reply buffer is untouched, and whatever it held before the call is not a reply.
bool daughtercardclass::TarnTransact(std::uint8_t*, int, std::uint8_t*, int) { return false; }
bool daughtercardclass::InitTarnLink(std::int32_t&) { return false; }
// The result has to be tested first, since the status argument is not set on false.
bool daughtercardclass::ReadTarnLockStatus(std::int32_t&) { return false; }
bool daughtercardclass::SetTarnPcmOutput(std::uint32_t, std::uint8_t) { return false; }
bool daughtercardclass::SetOrvaInputRouting(int, int, int) { return false; }
bool daughtercardclass::ReadTarnSettings() { return false; }

}  // namespace driver
