#pragma once

// The program's one parameter popup: made by the first page that opens it
// (the simulator page, with stream 1's database), brought to the front by
// the next, destroyed by the main window's orderly close. Main thread only.

class QWidget;

namespace screens {

class TOrvanePopupPdbaseForm;

// Makes the popup when there is none, shows it and brings it to the front;
// none before the program made its databases.
TOrvanePopupPdbaseForm* ShowParamPopup();
// The popup, or none while it was not made.
TOrvanePopupPdbaseForm* ParamPopup();
void DestroyParamPopup();

}  // namespace screens
