#include "core/mainwindow/SignalQuit.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace {

int signalPipe[2] = {-1, -1};
bool terminationRequested = false;  // GUI thread only

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = write(signalPipe[1], &byte, 1);  // async-signal-safe
}

}  // namespace

void QuitOnTerminationSignals(QCoreApplication& application) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [&application] {
        char byte;
        [[maybe_unused]] auto got = read(signalPipe[0], &byte, 1);
        terminationRequested = true;
        application.quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TerminationRequested() { return terminationRequested; }
