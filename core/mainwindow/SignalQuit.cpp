#include "core/mainwindow/SignalQuit.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace {

// Written by the handler: a byte for the event loop, and the flag.
int signalPipe[2] = {-1, -1};
std::atomic<bool> terminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT};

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

void CloseOnTerminationSignals(QWidget& window) {
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        // What the window manager's close runs: the window keeps the places
        // of its setup and analysis windows, then quits, which closes them.
        window.close();
    });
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
