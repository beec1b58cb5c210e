#include <QApplication>
#include <QGuiApplication>
#include <string>
#include <vector>

#include "core/mainwindow/OrvaneMainUnit.h"
#include "core/mainwindow/SignalQuit.h"
#include "core/mainwindow/StartupSplash.h"
#include "core/mainwindow/UiBridge.h"

int main(int argc, char* argv[]) {
    // Before anything is made: a signal from here on closes the program in
    // order, however early it comes.
    CatchTerminationSignals();
    TOrvaneMainForm::CloseAsked = TerminationRequested;
    QApplication application(argc, argv);
    QApplication::setApplicationName("ORVANE Multi-function Decommutator");
    core::InstallUiHandlers();
    // From here a signal ends whatever box or dialog is open, one of the
    // start's included, so that no box holds the close.
    TakeTerminationSignalsInTheLoop();
    int result = 0;
    {
        // Words on screen until the main window has started its streams.
        core::mainwindow::StartupSplash splash;
        // A signal taken while it starts ends its start at the next step.
        TOrvaneMainForm mainForm(std::vector<std::string>(argv + 1, argv + argc));
        if (!mainForm.StartEndedByClose()) {
            CloseOnTerminationSignals(mainForm);
            mainForm.show();
            result = application.exec();
        }
        // The orderly close when no window close ran it (a no-op when one did).
        mainForm.CloseProgram();
    }
    core::RemoveUiHandlers();
    return result;
}
