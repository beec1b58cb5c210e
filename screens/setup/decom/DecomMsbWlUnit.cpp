/*
 * Edits per-word attributes on a private copy: SetUp fills table_, Execute runs the dialog, and
 * the caller then reads Cancelled(), Changed() and CopyOut(). Mouse presses change the selection
 * in table_, menu picks write a value through table_.Apply, and both pass the result to
 * model_->WordsChanged. The popup's submenus are visible only while a word is selected, so
 * ShowMenuItems has to follow each selection change.
 */
#include "screens/setup/decom/DecomMsbWlUnit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace screens::decom {
namespace {

constexpr int kTitleColumnWidth = 110;
constexpr int kWordColumnWidth = 80;
constexpr int kRowHeight = 22;

struct AttributeMenu {
    const char* title;
    WordAttribute attribute;
    std::vector<const char*> items;  // item i gives value i (word length: 3 + i)
};

}  // namespace

TDecomMsbWlDlg::TDecomMsbWlDlg(QWidget* parent) : QDialog(parent) {
    setObjectName("DecomMsbWlDlg");
    setWindowTitle(kWordDialogCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setToolTip("Setup Decom Word info for uncommon values in stream");
    resize(720, 240);

    auto* layout = new QVBoxLayout(this);
    PanelWordNumber = new QLabel("WORD NUMBER", this);
    PanelWordNumber->setObjectName("PanelWordNumber");
    PanelWordNumber->setAlignment(Qt::AlignCenter);
    PanelWordNumber->setFrameShape(QFrame::Panel);
    layout->addWidget(PanelWordNumber);

    Grid = new panels::WordGridView(
        this, kWordColumnWidth, kRowHeight,
        [this](int column, bool shift, bool ctrl) { GridMouseDown(column, shift, ctrl); });
    Grid->setObjectName("Grid");
    Grid->setToolTip("Right Clcik to Edit, Left Click to select/deselect");
    model_ = new DecomWordModel(table_, this);
    Grid->setModel(model_);
    layout->addWidget(Grid, 1);
    const panels::DialogButtons buttons = panels::AddDialogButtons(this, layout, "Accept");
    ButtonAccept = buttons.accept;
    ButtonCancel = buttons.cancel;
    connect(ButtonAccept, &QPushButton::clicked, this, &TDecomMsbWlDlg::ButtonAcceptClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TDecomMsbWlDlg::ButtonCancelClick);

    BuildMenu();
    // The callback brings the submenus in line with the current selection and reports whether any
    // word is selected.
    Grid->SetMenu(PopupMenu, [this] {
        ShowMenuItems();
        return table_.AnySelected();
    });
}

void TDecomMsbWlDlg::BuildMenu() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    std::vector<const char*> lengths;
    static const char* const kLengths[] = {"3",  "4",  "5",  "6",  "7",  "8",  "9",
                                           "10", "11", "12", "13", "14", "15", "16"};
    lengths.assign(std::begin(kLengths), std::end(kLengths));
    const AttributeMenu menus[] = {
        {"Word Length", WordAttribute::WordLength, lengths},
        {"Bit Order", WordAttribute::BitOrder, {"MSB FIRST", "LSB FIRST"}},
        {"Master/Slave", WordAttribute::MasterSlave, {"MASTER", "SLAVE"}},
        {"Pass/Reject", WordAttribute::PassReject, {"PASS", "REJECT"}},
    };
    // Paired with menus by index, so both arrays must keep the same order and length.
    QMenu** targets[] = {&MenuWordLength, &MenuBitOrder, &MenuMasterSlave, &MenuPassReject};
    for (std::size_t m = 0; m < std::size(menus); ++m) {
        const AttributeMenu& menu = menus[m];
        QMenu* submenu = PopupMenu->addMenu(menu.title);
        *targets[m] = submenu;
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            // Word lengths start at 3, so index 0 gives 3 and index 13 ("16") gives 16. The other
            // attributes use the index itself: "LSB FIRST" gives 1.
            const std::uint32_t value =
                static_cast<std::uint32_t>(menu.attribute == WordAttribute::WordLength ? 3 + i : i);
            const WordAttribute attribute = menu.attribute;
            // The handler captures attribute and value by copy, because menus is local and gone by
            // the time an item is picked.
            connect(submenu->addAction(menu.items[i]), &QAction::triggered, this,
                    [this, attribute, value] { MenuItemClick(attribute, value); });
        }
    }
    ShowMenuItems();
}

void TDecomMsbWlDlg::ShowMenuItems() {
    for (QMenu* menu : {MenuWordLength, MenuBitOrder, MenuMasterSlave, MenuPassReject}) {
        menu->menuAction()->setVisible(table_.AnySelected());
    }
}

void TDecomMsbWlDlg::SetUp(const setup::DecomWordEntry* entries, int count) {
    table_.SetUp(entries, count);
    model_->Reset();
    Grid->setColumnWidth(0, kTitleColumnWidth);
    ShowMenuItems();
}

int TDecomMsbWlDlg::Execute() {
    // Starts as cancelled, so closing by Escape or the title bar counts as a cancel; only the
    // Accept button clears it.
    cancelled_ = true;
    table_.SetChanged(false);
    Grid->viewport()->update();
    return exec();
}

void TDecomMsbWlDlg::ButtonAcceptClick() {
    cancelled_ = false;
    accept();
}

void TDecomMsbWlDlg::ButtonCancelClick() {
    // Clears only the changed mark. The edited entries stay in table_, and the caller drops them
    // by not copying them out.
    table_.SetChanged(false);
    cancelled_ = true;
    reject();
}

void TDecomMsbWlDlg::GridMouseDown(int column, bool shift, bool ctrl) {
    // Column 0 holds the titles and word indexes start at 0, so a press on grid column 5 goes to
    // word index 4.
    if (column < 1) return;
    model_->WordsChanged(table_.Press(column - 1, shift, ctrl));
    ShowMenuItems();
}

void TDecomMsbWlDlg::MenuItemClick(WordAttribute attribute, std::uint32_t value) {
    model_->WordsChanged(table_.Apply(attribute, value));
}

}  // namespace screens::decom
