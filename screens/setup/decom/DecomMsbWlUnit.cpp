#include "screens/setup/decom/DecomMsbWlUnit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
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

TWordGrid::TWordGrid(TDecomMsbWlDlg& dialog, QWidget* parent)
    : QTableView(parent), dialog_(dialog) {}

void TWordGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) return;
    dialog_.GridMouseDown(index.column(), (event->modifiers() & Qt::ShiftModifier) != 0,
                          (event->modifiers() & Qt::ControlModifier) != 0);
}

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

    Grid = new TWordGrid(*this, this);
    Grid->setObjectName("Grid");
    Grid->setToolTip("Right Clcik to Edit, Left Click to select/deselect");
    model_ = new DecomWordModel(table_, this);
    Grid->setModel(model_);
    Grid->setSelectionMode(QAbstractItemView::NoSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setFocusPolicy(Qt::NoFocus);
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    // Fixed sizes: the headers never measure 16,383 columns' contents.
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->horizontalHeader()->setDefaultSectionSize(kWordColumnWidth);
    Grid->horizontalHeader()->setMinimumSectionSize(kWordColumnWidth);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    Grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ShowMenuItems();
        if (table_.AnySelected()) PopupMenu->popup(Grid->viewport()->mapToGlobal(at));
    });
    layout->addWidget(Grid, 1);

    auto* buttons = new QHBoxLayout();
    ButtonAccept = new QPushButton("Accept", this);
    ButtonAccept->setObjectName("ButtonAccept");
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    buttons->addStretch(1);
    buttons->addWidget(ButtonAccept);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);
    connect(ButtonAccept, &QPushButton::clicked, this, &TDecomMsbWlDlg::ButtonAcceptClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TDecomMsbWlDlg::ButtonCancelClick);

    BuildMenu();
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
    QMenu** targets[] = {&MenuWordLength, &MenuBitOrder, &MenuMasterSlave, &MenuPassReject};
    for (std::size_t m = 0; m < std::size(menus); ++m) {
        const AttributeMenu& menu = menus[m];
        QMenu* submenu = PopupMenu->addMenu(menu.title);
        *targets[m] = submenu;
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            const std::uint32_t value =
                static_cast<std::uint32_t>(menu.attribute == WordAttribute::WordLength ? 3 + i : i);
            const WordAttribute attribute = menu.attribute;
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
    table_.SetChanged(false);
    cancelled_ = true;
    reject();
}

void TDecomMsbWlDlg::GridMouseDown(int column, bool shift, bool ctrl) {
    if (column < 1) return;
    model_->WordsChanged(table_.Press(column - 1, shift, ctrl));
    ShowMenuItems();
}

void TDecomMsbWlDlg::MenuItemClick(WordAttribute attribute, std::uint32_t value) {
    model_->WordsChanged(table_.Apply(attribute, value));
}

}  // namespace screens::decom
