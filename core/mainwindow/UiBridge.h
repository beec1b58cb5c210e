#pragma once

// The platform's message boxes and posted window messages on Qt. Headless
// (the offscreen platform) boxes stay unattended: logged and answered at once.

namespace core {

void InstallUiHandlers();
void RemoveUiHandlers();

}  // namespace core
