#pragma once

// The platform's message boxes and posted window messages, and the
// program's file dialogs, on Qt. Headless (the offscreen platform) boxes
// stay unattended (logged and answered at once) and file dialogs cancel.

namespace core {

void InstallUiHandlers();
void RemoveUiHandlers();

}  // namespace core
