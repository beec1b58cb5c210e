#pragma once

// The main window's tests: the offscreen platform, and a scratch root with
// one simulated card for the real driver library.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "common/ScratchRoot.h"
#include "core/app/ControllerCommand.h"
#include "core/cards/CardClient.h"
#include "core/mainwindow/OrvaneMainUnit.h"
#include "core/mainwindow/UiBridge.h"
#include "core/mainwindow/WindowMessageEvent.h"
#include "support/OffscreenApplication.h"

namespace test {

// The one application object of the test program. It goes when the tests
// end, before the statics Qt makes on the way (a tool window's input devices)
// are destroyed at exit.
inline std::unique_ptr<OffscreenApplication> gOffscreenApplication;

class OffscreenApplicationEnvironment : public ::testing::Environment {
  public:
    void TearDown() override { gOffscreenApplication.reset(); }
};

inline void StartOffscreenApplication() {
    static char name[] = "mainform_tests";
    if (gOffscreenApplication != nullptr) return;
    gOffscreenApplication = std::make_unique<OffscreenApplication>(name);
    ::testing::AddGlobalTestEnvironment(new OffscreenApplicationEnvironment);
}

class MainFormFixture : public ScratchRoot {
  protected:
    static void SetUpTestSuite() { StartOffscreenApplication(); }

    // A close in a test ends the boxes and dialogs of every later one too,
    // as the program's ends them until it exits: each test starts afresh.
    void TearDown() override {
        core::RemoveUiHandlers();
        ScratchRoot::TearDown();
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
    static bool ProcessUntil(Done done,
                             std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // Shown and running (virtual cards under a sanitizer take a while to open).
    static void StartRunning(TOrvaneMainForm& form) {
        form.show();
        ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; },
                                 std::chrono::seconds(120)));
    }

    // Answers the next prompt (a number or a text) with `text` once it shows.
    static void AnswerNextPrompt(const QString& text) {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, text] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            dialog->setTextValue(text);
            dialog->accept();
            poll->deleteLater();
        });
        poll->start(20);
    }

    static void Post(TOrvaneMainForm& form, std::uint32_t message, std::uintptr_t w,
                     std::intptr_t l) {
        QCoreApplication::postEvent(&form, new core::WindowMessageEvent(message, w, l));
    }

    static void ExpectStreamsRunning(const TOrvaneMainForm& form, bool running = true) {
        ASSERT_NE(form.Cards(), nullptr);
        ASSERT_GT(form.Cards()->StreamCount(), 0);
        for (int s = 0; s < form.Cards()->StreamCount(); ++s) {
            EXPECT_EQ(form.Cards()->Stream(s)->threadRunning, running) << "stream " << s;
        }
    }

    std::string Log() const { return ReadFile("SYSTEM/ERLOGS/Orvane.Log"); }
};

}  // namespace test
