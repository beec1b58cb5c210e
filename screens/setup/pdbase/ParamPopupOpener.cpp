/*
 * Keeps one parentless parameter popup behind a guarded pointer, which turns null by itself when
 * the window is deleted.
 */
#include "screens/setup/pdbase/ParamPopupOpener.h"

#include <QPointer>

#include "screens/setup/pdbase/OrvanePopupPdbaseUnit.h"
#include "setup/pdbase/ParamDatabase.h"

namespace screens {
namespace {

QPointer<TOrvanePopupPdbaseForm> gParamPopup;

}  // namespace

TOrvanePopupPdbaseForm* ShowParamPopup() {
    if (gParamPopup.isNull()) {
        setup::pdbaseclass* databases[] = {setup::__gPDbaseAry[0].get()};
        if (databases[0] == nullptr) return nullptr;  // before start-up made the databases
        gParamPopup = new TOrvanePopupPdbaseForm(nullptr, databases, 1, 0);
    }
    gParamPopup->show();
    gParamPopup->raise();
    gParamPopup->activateWindow();
    return gParamPopup.data();
}

TOrvanePopupPdbaseForm* ParamPopup() { return gParamPopup.data(); }

// Deleting a null pointer does nothing, so a repeated call is harmless; a later ShowParamPopup
// makes a new popup.
void DestroyParamPopup() { delete gParamPopup.data(); }

}  // namespace screens
