#pragma once

// SIGTERM and SIGINT close the program in order, from the first moment of
// `main` to its end.

class QWidget;

// First thing in `main`, before any thread is made: from here on the two
// signals are blocked in every thread and taken only by the event loop,
// through a signal descriptor, so one sent stays pending, and
// `TerminationRequested` says so on every thread, until the loop has noted
// it. A launcher that left them blocked changes nothing.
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

// Whether SIGTERM or SIGINT has come: true on every thread from the moment
// one is sent, whether or not an event loop runs (it is pending until the
// loop takes it, and noted before it is taken).
bool TerminationRequested();
