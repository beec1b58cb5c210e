#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace test {

// Acts on the next modal dialog once its event loop runs: the code under
// test opens it and waits for the answer.
inline void AnswerNextModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start(5);
}

}  // namespace test
