#include "core/mainwindow/UiBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

#include "common/FileDialogs.h"
#include "core/mainwindow/GuiPost.h"
#include "platform/UiHooks.h"

namespace core {
namespace {

int ShowBox(const std::string& text, const std::string& caption, std::uint32_t style) {
    const auto buttons = (style & platform::kMbButtonsMask) == platform::kMbOk
                             ? QMessageBox::Ok
                             : QMessageBox::Ok | QMessageBox::Cancel;
    const auto icon = (style & platform::kMbIconMask) == platform::kMbIconStop
                          ? QMessageBox::Critical
                          : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), buttons);
    return box.exec() == QMessageBox::Cancel ? platform::kIdCancel : platform::kIdOk;
}

// The program's open and save dialogs (common/FileDialogs.h): one
// extension, the folder and the name the caller gives; GUI thread.
std::optional<std::string> ShowFileDialog(const common::FileDialogRequest& request) {
    QFileDialog dialog(nullptr, QString::fromStdString(request.title),
                       QString::fromStdString(request.initialDirectory));
    const std::size_t bar = request.filter.find('|');
    dialog.setNameFilter(QString::fromStdString(request.filter.substr(0, bar)));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.selectFile(QString::fromStdString(request.presetName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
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
