// A close asked for from outside (a termination signal) ends every dialog,
// prompt and menu of the program as if cancelled: one open when it comes,
// and one shown after it as soon as its loop runs, so no handler waits for
// an operator on the way to the close. (The boxes and file dialogs of the
// platform's hooks are the program's on a display: tests/e2e.)

#include <gtest/gtest.h>

#include <QDialog>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "MainFormFixture.h"
#include "core/mainwindow/UiBridge.h"

namespace {

class UiBridgeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { test::StartOffscreenApplication(); }
    void TearDown() override { core::RemoveUiHandlers(); }
};

TEST_F(UiBridgeTest, ACloseEndsTheDialogsAndMenusOpenAndThoseShownAfterIt) {
    struct Row {
        const char* what;
        // Runs its loop; true when it ended as cancelled.
        std::function<bool()> run;
    };
    const Row rows[] = {
        {"a prompt",
         [] {
             QInputDialog prompt;
             prompt.setTextValue("typed");
             return prompt.exec() == QDialog::Rejected;
         }},
        {"a page's dialog", [] { return QDialog().exec() == QDialog::Rejected; }},
        {"a context menu",
         [] {
             QMenu menu;
             menu.addAction("Item");
             return menu.exec(QPoint(10, 10)) == nullptr;
         }},
    };
    for (const Row& row : rows) {
        for (const bool shownAfter : {false, true}) {
            SCOPED_TRACE(std::string(row.what) +
                         (shownAfter ? ", shown after the close" : ", open"));
            core::RemoveUiHandlers();
            if (shownAfter) core::EndBoxesForClose();
            QTimer asked;
            asked.setSingleShot(true);
            QObject::connect(&asked, &QTimer::timeout, [] { core::EndBoxesForClose(); });
            if (!shownAfter) asked.start(50);
            // Only a loop the close left running meets this.
            bool waited = false;
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, [&waited] {
                waited = true;
                if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            });
            watchdog.start(std::chrono::seconds(10));
            EXPECT_TRUE(row.run());
            EXPECT_FALSE(waited) << "it waited for an operator";
        }
    }
}

}  // namespace
