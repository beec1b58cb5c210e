#pragma once

class QCoreApplication;

// Turns SIGTERM and SIGINT into an orderly quit of the event loop, as a close
// from the window manager would, so the program shuts down the same way.
void QuitOnTerminationSignals(QCoreApplication& application);
