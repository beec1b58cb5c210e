// The grids' cell painting: every cell comes out pixel for pixel as the
// stock delegate paints it, for texts in each radix and alignment, an empty
// cell, a text too wide for its cell (elided), a selected and the current
// cell, in an enabled and a disabled view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "screens/monitor/dump/TextCellDelegate.h"

namespace {

using screens::dump::TextCellDelegate;

// One cell of the table under test; its alignment reaches the delegate through the model's text
// alignment role.
struct Cell {
    int row;
    int column;
    const char* text;
    Qt::Alignment alignment;
};

constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Fills each cell of the 4 by 3 table once, so the compared pictures hold no cell without an item.
const Cell kCells[] = {
    {0, 0, "FE6B", kRight},       {0, 1, "2840", kRight},
    {0, 2, "0000000100000001", kRight},  // wider than its cell: elided
    {1, 0, "65535", kRight},      {1, 1, "7", Qt::AlignLeft | Qt::AlignVCenter},
    {1, 2, "", kRight},           {2, 0, "177777", Qt::AlignHCenter | Qt::AlignVCenter},
    {2, 1, "0A", kRight},         {2, 2, "W", Qt::AlignRight | Qt::AlignTop},
    {3, 0, "FR12W3", kRight},     {3, 1, "1", kRight},
    {3, 2, "8888", kRight},
};

class TextCellDelegateTest : public testing::Test {
  protected:
    void SetUp() override {
        model_.setRowCount(4);
        model_.setColumnCount(3);
        for (const Cell& cell : kCells) {
            auto* item = new QStandardItem(QString::fromLatin1(cell.text));
            // The model stores the alignment as an int in a QVariant, the form in which a delegate
            // reads this role.
            item->setData(int(cell.alignment), Qt::TextAlignmentRole);
            // The model takes ownership of the item, so nothing here deletes it.
            model_.setItem(cell.row, cell.column, item);
        }
        view_.setModel(&model_);
        view_.verticalHeader()->setDefaultSectionSize(18);
        // Fixed sizes make the 16-digit text too wide for its 44 pixels, while all the cells, 132
        // by 72 pixels together, need far less than the 300 by 160 of the view.
        view_.horizontalHeader()->setDefaultSectionSize(44);
        QPalette palette = view_.palette();
        // Each colour group gets a text colour of its own, so the pixels show which group a cell
        // was painted with.
        palette.setColor(QPalette::Active, QPalette::Text, kActiveText);
        palette.setColor(QPalette::Inactive, QPalette::Text, kInactiveText);
        palette.setColor(QPalette::Disabled, QPalette::Text, kDisabledText);
        view_.setPalette(palette);
        view_.resize(300, 160);
        view_.show();
        view_.selectionModel()->select(model_.index(2, 1), QItemSelectionModel::Select);
        view_.setCurrentIndex(model_.index(3, 1));
        view_.setFocus();
    }
    QImage Picture() {
        // Handles the pending show, activation and delegate change events first, so the picture
        // shows the state just set. Grabbing the viewport leaves the headers out.
        QApplication::processEvents();
        return view_.viewport()->grab().toImage();
    }
    static int PixelsOf(const QImage& image, QColor colour) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Only exact matches count. Pixels at the edge of a letter that are blended with the
            // background do not, so the test asks for a minimum and not an exact number.
            for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == colour;
        }
        return count;
    }

    static inline const QColor kActiveText{200, 0, 0};
    static inline const QColor kInactiveText{0, 140, 0};
    static inline const QColor kDisabledText{0, 0, 200};
    QStandardItemModel model_;
    QStyledItemDelegate stock_;
    TextCellDelegate ours_;
    // Declared last so that it is destroyed first: the view owns neither its model nor its
    // delegates, and they must outlive it.
    QTableView view_;
};

// In an active window, an inactive one and a disabled view.
TEST_F(TextCellDelegateTest, CellsLookAsTheStockDelegatePaintsThem) {
    struct State {
        const char* name;
        bool active;
        bool enabled;
        QColor text;
    };
    const State states[] = {{"active", true, true, kActiveText},
                            {"inactive", false, true, kInactiveText},
                            {"disabled", true, false, kDisabledText}};
    for (const State& state : states) {
        // Made anew for each state and shown only for the inactive one, where it takes the
        // activation away from the view.
        QWidget other;
        if (state.active) {
            QApplication::setActiveWindow(&view_);
        } else {
            other.show();
            QApplication::setActiveWindow(&other);
        }
        view_.setEnabled(state.enabled);
        // Both pictures come from the same view in the same state, and only the delegate is
        // swapped between them, so a difference can only come from the painting.
        view_.setItemDelegate(&stock_);
        const QImage stock = Picture();
        view_.setItemDelegate(&ours_);
        const QImage ours = Picture();
        // Equal pictures alone would also pass if both were blank or painted in another group's
        // colour, so the expected colour is looked for first.
        EXPECT_GT(PixelsOf(ours, state.text), 50) << state.name << ": the texts in their colour";
        EXPECT_EQ(ours, stock) << state.name;
    }
}

}  // namespace
