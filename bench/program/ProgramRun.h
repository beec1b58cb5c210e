// The whole program driven as the operator drives it, for the programs of
// bench/program/: its event loop run for a while, its menu items triggered.
#pragma once

#include <QAction>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdio>

namespace bench::program {

inline void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool Trigger(QObject& form, const QString& name) {
    auto* action = form.findChild<QAction*>(name);
    if (action == nullptr) {
        std::fprintf(stderr, "no menu item %s\n", qPrintable(name));
        return false;
    }
    action->trigger();
    return true;
}

}  // namespace bench::program
