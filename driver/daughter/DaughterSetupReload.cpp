/*
 * Replays a kept setup to whichever daughter device is present, trying Pell before Wend and
 * reporting whether the send succeeded.
 */
#include "driver/daughter/DaughterSetupReload.h"

#include "driver/daughter/DaughterCard.h"
#include "driver/card/DecomCard.h"
#include "driver/daughter/WendDemod.h"
#include "driver/exports/WendExports.h"

namespace driver {

bool ResendDaughterSetup(decomcardclass& card, int position) {
    daughtercardclass* daughter = card.Daughter(position);
    if (daughter == nullptr) return false;
    if (daughter->Pell() != nullptr)
        return daughter->SendCompleteBitsyncSetup(daughter->StoredBitsyncSetup());
    if (daughter->Wend() == nullptr) return false;
    setup::WendSetupRecord setup = daughter->Wend()->Setup();
    if (!daughter->SendCompleteWendSetup(setup)) return false;
    // Reached only after the setup send succeeded, so a refused setup leaves the codes unapplied.
    ApplyWendCodes(card, setup);
    return true;
}

}  // namespace driver
