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
#include <future>
#include <string>
#include <thread>

#include "MainFormFixture.h"
#include "core/mainwindow/UiBridge.h"
#include "platform/UiHooks.h"

namespace {

using namespace std::chrono_literals;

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

// A worker's box reaches the GUI thread as a close is asked for there: the
// close may have the GUI thread wait for that very worker (here, as soon as
// it takes the box from its queue), so the worker is answered as cancelled
// at once, and the GUI thread never shows the box. Before, the worker
// waited for the GUI thread alone: the two waited for each other.
TEST_F(UiBridgeTest, AWorkersBoxEndsWithTheCloseWithoutTheGuiThread) {
    struct CloseAsTheBoxArrives final : QObject {
        std::shared_future<int> answer;
        bool seen = false;
        bool withoutTheGuiThread = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (!seen && watched == QCoreApplication::instance() &&
                event->type() == QEvent::MetaCall) {
                seen = true;
                core::EndBoxesForClose();
                withoutTheGuiThread = answer.wait_for(5s) == std::future_status::ready;
            }
            return false;
        }
    };
    std::promise<int> answered;
    CloseAsTheBoxArrives close;
    close.answer = answered.get_future().share();
    QCoreApplication::instance()->installEventFilter(&close);
    std::thread worker([&] {
        answered.set_value(core::ShowBoxFromWorker("Retry?", "BOX", platform::kMbRetryCancel));
    });
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (close.answer.wait_for(0s) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
    }
    worker.join();
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&close);
    EXPECT_TRUE(close.seen);
    EXPECT_TRUE(close.withoutTheGuiThread) << "the worker waited for the GUI thread";
    EXPECT_EQ(close.answer.get(), platform::kIdCancel);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box was shown after all";
}

}  // namespace
