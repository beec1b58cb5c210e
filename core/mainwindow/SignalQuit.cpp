#include "core/mainwindow/SignalQuit.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "core/mainwindow/UiBridge.h"

namespace {

// Written by the handler: a byte for the event loop, and the flag.
int signalPipe[2] = {-1, -1};
std::atomic<bool> terminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT};

// What the loop takes a signal with, and the window it closes.
QSocketNotifier* signalNotifier = nullptr;
QPointer<QWidget> windowToClose;

void OnSignal(int) {
    const int savedErrno = errno;
    terminationRequested.store(true);
    const char byte = 1;
    // Non-blocking: a flood of signals never stalls the handler.
    [[maybe_unused]] auto written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void CatchTerminationSignals() {
    if (signalPipe[0] >= 0) return;
    // Without the pipe nothing would reach the loop: the signals keep their
    // default action rather than be taken and never acted on.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t caught;
    sigemptyset(&caught);
    for (int signal : kTerminationSignals) {
        sigaction(signal, &action, nullptr);
        sigaddset(&caught, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &caught, nullptr);
}

void TakeTerminationSignalsInTheLoop() {
    if (signalPipe[0] < 0 || signalNotifier != nullptr || QCoreApplication::instance() == nullptr)
        return;
    signalNotifier =
        new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(signalNotifier, &QSocketNotifier::activated, signalNotifier, [] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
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
    // A worker made by the platform blocks the two signals: one sent to the
    // process that the main thread has not taken yet is pending here.
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int signal : kTerminationSignals) {
        if (sigismember(&pending, signal) == 1) return true;
    }
    return false;
}
