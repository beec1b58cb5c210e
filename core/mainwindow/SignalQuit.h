#pragma once

// SIGTERM and SIGINT close the program in order, from the first moment of
// `main` to its end.

class QWidget;

// First thing in `main`, before anything is made: from here on each signal
// is remembered (`TerminationRequested`) and kept for the event loop. The
// two signals are unblocked too: a launcher may leave them blocked, and they
// would then never reach the program.
void CatchTerminationSignals();

// Once the application object exists, before anything that may show a box:
// a signal is taken in whatever event loop runs, the program's or a box's
// (one during the start included), and ends every box and dialog open as if
// cancelled, and those shown later at once (`core::EndBoxesForClose`), so the
// step that showed one unwinds. Then it closes the window handed to
// `CloseOnTerminationSignals`, when there is one; a start it ended closes as
// the start's own look-outs say.
void TakeTerminationSignalsInTheLoop();

// Once the main window exists: a signal runs the window's own close, as the
// window manager's close does, so the window saves what its other windows
// show before anything closes them. One taken before the call and not yet
// taken in a loop is run at the loop's first turn.
void CloseOnTerminationSignals(QWidget& window);

// Whether SIGTERM or SIGINT has come: set by the handler itself, whether or
// not an event loop runs, and on a platform thread (which blocks the two)
// true from the moment one is sent, before the main thread has taken it.
bool TerminationRequested();
