#include "core/mainwindow/StartupSplash.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include "core/app/Caption.h"

namespace core::mainwindow {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 120;

StartupSplash* gCurrent = nullptr;

QPixmap Picture() {
    QPixmap picture(kWidth, kHeight);
    picture.fill(QColor(0x80, 0x80, 0xFF));
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, kWidth - 1, kHeight - 1);
    QFont title = painter.font();
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 16, kWidth, 40), Qt::AlignHCenter,
                     QString("%1 Ver %2").arg(app::kProgramName, app::kProgramVersion));
    return picture;
}

}  // namespace

StartupSplash::StartupSplash() : QSplashScreen(Picture()) {
    setObjectName("StartupSplash");
    gCurrent = this;
    show();
    Step("Starting");
    // Shown before anything else of the program exists: nothing but the
    // splash has events to process yet.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

StartupSplash::~StartupSplash() {
    if (gCurrent == this) gCurrent = nullptr;
}

StartupSplash* StartupSplash::Current() { return gCurrent; }

void StartupSplash::Step(const QString& text) {
    if (gCurrent == nullptr) return;
    gCurrent->steps_.push_back(text);
    // Painted now (the message repaints): the step that follows holds the
    // GUI thread, and no event loop may run inside the main window's start.
    gCurrent->showMessage(text + " ...", Qt::AlignHCenter | Qt::AlignBottom, Qt::black);
}

void StartupSplash::Close() {
    if (gCurrent != nullptr) gCurrent->close();
}

}  // namespace core::mainwindow
