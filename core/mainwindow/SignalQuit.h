#pragma once

class QCoreApplication;

// Turns SIGTERM and SIGINT into an orderly quit of the event loop, as a close
// from the window manager would, so the program shuts down the same way.
void QuitOnTerminationSignals(QCoreApplication& application);

// A quit reaches only a running event loop. A signal taken before the main
// loop runs (the splash shows itself, or a box of the start runs its own
// loop) is kept here: `main` then closes without entering the loop.
bool TerminationRequested();
