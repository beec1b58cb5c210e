// The main window on the offscreen platform over the real driver library in
// simulation: the deferred start runs the streams, a controller command
// always leaves the busy state, and both close paths stop every thread.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/ScratchRoot.h"
#include "core/OrvaneMainUnit.h"
#include "core/WindowMessageEvent.h"
#include "core/app/ControllerCommand.h"
#include "core/cards/CardClient.h"
#include "platform/Paths.h"

namespace {

using namespace std::chrono_literals;

class MainFormTest : public test::ScratchRoot {
  protected:
    static void SetUpTestSuite() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "mainform_tests";
        static char* argv[] = {name, nullptr};
        static QApplication application(argc, argv);
    }

    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("SYSTEM/ERLOGS");
        MakeFolder("SYSTEM/HARDWARECONFIGURATION");
        WriteFile("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM",
                  "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=1\r\n");
    }

    // Runs the event loop until `done` or a generous deadline.
    template <class Done>
    static bool ProcessUntil(Done done) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    static void Post(TOrvaneMainForm& form, std::uint32_t message, std::uintptr_t w,
                     std::intptr_t l) {
        QCoreApplication::postEvent(&form, new core::WindowMessageEvent(message, w, l));
    }

    static void ExpectStreamsRunning(const TOrvaneMainForm& form) {
        ASSERT_NE(form.Cards(), nullptr);
        ASSERT_GT(form.Cards()->StreamCount(), 0);
        for (int s = 0; s < form.Cards()->StreamCount(); ++s) {
            EXPECT_TRUE(form.Cards()->Stream(s)->threadRunning) << "stream " << s;
        }
    }

    bool Exists(const char* relative) const { return std::filesystem::exists(Path(relative)); }
};

TEST_F(MainFormTest, UnknownControllerCommandLeavesTheProgramRunning) {
    TOrvaneMainForm form("");
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    Post(form, WM_CONTROLLER_COMMAND, 11, 0);
    Post(form, WM_CONTROLLER_COMMAND, 7, 0);  // stand-alone: no project to load
    QCoreApplication::processEvents();
    EXPECT_EQ(form.AppState(), core::app::kAppRunning);
    form.CloseProgram();
}

TEST_F(MainFormTest, OrderlyCloseWithStreamsRunningSavesAndStopsEverything) {
    TOrvaneMainForm form("");
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    ExpectStreamsRunning(form);
    std::this_thread::sleep_for(600ms);  // updates and blocks flow meanwhile
    Post(form, WM_CONTROLLER_CLOSE, 0, 3);
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppClosed; }));
    EXPECT_EQ(form.Cards(), nullptr);
    EXPECT_TRUE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last"));
    EXPECT_TRUE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos"));
}

TEST_F(MainFormTest, ImmediateCloseWithStreamsRunningSavesNothing) {
    TOrvaneMainForm form("");
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    ExpectStreamsRunning(form);
    std::this_thread::sleep_for(600ms);
    Post(form, WM_CONTROLLER_CLOSE, 1, 4);
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppClosed; }));
    for (int s = 0; s < form.Cards()->StreamCount(); ++s) {
        EXPECT_FALSE(form.Cards()->Stream(s)->threadRunning) << "stream " << s;
    }
    EXPECT_FALSE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaneLast.last"));
    EXPECT_FALSE(Exists("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos"));
}

}  // namespace
