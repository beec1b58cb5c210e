#include "core/mainwindow/UiBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <optional>

#include "common/FileDialogs.h"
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

int ShowBox(const std::string& text, const std::string& caption, std::uint32_t style) {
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
    for (const BoxAnswer& entry : kBoxAnswers) {
        if (entry.button == chosen) return entry.answer;
    }
    return defaultAnswer;
}

// The program's open and save dialogs, on the GUI thread.
std::optional<std::string> ShowFileDialog(const common::FileDialogRequest& request) {
    QFileDialog dialog(nullptr, QString::fromStdString(request.title),
                       QString::fromStdString(request.initialDirectory));
    const QString extension = QString::fromStdString(request.defaultExtension);
    // Names differ only in case on the Windows side: list both spellings.
    dialog.setNameFilter("File Type (*." + extension + " *." + extension.toLower() + ")");
    dialog.setDefaultSuffix(extension);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.selectFile(QString::fromStdString(request.presetName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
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
            // A worker thread waits while the GUI thread shows the box.
            int answer = platform::DefaultMessageBoxAnswer(style);
            QMetaObject::invokeMethod(
                app, [&] { answer = ShowBox(text, caption, style); },
                Qt::BlockingQueuedConnection);
            return answer;
        });
}

void RemoveUiHandlers() {
    common::SetFileDialogHandler({});
    platform::SetMessageBoxHandler({});
    platform::SetPostMessageHandler({});
}

}  // namespace core
