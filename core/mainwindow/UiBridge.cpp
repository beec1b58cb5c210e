#include "core/mainwindow/UiBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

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

}  // namespace

void InstallUiHandlers() {
    platform::SetPostMessageHandler(
        [](void* window, std::uint32_t message, std::uintptr_t w, std::intptr_t l) {
            if (window == nullptr) return false;
            PostWindowMessageToGui(static_cast<QObject*>(window), message, w, l);
            return true;
        });
    if (QGuiApplication::platformName() == "offscreen") return;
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
    platform::SetMessageBoxHandler({});
    platform::SetPostMessageHandler({});
}

}  // namespace core
