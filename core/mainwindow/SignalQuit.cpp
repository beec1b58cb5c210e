#include "core/mainwindow/SignalQuit.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <csignal>

#include "core/mainwindow/UiBridge.h"

namespace {

// Readable while one of the two signals is pending; reading takes it.
int signalDescriptor = -1;
// Noted by the loop before it takes a signal.
std::atomic<bool> terminationRequested{false};

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT};

// What the loop takes a signal with, and the window it closes.
QSocketNotifier* signalNotifier = nullptr;
QPointer<QWidget> windowToClose;

sigset_t TerminationSignals() {
    sigset_t caught;
    sigemptyset(&caught);
    for (int signal : kTerminationSignals) sigaddset(&caught, signal);
    return caught;
}

}  // namespace

// A handler that set a flag left a moment, on a busy host, in which the
// signal was no longer pending and the flag not yet set: a server's code read
// then was taken after the close had been asked for. Kept pending until the
// loop has noted it, a signal is seen from the moment it is sent.
void CatchTerminationSignals() {
    if (signalDescriptor >= 0) return;
    const sigset_t caught = TerminationSignals();
    pthread_sigmask(SIG_BLOCK, &caught, nullptr);
    signalDescriptor = signalfd(-1, &caught, SFD_NONBLOCK | SFD_CLOEXEC);
    // Without the descriptor nothing would reach the loop: the signals keep
    // their default action rather than be taken and never acted on.
    if (signalDescriptor < 0) pthread_sigmask(SIG_UNBLOCK, &caught, nullptr);
}

void TakeTerminationSignalsInTheLoop() {
    if (signalDescriptor < 0 || signalNotifier != nullptr ||
        QCoreApplication::instance() == nullptr)
        return;
    signalNotifier =
        new QSocketNotifier(signalDescriptor, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(signalNotifier, &QSocketNotifier::activated, signalNotifier, [] {
        terminationRequested.store(true);
        signalfd_siginfo taken{};
        while (read(signalDescriptor, &taken, sizeof taken) == sizeof taken) {
        }
        // A box's own loop may have taken it: the box ends, and the command
        // that showed it returns before the window's close runs.
        core::EndBoxesForClose();
        // What the window manager's close runs: the window keeps the places
        // of its setup and analysis windows, then quits, which closes them.
        if (windowToClose) windowToClose->close();
    });
    QObject::connect(signalNotifier, &QObject::destroyed, [] { signalNotifier = nullptr; });
}

void CloseOnTerminationSignals(QWidget& window) {
    TakeTerminationSignalsInTheLoop();
    windowToClose = &window;
}

bool TerminationRequested() {
    if (terminationRequested.load()) return true;
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int signal : kTerminationSignals) {
        if (sigismember(&pending, signal) == 1) return true;
    }
    return false;
}
