/*
 * Tests menu items that are built at run time and share one click handler. Items are added with a
 * number as tag; a click passes the sender to the handler, which turns it back into an item and
 * reads the tag. The remaining tests cover names, check marks, exclusive groups and clearing,
 * using the item's position in the menu as index.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <QWidgetAction>
#include <vector>

#include "common/qt/Kelvomenusunit.h"

namespace {

class MenusTest : public testing::Test {
  protected:
    // Items "Choice0".. with tags 0.., their clicks noted by tag.
    void Fill(int count) {
        for (int i = 0; i < count; ++i) {
            AddMenuItem(&window_, &menu_, QString("SubMenuChoice%1").arg(i),
                        QString("Choice %1").arg(i), i, [this](QObject* sender) {
                            // The sender is null-checked because MenuItemIndexOfSender gives null
                            // for anything but a plain menu item.
                            if (QAction* item = MenuItemIndexOfSender(sender))
                                clicked_.push_back(MenuItemTag(item));
                        });
        }
    }

    std::vector<bool> Checks() const {
        std::vector<bool> checks;
        for (QAction* item : menu_.actions()) checks.push_back(item->isChecked());
        return checks;
    }

    QWidget window_;
    // Declared after the window, so it is destroyed first and leaves its parent's list of
    // children. In the opposite order the window would delete a member.
    QMenu menu_{&window_};
    std::vector<int> clicked_;
};

TEST_F(MenusTest, OneHandlerReadsTheClickedItemsTag) {
    Fill(3);
    ASSERT_EQ(menu_.actions().size(), 3);
    EXPECT_EQ(menu_.actions()[1]->text(), "Choice 1");
    EXPECT_EQ(menu_.actions()[1]->objectName(), "SubMenuChoice1");
    menu_.actions()[1]->trigger();
    menu_.actions()[2]->trigger();
    EXPECT_EQ(clicked_, (std::vector<int>{1, 2}));
}

TEST_F(MenusTest, NamesTakenOrInvalidAreLeftOffButTheItemIsAdded) {
    Fill(1);
    // The names fail in turn because they are taken, begin with a digit, contain a space or are
    // empty. The item loses only its object name; text, tag and handler still work.
    for (const char* name : {"SubMenuChoice0", "1stChoice", "two words", ""}) {
        AddMenuItem(&window_, &menu_, name, "Again", 7, [this](QObject* sender) {
            clicked_.push_back(MenuItemTag(MenuItemIndexOfSender(sender)));
        });
        QAction* added = menu_.actions().back();
        EXPECT_EQ(added->objectName(), "") << name;
        EXPECT_EQ(added->text(), "Again");
        added->trigger();
    }
    EXPECT_EQ(menu_.actions().size(), 5);
    EXPECT_EQ(clicked_, (std::vector<int>{7, 7, 7, 7}));
}

TEST_F(MenusTest, ChecksAreSetOnlyWhereAsked) {
    Fill(3);
    // Positions run from 0 to 2 for three items, so 3 and -1 must be ignored without touching a
    // check.
    CheckMenuItemAt(&menu_, 3);  // one beyond
    CheckMenuItemAt(&menu_, -1);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));
    CheckMenuItemAt(&menu_, 0);
    CheckMenuItemAt(&menu_, 2);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false, true})) << "not exclusive by itself";
    UncheckAllMenuItems(&menu_);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));
}

TEST_F(MenusTest, ExclusiveSubmenuKeepsOneCheck) {
    Fill(2);
    SetMenuItemsExclusive(&menu_);
    // Fill numbers from 0 again, so this item carries tag 0 but stands at position 2, the index
    // used below.
    Fill(1);  // joins the group too
    CheckMenuItemAt(&menu_, 0);
    CheckMenuItemAt(&menu_, 2);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, true}));
    menu_.actions()[1]->trigger();
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
    // Clearing must work on an exclusive group too, leaving no item checked.
    UncheckAllMenuItems(&menu_);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, false, false}));
}

TEST_F(MenusTest, ClearingDeletesTheItems) {
    // An empty submenu may be cleared as well.
    ClearMenuItems(&menu_);
    EXPECT_TRUE(menu_.actions().isEmpty());
    Fill(5);
    SetMenuItemsExclusive(&menu_);
    // A QPointer turns null when its object is deleted. No events run between clearing and the
    // check, so the items must be deleted at once, not later from the event loop.
    std::vector<QPointer<QAction>> items;
    for (QAction* item : menu_.actions()) items.emplace_back(item);
    ClearMenuItems(&menu_);
    EXPECT_TRUE(menu_.actions().isEmpty());
    for (const auto& item : items) EXPECT_TRUE(item.isNull());
    Fill(1);  // a cleared submenu fills again, with its names free
    EXPECT_EQ(menu_.actions()[0]->objectName(), "SubMenuChoice0");
}

TEST_F(MenusTest, OnlyAPlainMenuItemCountsAsSender) {
    QPushButton button;
    // QWidgetAction derives from QAction, so a plain cast would accept it; the sender's exact
    // class has to match.
    QWidgetAction derived(nullptr);
    QAction plain("plain");
    EXPECT_EQ(MenuItemIndexOfSender(&button), nullptr);
    EXPECT_EQ(MenuItemIndexOfSender(&derived), nullptr);
    EXPECT_EQ(MenuItemIndexOfSender(nullptr), nullptr);
    EXPECT_EQ(MenuItemIndexOfSender(&plain), &plain);
}

}  // namespace
