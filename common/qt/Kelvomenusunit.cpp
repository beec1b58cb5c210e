/*
 * Fills and manages submenus whose items are told apart by an integer tag. Whether a submenu is
 * exclusive is not stored in a flag: it is so when a QActionGroup is its direct child, and each
 * function that needs to know looks for that group. Items may therefore be added before or after
 * the submenu is made exclusive.
 */
#include "common/qt/Kelvomenusunit.h"

#include <QActionGroup>

namespace {

// QChar also counts letters and digits outside ASCII, so the limit of 128 narrows the test to
// plain ones.
bool IsIdentifier(const QString& name) {
    if (name.isEmpty() || name[0].isDigit()) return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_') return false;
    return true;
}

// The group of an exclusive submenu, null for an ordinary one.
QActionGroup* ExclusiveGroup(QMenu* parent) {
    return parent->findChild<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

void AddMenuItem(QObject* owner, QMenu* parent, const QString& name, const QString& caption,
                 int tag, MenuClickHandler onClick) {
    auto* item = new QAction(caption, owner);
    item->setData(tag);
    // The item is also the connection's context, so the handler goes away with it.
    QObject::connect(item, &QAction::triggered, item, [item, onClick = std::move(onClick)] {
        if (onClick) onClick(item);
    });
    // The search runs before the new item is named, so the item, already a child of the owner,
    // cannot match itself.
    const bool taken = owner && owner->findChild<QObject*>(name) != nullptr;
    if (IsIdentifier(name) && !taken) item->setObjectName(name);
    if (QActionGroup* group = ExclusiveGroup(parent)) {
        item->setCheckable(true);
        group->addAction(item);
    }
    parent->addAction(item);
}

// The loop walks the list returned by value, so deleting items does not disturb it. The group
// stays, and an exclusive submenu remains exclusive for the items added next.
void ClearMenuItems(QMenu* parent) {
    // Deleting an item takes it out of its menu and group.
    for (QAction* item : parent->actions()) delete item;
}

void UncheckAllMenuItems(QMenu* parent) {
    for (QAction* item : parent->actions()) item->setChecked(false);
}

void CheckMenuItemAt(QMenu* parent, int index) {
    const QList<QAction*> items = parent->actions();
    if (index < 0 || index >= items.size()) return;
    // Must come first: an action shows a mark only when it is checkable.
    items[index]->setCheckable(true);
    items[index]->setChecked(true);
}

void SetMenuItemsExclusive(QMenu* parent) {
    if (ExclusiveGroup(parent)) return;
    auto* group = new QActionGroup(parent);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction* item : parent->actions()) {
        item->setCheckable(true);
        group->addAction(item);
    }
}

QAction* MenuItemIndexOfSender(QObject* sender) {
    // Comparing the exact meta-object turns away derived actions, which qobject_cast would accept,
    // and makes the cast below valid.
    if (!sender || sender->metaObject() != &QAction::staticMetaObject) return nullptr;
    return static_cast<QAction*>(sender);
}
