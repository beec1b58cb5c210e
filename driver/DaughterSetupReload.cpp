/*
 * Sends a daughter card's stored setup again: by the Pell path when a Pell object exists,
 * otherwise by the Wend path, and false with neither.
 */
#include "driver/DaughterSetupReload.h"

#include "driver/DaughterCard.h"
#include "driver/DecomCard.h"
#include "driver/WendDemod.h"
#include "driver/WendExports.h"

namespace driver {

bool ResendDaughterSetup(decomcardclass& card, int position) {
    daughtercardclass* daughter = card.Daughter(position);
    if (daughter == nullptr) return false;
    if (daughter->Pell() != nullptr)
        return daughter->SendCompleteBitsyncSetup(daughter->StoredBitsyncSetup());
    if (daughter->Wend() == nullptr) return false;
    // A local copy, because the send takes a non-const reference; ApplyWendCodes then gets the
    // record as the send left it.
    setup::WendSetupRecord setup = daughter->Wend()->Setup();
    if (!daughter->SendCompleteWendSetup(setup)) return false;
    ApplyWendCodes(card, setup);
    return true;
}

}  // namespace driver
