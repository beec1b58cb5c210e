#include <QApplication>

#include "core/OrvaneMainUnit.h"
#include "core/SignalQuit.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QuitOnTerminationSignals(application);
    TOrvaneMainForm mainForm;
    mainForm.show();
    return application.exec();
}
