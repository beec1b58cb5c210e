// The daughter card's Wend demodulator operations.
#include "driver/DaughterCard.h"
#include "driver/WendDemod.h"

namespace driver {

wenddemodclass::wenddemodclass(int) {}

void daughtercardclass::CreateWendObject() {}
// A false result makes ResendDaughterSetup stop before it applies the Wend codes to the card.
bool daughtercardclass::SendCompleteWendSetup(setup::WendSetupRecord&) { return false; }
bool daughtercardclass::SendWendResetCmd() { return false; }
bool daughtercardclass::ReadWendStatus(setup::WendStatusRecord&) { return false; }
// A billion seconds is about 31.7 years, older than any ordinary age limit for a status.
double daughtercardclass::SecondsSinceWendStatus() const { return 1e9; }

}  // namespace driver
