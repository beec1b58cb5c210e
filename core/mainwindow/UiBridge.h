#pragma once

// The platform's message boxes, the open and save dialogs and posted window
// messages on Qt. Headless (the offscreen platform) boxes and dialogs stay
// unattended: logged and answered at once (a dialog as cancelled).

namespace core {

void InstallUiHandlers();
void RemoveUiHandlers();

}  // namespace core
