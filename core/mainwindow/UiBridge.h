#pragma once

// The platform's message boxes, the open and save dialogs and posted window
// messages on Qt. Headless (the offscreen platform) boxes and dialogs stay
// unattended: logged and answered at once (a dialog as cancelled). A close
// asked for ends them as if cancelled.

#include <cstdint>
#include <string>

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

// A worker thread's box (what the installed box handler runs off the GUI
// thread): the GUI thread shows it and the worker waits for its answer, or
// until a close is asked for, which answers it at once as cancelled.
int ShowBoxFromWorker(const std::string& text, const std::string& caption, std::uint32_t style);

}  // namespace core
