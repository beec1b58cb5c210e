#include "core/mainwindow/StartupSplash.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

#include "core/app/Caption.h"

namespace core::mainwindow {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 120;
constexpr int kStepMargin = 8;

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

StartupSplash::StartupSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(Picture()) {
    setObjectName("StartupSplash");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(picture_.size());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    gCurrent = this;
    steps_.push_back("Starting");
    show();
    // The window system shows the splash only once its events are taken.
    // Nothing else of the program exists yet: a termination signal taken
    // here is remembered for `main` (SignalQuit.h).
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

StartupSplash::~StartupSplash() {
    if (gCurrent == this) gCurrent = nullptr;
}

StartupSplash* StartupSplash::Current() { return gCurrent; }

void StartupSplash::Step(const QString& text) {
    if (gCurrent == nullptr) return;
    gCurrent->steps_.push_back(text);
    // A widget's repaint paints and flushes now, and runs no event loop: the
    // step that follows holds the GUI thread.
    gCurrent->repaint();
}

void StartupSplash::Close() {
    if (gCurrent != nullptr) gCurrent->close();
}

void StartupSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    painter.setPen(Qt::black);
    painter.drawText(rect().adjusted(kStepMargin, kStepMargin, -kStepMargin, -kStepMargin),
                     Qt::AlignHCenter | Qt::AlignBottom, steps_.back() + " ...");
}

}  // namespace core::mainwindow
