// SIGTERM and SIGINT are taken by the program's event loop alone, and a
// thread that asks whether a close has come hears of one from the moment it
// is sent (the server link refuses every code from then on).

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <thread>

#include "MainFormFixture.h"
#include "core/mainwindow/SignalQuit.h"
#include "core/mainwindow/UiBridge.h"

namespace {

bool Pending(int signal) {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, signal) == 1;
}

// A signal stays pending until the loop takes it, and the loop notes it
// before it takes it: there is no moment in which another thread would hear
// of no close. Before, a handler took it at once and only then set its
// flag: a code the server link read in between, on a busy host, was taken
// after the close had been asked for.
TEST(SignalQuitTest, ASignalSentIsHeardOnEveryThreadFromTheMomentItIsSent) {
    test::StartOffscreenApplication();
    CatchTerminationSignals();
    TakeTerminationSignalsInTheLoop();
    ASSERT_FALSE(TerminationRequested());
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);

    EXPECT_TRUE(Pending(SIGTERM)) << "taken before the loop ran";
    bool heard = false;
    std::thread([&] { heard = TerminationRequested(); }).join();
    EXPECT_TRUE(heard);

    QCoreApplication::processEvents();
    EXPECT_FALSE(Pending(SIGTERM)) << "the loop took it";
    std::thread([&] { heard = TerminationRequested(); }).join();
    EXPECT_TRUE(heard);
    core::RemoveUiHandlers();
}

}  // namespace
