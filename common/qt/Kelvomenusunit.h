#pragma once

// Submenus built at run time from a list of choices: each item carries its
// index in the list as its tag (QAction::data), so one click handler serves
// every item of a submenu and reads the choice from the clicked item.

#include <QAction>
#include <QMenu>
#include <QString>
#include <functional>

// The click handler receives the clicked item as its sender.
using MenuClickHandler = std::function<void(QObject* sender)>;

// Appends an item owned by `owner` to `parent` with its caption, tag and
// handler, and names it `name` unless that is no identifier or another
// object of the owner already has it (the item is added all the same,
// unnamed). In an exclusive submenu the item joins its group.
void AddMenuItem(QObject* owner, QMenu* parent, const QString& name, const QString& caption,
                 int tag, MenuClickHandler onClick);

// Deletes every item of the submenu.
void ClearMenuItems(QMenu* parent);

void UncheckAllMenuItems(QMenu* parent);

// Checks the item at the index (0 the first); nothing for an index beyond
// the items. Other items keep their marks unless the submenu is exclusive.
void CheckMenuItemAt(QMenu* parent, int index);

// Makes the submenu's items, present and later ones, exclusive: checking one
// unchecks the others, and a click on the checked one clears it.
void SetMenuItemsExclusive(QMenu* parent);

// The sender as a menu item when it is exactly a menu item (not a derived
// class), else null.
QAction* MenuItemIndexOfSender(QObject* sender);

// The tag of a menu item.
inline int MenuItemTag(const QAction* item) { return item->data().toInt(); }
