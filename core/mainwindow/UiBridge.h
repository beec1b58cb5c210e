#pragma once

// The platform's message boxes, the open and save dialogs and posted window
// messages on Qt. Headless (the offscreen platform) boxes and dialogs stay
// unattended: logged and answered at once (a dialog as cancelled). A close
// asked for ends them as if cancelled.

namespace core {

void InstallUiHandlers();
// Also forgets a close asked for (`EndBoxesForClose`).
void RemoveUiHandlers();

// A close asked for from outside the window (a termination signal), on the
// GUI thread: every box, dialog, prompt and context menu open ends as if
// cancelled (a box answers Cancel where it has one, else its default button;
// a dialog is cancelled), so the step that showed it unwinds. From then on
// none is waited on: a box is logged and answered so at once, on any thread,
// a file dialog is cancelled at once, and any other dialog or menu is given
// up as soon as its loop runs.
void EndBoxesForClose();

}  // namespace core
