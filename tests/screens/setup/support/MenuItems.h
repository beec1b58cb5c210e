#pragma once

// The item of a caption path in a page's menu and its submenus.

#include <QAction>
#include <QMenu>
#include <initializer_list>

namespace screens::test {

inline QAction* MenuItem(QMenu* menu, std::initializer_list<QString> path) {
    QAction* found = nullptr;
    for (const QString& caption : path) {
        found = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == caption) found = action;
        }
        if (found == nullptr) return nullptr;
        if (found->menu() != nullptr) menu = found->menu();
    }
    return found;
}

}  // namespace screens::test
