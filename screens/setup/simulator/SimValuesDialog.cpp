/*
 * Puts a window around a SimWordTable: the table holds the entries and does the edits, and the
 * dialog carries clicks to it and results back. An edit returns the range of words it touched, and
 * that range goes to the grid's model. A caller runs Load, then Run, then asks Cancelled and
 * Changed before it uses CopyOut. The two submenus show only while a word is selected, so
 * ShowMenuItems follows Load and each press on a word.
 */
#include "screens/setup/simulator/SimValuesDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace screens::simulator {
namespace {

constexpr int kTitleColumnWidth = 110;
constexpr int kWordColumnWidth = 80;
constexpr int kRowHeight = 22;
constexpr int kShortestWord = 3;
constexpr int kLongestWord = 16;

}  // namespace

TSimValuesDlg::TSimValuesDlg(QWidget* parent, panels::SetupPrompts& prompts)
    : QDialog(parent), prompts_(prompts) {
    setObjectName("SimValuesDlg");
    setWindowTitle(kValuesDialogCaption);
    resize(720, 200);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel("WORD NUMBER", this);
    title->setObjectName("PanelWordNumber");
    title->setAlignment(Qt::AlignCenter);
    CheckBoxViewHex = new QCheckBox("View Hex", this);
    CheckBoxViewHex->setObjectName("CheckBoxViewHex");
    header->addWidget(title, 1);
    header->addWidget(CheckBoxViewHex);
    layout->addLayout(header);
    connect(CheckBoxViewHex, &QCheckBox::clicked, this, &TSimValuesDlg::CheckBoxViewHexClick);

    Grid = new panels::WordGridView(
        this, kWordColumnWidth, kRowHeight,
        [this](int column, bool shift, bool ctrl) { GridMouseDown(column, shift, ctrl); });
    Grid->setObjectName("Grid");
    model_ = new panels::WordGridModel(table_, this);
    Grid->setModel(model_);
    layout->addWidget(Grid, 1);
    const panels::DialogButtons buttons = panels::AddDialogButtons(this, layout, "Apply");
    ButtonApply = buttons.accept;
    ButtonCancel = buttons.cancel;
    connect(ButtonApply, &QPushButton::clicked, this, &TSimValuesDlg::ButtonApplyClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TSimValuesDlg::ButtonCancelClick);

    BuildMenu();
    // The callback brings the submenus up to date and answers whether a word is selected; with
    // none, both submenus are hidden and the menu has nothing to offer.
    Grid->SetMenu(PopupMenu, [this] {
        ShowMenuItems();
        return table_.AnySelected();
    });
}

void TSimValuesDlg::BuildMenu() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    MenuWordLength = PopupMenu->addMenu("Word Length");
    // `length` is captured by value below, since the loop variable is gone by the time an item is
    // clicked.
    for (int length = kShortestWord; length <= kLongestWord; ++length) {
        QAction* item = MenuWordLength->addAction(QString::number(length));
        item->setObjectName(QString("SubMenuWordLength%1").arg(length));
        item->setData(length);
        connect(item, &QAction::triggered, this, [this, length] { MenuWordLengthClick(length); });
    }
    MenuWordValue = PopupMenu->addMenu("Word Value");
    connect(MenuWordValue->addAction("Sequential Values"), &QAction::triggered, this,
            &TSimValuesDlg::MenuSequentialValuesClick);
    connect(MenuWordValue->addAction("Same Value"), &QAction::triggered, this,
            &TSimValuesDlg::MenuSameValueClick);
    connect(MenuWordValue->addAction("Random Values"), &QAction::triggered, this,
            &TSimValuesDlg::MenuRandomValuesClick);
    ShowMenuItems();
}

void TSimValuesDlg::ShowMenuItems() {
    for (QMenu* menu : {MenuWordLength, MenuWordValue}) {
        menu->menuAction()->setVisible(table_.AnySelected());
    }
}

// The model is reset after the table is filled, as its columns follow the entry count. The title
// width comes last because a reset can bring back default widths.
void TSimValuesDlg::Load(const setup::SimWordEntry* entries, int count) {
    table_.SetUp(entries, count);
    model_->Reset();
    Grid->setColumnWidth(0, kTitleColumnWidth);
    ShowMenuItems();
}

// cancelled_ starts true so that Esc or the window's close button counts as a cancel. Changed is
// cleared, so it tells only of edits made during this showing.
int TSimValuesDlg::Run() {
    cancelled_ = true;
    table_.SetChanged(false);
    Grid->viewport()->update();
    return exec();
}

void TSimValuesDlg::ButtonApplyClick() {
    cancelled_ = false;
    accept();
}

void TSimValuesDlg::ButtonCancelClick() {
    cancelled_ = true;
    reject();
}

// The base alters every value's text, so the whole range of words is reported; Changed is not
// touched.
void TSimValuesDlg::CheckBoxViewHexClick() {
    table_.SetViewHex(CheckBoxViewHex->isChecked());
    ValuesChanged({0, table_.Count() - 1});
}

// Column 0 holds the row titles, so column 5 is word 4 and a press on a title leaves the selection
// alone.
void TSimValuesDlg::GridMouseDown(int column, bool shift, bool ctrl) {
    if (column < 1) return;
    model_->WordsChanged(table_.Press(column - 1, shift, ctrl));
    ShowMenuItems();
}

void TSimValuesDlg::ValuesChanged(const SimWordTable::Range& words) { model_->WordsChanged(words); }

void TSimValuesDlg::MenuWordLengthClick(int length) { ValuesChanged(table_.SetWordLength(length)); }

void TSimValuesDlg::MenuSequentialValuesClick() {
    ValuesChanged(table_.SequentialValues(prompts_));
}

void TSimValuesDlg::MenuSameValueClick() { ValuesChanged(table_.SameValue(prompts_)); }

void TSimValuesDlg::MenuRandomValuesClick() { ValuesChanged(table_.RandomValues()); }

}  // namespace screens::simulator
