#pragma once

// The whole program with the setup windows: the main window running on the
// offscreen platform, its first stream's setup window, and the program's
// numeric prompts answered as they show.

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include "MainFormFixture.h"
#include "core/app/ControllerCommand.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"

namespace test {

class SetupWindowsTest : public MainFormFixture {
  protected:
    static void StartRunning(TOrvaneMainForm& form) {
        form.show();
        ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    }

    static screens::cardsetup::TMfCardSetupMMIForm* SetupWindow(TOrvaneMainForm& form) {
        return form.findChild<screens::cardsetup::TMfCardSetupMMIForm*>();
    }

    // Answers the next numeric prompt with `text` once it shows.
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
};

}  // namespace test
