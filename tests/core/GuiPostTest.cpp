// Calls posted to the GUI thread from several worker threads at once, while
// the GUI thread itself posts and repaints (as the strips' refresh does):
// each call runs once, on the GUI thread, in its poster's order. Under
// ThreadSanitizer this is the load under which Qt's own posted-event list
// showed a report (tests/tsan.supp says why that one is excused).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "MainFormFixture.h"
#include "core/mainwindow/GuiPost.h"

namespace {

using namespace std::chrono_literals;

// Runs posted calls as the main window does.
class CallReceiver : public QObject {
  protected:
    bool event(QEvent* event) override {
        core::PostedEventAcquired(event);
        if (event->type() != core::CallEvent::kType) return QObject::event(event);
        static_cast<core::CallEvent*>(event)->call();
        return true;
    }
};

TEST(GuiPostTest, CallsFromManyThreadsRunOnceEachOnTheGuiThreadInTheirPostersOrder) {
    test::StartOffscreenApplication();
    constexpr int kPosters = 4;
    constexpr int kCalls = 2000;
    CallReceiver receiver;
    QLabel strip("0");  // repainted by the GUI thread meanwhile
    strip.show();
    const std::thread::id gui = std::this_thread::get_id();
    std::array<int, kPosters> next{};  // GUI thread only
    std::atomic<int> outOfOrder{0};
    std::atomic<int> offThread{0};
    std::atomic<int> done{0};

    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kCalls; ++i) {
                core::PostCallToGui(&receiver, [&, p, i] {
                    if (std::this_thread::get_id() != gui) ++offThread;
                    if (next[p]++ != i) ++outOfOrder;
                    ++done;
                });
                if (i % 64 == 0) std::this_thread::yield();
            }
        });
    }
    const auto end = std::chrono::steady_clock::now() + 60s;
    for (int round = 0; done.load() < kPosters * kCalls; ++round) {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << done.load() << " calls ran";
        strip.setText(QString::number(round));
        strip.update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    for (std::thread& poster : posters) poster.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(done.load(), kPosters * kCalls);
    EXPECT_EQ(offThread.load(), 0);
    EXPECT_EQ(outOfOrder.load(), 0);
}

}  // namespace
