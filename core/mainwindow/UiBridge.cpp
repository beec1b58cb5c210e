#include "core/mainwindow/UiBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "common/FileDialogs.h"
#include "common/ProgramLog.h"
#include "core/mainwindow/GuiPost.h"
#include "platform/UiHooks.h"

namespace core {
namespace {

struct BoxButtons {
    std::uint32_t style;
    QMessageBox::StandardButtons buttons;
};

constexpr BoxButtons kBoxButtons[] = {
    {platform::kMbOk, QMessageBox::Ok},
    {platform::kMbOkCancel, QMessageBox::Ok | QMessageBox::Cancel},
    {platform::kMbAbortRetryIgnore, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore},
    {platform::kMbYesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
    {platform::kMbYesNo, QMessageBox::Yes | QMessageBox::No},
    {platform::kMbRetryCancel, QMessageBox::Retry | QMessageBox::Cancel},
};

struct BoxAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

constexpr BoxAnswer kBoxAnswers[] = {
    {QMessageBox::Ok, platform::kIdOk},         {QMessageBox::Cancel, platform::kIdCancel},
    {QMessageBox::Abort, platform::kIdAbort},   {QMessageBox::Retry, platform::kIdRetry},
    {QMessageBox::Ignore, platform::kIdIgnore}, {QMessageBox::Yes, platform::kIdYes},
    {QMessageBox::No, platform::kIdNo},
};

QMessageBox::Icon BoxIcon(std::uint32_t style) {
    switch (style & platform::kMbIconMask) {
        case platform::kMbIconStop:
            return QMessageBox::Critical;
        case platform::kMbIconQuestion:
            return QMessageBox::Question;
        case platform::kMbIconExclamation:
            return QMessageBox::Warning;
        default:
            return QMessageBox::Information;
    }
}

// Set once a close is asked for; the box handler reads it on any thread.
std::atomic<bool> boxesEnded{false};

// The workers' boxes handed to the GUI thread: answered, or ended by a close.
std::mutex workerBoxes;
std::condition_variable workerBoxAnswered;

void LogForClose(const std::string& what) {
    common::WriteLogText("A close was asked for: " + what, 0);
}

// What a close gives up: a modal dialog (a box, a file dialog, a prompt, a
// page's dialog) or a menu, each of which runs its own loop.
bool EndsWithTheClose(const QWidget& widget) {
    return widget.isWindow() && (widget.isModal() || widget.windowType() == Qt::Popup);
}

// Its loop returns, and the step that showed it sees a cancel.
void GiveUp(QWidget& window) {
    if (!window.isVisible()) return;
    const QString title = window.windowTitle();
    LogForClose((title.isEmpty() ? std::string(window.metaObject()->className())
                                 : "\"" + title.toStdString() + "\"") +
                " ends as cancelled");
    if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        dialog->reject();
    } else {
        window.close();
    }
}

// Once the close is asked for, a dialog or menu shown by another road than
// this bridge's is given up as soon as its loop runs: given up inside its
// show, before the loop, the loop would wait on.
class GiveUpWhatShows final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (EndsWithTheClose(*widget)) {
                QMetaObject::invokeMethod(
                    widget, [widget] { GiveUp(*widget); }, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

QPointer<GiveUpWhatShows> givingUp;

int AnsweredForClose(const std::string& text, const std::string& caption, std::uint32_t style) {
    const int answer = platform::CancelMessageBoxAnswer(style);
    LogForClose("the box \"" + caption + "\" is answered " +
                platform::MessageBoxAnswerName(answer) + " at once: " + text);
    return answer;
}

int ShowBox(const std::string& text, const std::string& caption, std::uint32_t style) {
    if (boxesEnded) return AnsweredForClose(text, caption, style);
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    for (const BoxButtons& entry : kBoxButtons) {
        if (entry.style == (style & platform::kMbButtonsMask)) buttons = entry.buttons;
    }
    QMessageBox box(BoxIcon(style), QString::fromStdString(caption), QString::fromStdString(text),
                    buttons);
    const int defaultAnswer = platform::DefaultMessageBoxAnswer(style);
    for (const BoxAnswer& entry : kBoxAnswers) {
        if (entry.answer == defaultAnswer && (buttons & entry.button)) {
            box.setDefaultButton(entry.button);
        }
    }
    const int chosen = box.exec();
    // Ended by a close: the step that showed it unwinds.
    if (boxesEnded) return platform::CancelMessageBoxAnswer(style);
    for (const BoxAnswer& entry : kBoxAnswers) {
        if (entry.button == chosen) return entry.answer;
    }
    return defaultAnswer;
}

// The program's open and save dialogs, on the GUI thread.
std::optional<std::string> ShowFileDialog(const common::FileDialogRequest& request) {
    if (boxesEnded) {
        LogForClose("the dialog \"" + request.title + "\" is cancelled at once");
        return {};
    }
    QFileDialog dialog(nullptr, QString::fromStdString(request.title),
                       QString::fromStdString(request.initialDirectory));
    const QString extension = QString::fromStdString(request.defaultExtension);
    // Names differ only in case on the Windows side: list both spellings.
    dialog.setNameFilter("File Type (*." + extension + " *." + extension.toLower() + ")");
    dialog.setDefaultSuffix(extension);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.selectFile(QString::fromStdString(request.presetName));
    if (dialog.exec() != QDialog::Accepted || boxesEnded || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

void InstallUiHandlers() {
    platform::SetPostMessageHandler(
        [](void* window, std::uint32_t message, std::uintptr_t w, std::intptr_t l) {
            if (window == nullptr) return false;
            PostWindowMessageToGui(static_cast<QObject*>(window), message, w, l);
            return true;
        });
    if (QGuiApplication::platformName() == "offscreen") return;
    common::SetFileDialogHandler(ShowFileDialog);
    platform::SetMessageBoxHandler(
        [](const std::string& text, const std::string& caption, std::uint32_t style) {
            QCoreApplication* app = QCoreApplication::instance();
            if (QThread::currentThread() == app->thread()) return ShowBox(text, caption, style);
            return ShowBoxFromWorker(text, caption, style);
        });
}

// A worker waits while the GUI thread shows its box, or until a close is
// asked for: the GUI thread may then be ending this very worker, and a box
// it has not yet shown it never shows. Before, the worker waited for the GUI
// thread alone, which a close taken first could have waiting for the worker.
int ShowBoxFromWorker(const std::string& text, const std::string& caption, std::uint32_t style) {
    struct Pending {
        bool answered = false;
        bool givenUp = false;
        int answer = 0;
    };
    if (!boxesEnded) {
        auto pending = std::make_shared<Pending>();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, text, caption, style] {
                {
                    const std::lock_guard lock(workerBoxes);
                    if (pending->givenUp) return;
                }
                const int answer = ShowBox(text, caption, style);
                {
                    const std::lock_guard lock(workerBoxes);
                    pending->answer = answer;
                    pending->answered = true;
                }
                workerBoxAnswered.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(workerBoxes);
        workerBoxAnswered.wait(lock, [&] { return pending->answered || boxesEnded; });
        if (pending->answered) return pending->answer;
        pending->givenUp = true;
    }
    return AnsweredForClose(text, caption, style);
}

void EndBoxesForClose() {
    if (!boxesEnded.exchange(true)) {
        givingUp = new GiveUpWhatShows(qApp);
        qApp->installEventFilter(givingUp);
        // Taken, so that a worker between its look and its wait sees it.
        { const std::lock_guard lock(workerBoxes); }
        workerBoxAnswered.notify_all();
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (EndsWithTheClose(*window)) GiveUp(*window);
    }
}

void RemoveUiHandlers() {
    // A later install starts with nothing given up.
    delete givingUp;
    boxesEnded = false;
    common::SetFileDialogHandler({});
    platform::SetMessageBoxHandler({});
    platform::SetPostMessageHandler({});
}

}  // namespace core
