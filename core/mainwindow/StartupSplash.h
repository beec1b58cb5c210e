#pragma once

// The words on screen while the program starts. Binding the driver library
// opens the cards, and a real daughter card's probes take seconds over its
// link, before the main window exists; its deferred start then loads every
// stream. Meanwhile a splash window shows the program's name and the step
// under way, painted at once, until the deferred start has finished.
//
// A step is painted without running the event loop: nothing posted to the
// program (a close, a signal's close, a server's command) runs inside a step
// of the start. Only the constructor takes the events that show the splash,
// before any of the program exists.
//
// GUI thread only. One at a time: Step and Close reach the one the program
// made, and do nothing without one (tests make the main window alone).

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace core::mainwindow {

class StartupSplash : public QWidget {
  public:
    StartupSplash();
    ~StartupSplash() override;
    StartupSplash(const StartupSplash&) = delete;
    StartupSplash& operator=(const StartupSplash&) = delete;

    // The step under way, painted at once.
    static void Step(const QString& text);
    // The start has finished: the splash goes.
    static void Close();
    // The splash shown, or null.
    static StartupSplash* Current();
    // Every step shown, in order.
    const QStringList& Steps() const { return steps_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap picture_;
    QStringList steps_;
};

}  // namespace core::mainwindow
