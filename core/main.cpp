#include <QApplication>
#include <QGuiApplication>
#include <string>
#include <vector>

#include "core/mainwindow/OrvaneMainUnit.h"
#include "core/mainwindow/SignalQuit.h"
#include "core/mainwindow/StartupSplash.h"
#include "core/mainwindow/UiBridge.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("ORVANE Multi-function Decommutator");
    QuitOnTerminationSignals(application);
    core::InstallUiHandlers();
    int result = 0;
    {
        // Words on screen until the main window has started its streams.
        core::mainwindow::StartupSplash splash;
        TOrvaneMainForm mainForm(std::vector<std::string>(argv + 1, argv + argc));
        if (!TerminationRequested()) {
            mainForm.show();
            result = application.exec();
        }
        // SIGTERM and SIGINT end the loop without a window close: the same
        // orderly close (a no-op when the window's close ran it).
        mainForm.CloseProgram();
    }
    core::RemoveUiHandlers();
    return result;
}
