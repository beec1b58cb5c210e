/*
 * Builds the parameter popup: one tab per stream, each with a grid of names and descriptions from
 * that stream's database, below a find box and a panel of details. A click on a row shows its
 * details and arms dragging; the drag itself runs in TStringGrid::startDrag, which calls
 * GridStartDrag before and GridEndDrag after it, so the shared drag item holds the parameter just
 * that long. currentTab_ selects the grid and database the handlers work on, and closing_ silences
 * the grid and tab handlers once destruction has begun.
 */
#include "screens/setup/pdbase/OrvanePopupPdbaseUnit.h"

#include <QDrag>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <utility>

#include "common/FileDialogs.h"
#include "common/Speaker.h"
#include "platform/UiHooks.h"
#include "screens/setup/pdbase/ListDragDrop.h"
#include "screens/setup/pdbase/ParamDragData.h"

namespace screens {

namespace {

constexpr int kNameColumnChars = 19;
constexpr int kDescriptionColumnChars = 34;
constexpr int kFirstGridRows = 15;

// Cells: the text 2 pixels right of the cell's left edge, in the grid's
// colours (the selection's when selected), and a line under each row.
class CellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the whole cell without the base class, so the fill has to come first and the text and
    // line on top of it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.color(QPalette::HighlightedText)
                                 : palette.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data().toString());
        // The line takes the cell's own bottom pixel row and stands in for the grid lines, which
        // CreateGrid switches off.
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }
};

// The layout already belongs to a panel, so addWidget gives both labels that panel as parent; the
// returned pointer is for setting the text, not for deleting.
QLabel* AddInfoRow(QGridLayout* layout, int row, const char* caption, const char* name) {
    layout->addWidget(new QLabel(caption), row, 0);
    auto* value = new QLabel;
    value->setObjectName(name);
    layout->addWidget(value, row, 1);
    return value;
}

}  // namespace

// The database pointers are borrowed: the form fills and clears the first one but deletes none, so
// they must outlive it.
TOrvanePopupPdbaseForm::TOrvanePopupPdbaseForm(QWidget* owner, setup::pdbaseclass* const* databases,
                                               int count, platform::Handle notifyWindow,
                                               std::string pdbaseFolder)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint),
      notifyWindow_(notifyWindow),
      pdbaseFolder_(std::move(pdbaseFolder)) {
    setObjectName("TOrvanePopupPdbaseForm");
    setWindowTitle(kPopupCaption);

    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* PanelFind = new QWidget(Panel1);
    PanelFind->setObjectName("PanelFind");
    EditFind = new QLineEdit(PanelFind);
    EditFind->setObjectName("EditFind");
    ButtonFind = new QPushButton("Find It", PanelFind);
    ButtonFind->setObjectName("ButtonFind");
    SpeedButtonOpen = new QPushButton("Open New PDbase", PanelFind);
    SpeedButtonOpen->setObjectName("SpeedButtonOpen");
    auto* findLayout = new QHBoxLayout(PanelFind);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(EditFind, 1);
    findLayout->addWidget(ButtonFind);
    findLayout->addWidget(SpeedButtonOpen);

    CheckBoxQuickViewMode = new QCheckBox("Double Click Mode", Panel1);
    CheckBoxQuickViewMode->setObjectName("CheckBoxQuickViewMode");
    // Not shown, but its check state is still kept equal to doubleClickMode_, which decides
    // whether a click arms dragging.
    CheckBoxQuickViewMode->setVisible(false);

    auto* PanelTagInfo = new QWidget(Panel1);
    PanelTagInfo->setObjectName("PanelTagInfo");
    auto* info = new QGridLayout(PanelTagInfo);
    info->setContentsMargins(0, 0, 0, 0);
    LabelMsb = AddInfoRow(info, 0, "Msb", "LabelMsb");
    LabelLsb = AddInfoRow(info, 1, "Lsb", "LabelLsb");
    LabelNumBits = AddInfoRow(info, 2, "Num Bits", "LabelNumBits");
    LabelDataFormat = AddInfoRow(info, 3, "Data Format", "LabelDataFormat");
    LabelSpecialSolve = AddInfoRow(info, 4, "Spec Solve", "LabelSpecialSolve");
    LabelEuc = AddInfoRow(info, 5, "Euc", "LabelEuc");
    LabelPlusB = AddInfoRow(info, 6, "Plus B", "LabelPlusB");

    // At least 1, so that the columns keep some width whatever the font reports. At 7 pixels the
    // name column is 19 * 7 = 133 wide and the description column 34 * 7 = 238.
    characterWidth_ = std::max(1, QFontMetrics(font()).averageCharWidth());
    auto* captions = new QHBoxLayout;
    auto* tagName = new QLabel("Tag Name");
    // The same width as the grid's first column, so that the Description caption starts over the
    // second.
    tagName->setFixedWidth(kNameColumnChars * characterWidth_);
    captions->addWidget(tagName);
    captions->addWidget(new QLabel("Description"), 1);

    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(PanelFind);
    panelLayout->addWidget(CheckBoxQuickViewMode);
    panelLayout->addWidget(PanelTagInfo);
    panelLayout->addLayout(captions);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    for (int tab = 0; tab < kPopupTabCount; ++tab) {
        tabSheets_[tab] = new QWidget;
        tabSheets_[tab]->setObjectName(QString("TabSheet%1").arg(tab + 1));
        PageControl->addTab(tabSheets_[tab], QString("Stream %1").arg(tab + 1));
    }

    auto* formLayout = new QVBoxLayout(this);
    formLayout->addWidget(Panel1);
    formLayout->addWidget(PageControl, 1);

    // One tab stays in use even for a count of 0. A non-null array must therefore have a first
    // entry even then, because the loop below reads it.
    databaseCount_ = std::clamp(count, 1, kPopupTabCount);
    if (databases != nullptr) {
        for (int i = 0; i < databaseCount_; ++i) databases_[i] = databases[i];
    }
    // Needs databases_[0] from the loop above and comes before the grids are made, so that their
    // first fill shows the loaded records.
    if (count < 1) LoadDatabase();

    EditFind->clear();
    for (int tab = 0; tab < kPopupTabCount; ++tab) {
        PageControl->setTabVisible(tab, tab < databaseCount_);
    }
    doubleClickMode_ = true;
    CheckBoxQuickViewMode->setChecked(doubleClickMode_);
    // Hidden tabs get a grid as well, so that grids_ has an entry for each index currentTab_ can
    // take.
    for (int tab = 0; tab < kPopupTabCount; ++tab) CreateGrid(tab);

    connect(EditFind, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Names are upper case; keep the cursor where the operator typed.
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int cursor = EditFind->cursorPosition();
        // textEdited reports typing only, so this setText does not come back here. It does emit
        // textChanged, which runs the prefix search on the upper-case text.
        EditFind->setText(upper);
        EditFind->setCursorPosition(cursor);
    });
    connect(EditFind, &QLineEdit::textChanged, this, [this] { EditFindChange(); });
    connect(EditFind, &QLineEdit::returnPressed, this, [this] { ButtonFindClick(); });
    connect(ButtonFind, &QPushButton::clicked, this, [this] { ButtonFindClick(); });
    connect(SpeedButtonOpen, &QPushButton::clicked, this, [this] { SpeedButtonOpenClick(); });
    connect(CheckBoxQuickViewMode, &QCheckBox::clicked, this,
            [this] { CheckBoxQuickViewModeClick(); });
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

    // Set before ShowCurrentTab, which uses it to choose the tab, grid and database.
    currentTab_ = 0;
    ShowCurrentTab();
}

// The grids are deleted here, while the form's members still exist; left to the QWidget
// destructor, they would go after those members. closing_ is set first because a dying grid may
// still signal, and the entries become null for the handlers that test for it.
TOrvanePopupPdbaseForm::~TOrvanePopupPdbaseForm() {
    closing_ = true;
    for (TStringGrid*& grid : grids_) {
        delete grid;
        grid = nullptr;
    }
}

void TOrvanePopupPdbaseForm::CreateGrid(int tab) {
    auto* grid = new TStringGrid(this, tabSheets_[tab]);
    grid->setObjectName(QString("StringGrid%1").arg(tab + 1));
    auto* layout = new QVBoxLayout(tabSheets_[tab]);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);

    grid->setColumnCount(2);
    grid->setRowCount(kFirstGridRows);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setColumnWidth(0, kNameColumnChars * characterWidth_);
    grid->setColumnWidth(1, kDescriptionColumnChars * characterWidth_);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setShowGrid(false);
    // The view does not own its delegate; the grid as parent frees it.
    grid->setItemDelegate(new CellDelegate(grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFocusPolicy(Qt::StrongFocus);
    grid->setDragDropMode(QAbstractItemView::DragOnly);
    // Has to follow setDragDropMode, since DragOnly switches dragging on. It stays off until a
    // click on a row arms it.
    grid->setDragEnabled(false);

    connect(grid, &QTableWidget::cellClicked, this, [this] { GridClick(); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { GridDblClick(); });
    connect(grid, &QTableWidget::currentCellChanged, this,
            [this](int row) { GridSelectCell(row); });
    // Stored before the fill, because FillGrid finds the grid through grids_.
    grids_[tab] = grid;

    const int gridWidth = (kNameColumnChars + kDescriptionColumnChars) * characterWidth_;
    // The layout's margins are 0 here, so at 7 pixels a character the form becomes 53 * 7 + 15 =
    // 386 wide. The height is left alone.
    resize(gridWidth + 15 + 2 * layout->contentsMargins().left(), height());
    FillGrid(tab);
}

// Row n shows record n. Selecting, showing details and dragging all use the row as the record's
// index, so the grid must not be sorted or filtered without changing them. Without a database the
// grid is left with no rows.
void TOrvanePopupPdbaseForm::FillGrid(int tab) {
    TStringGrid* grid = grids_[tab];
    const setup::pdbaseclass* database = databases_[tab];
    const int count = database != nullptr ? database->ParamCount() : 0;
    grid->setRowCount(count);
    EditFind->clear();
    for (int row = 0; row < count; ++row) {
        const auto texts = ParamRowTexts(*database->Record(row));
        for (int column = 0; column < 2; ++column) {
            // The grid takes ownership of the item and deletes the one it replaces.
            grid->setItem(row, column, new QTableWidgetItem(QString::fromStdString(texts[column])));
        }
    }
}

bool TOrvanePopupPdbaseForm::ChooseDatabaseFile(std::string& fileName) {
    return common::OpenFileDialog(notifyWindow_, pdbaseFolder_, "PDB", fileName, "");
}

void TOrvanePopupPdbaseForm::LoadDatabase() {
    std::string fileName;
    // The database is tested before the dialog opens, so no file is asked for when nothing could
    // take it. A cancelled dialog returns before Clear and leaves the records as they were.
    if (databases_[0] == nullptr || !ChooseDatabaseFile(fileName)) return;
    databases_[0]->Clear();
    databases_[0]->LoadFromFile(0, fileName);
}

void TOrvanePopupPdbaseForm::SpeedButtonOpenClick() {
    std::string fileName;
    if (databases_[0] == nullptr || !ChooseDatabaseFile(fileName)) return;
    // The old rows go before the records behind them are cleared; FillGrid sets the real count
    // after the load.
    grids_[0]->setRowCount(1);
    databases_[0]->Clear();
    databases_[0]->LoadFromFile(0, fileName);
    FillGrid(0);
}

setup::pdbaseclass* TOrvanePopupPdbaseForm::CurrentDatabase() const {
    // Null also for a tab without a database, so callers have to test the result. The upper end
    // needs no test because PageControlChange keeps the index below kPopupTabCount.
    return currentTab_ >= 0 ? databases_[currentTab_] : nullptr;
}

// Tests the row against the database and not the grid, since the two can differ for a moment, as
// while a new file is being loaded.
bool TOrvanePopupPdbaseForm::RecordAt(int row) const {
    const setup::pdbaseclass* database = CurrentDatabase();
    return database != nullptr && row >= 0 && row < database->ParamCount();
}

// A row outside the grid, such as -1, leaves the selection where it is. Moving to another row also
// runs GridSelectCell, so a row reached by searching has to be clicked before it can be dragged.
void TOrvanePopupPdbaseForm::SelectRow(int row) {
    TStringGrid* grid = grids_[currentTab_];
    if (row < 0 || row >= grid->rowCount()) return;
    grid->setCurrentCell(row, 0);
    grid->selectRow(row);
    grid->scrollToItem(grid->item(row, 0), QAbstractItemView::PositionAtTop);
}

void TOrvanePopupPdbaseForm::ButtonFindClick() {
    const FindResult found =
        FindTypedName(setup::__gPDbaseAry[currentTab_].get(), EditFind->text().toStdString());
    // If this changes the text, textChanged runs the prefix search at once and may move the
    // selection. The row found here is selected afterwards and so has the last word.
    EditFind->setText(QString::fromStdString(found.text));
    if (found.row >= 0) {
        SelectRow(found.row);
    } else {
        common::SpeakerWarningBeep();
        platform::ShowMessageBox(NotFoundMessage(found.text), "WARNING",
                                 platform::kMbOk | platform::kMbIconExclamation);
    }
}

void TOrvanePopupPdbaseForm::EditFindChange() {
    if (currentTab_ < 0 || grids_[currentTab_] == nullptr) return;
    SelectRow(
        FindTypedPrefix(setup::__gPDbaseAry[currentTab_].get(), EditFind->text().toStdString()));
}

void TOrvanePopupPdbaseForm::PageControlChange() {
    if (closing_ || currentTab_ < 0) return;
    const int index = PageControl->currentIndex();
    // A tab widget without a current page reports -1; that becomes tab 0, so that currentTab_
    // remains a usable index.
    currentTab_ = index >= 0 && index < kPopupTabCount ? index : 0;
    UpdateQuickView();
}

void TOrvanePopupPdbaseForm::CheckBoxQuickViewModeClick() {
    doubleClickMode_ = CheckBoxQuickViewMode->isChecked();
}

// setCurrentIndex signals only when the tab really changes, so the quick view is updated directly
// for the case where it is already in front.
void TOrvanePopupPdbaseForm::ShowCurrentTab() {
    PageControl->setCurrentIndex(currentTab_);
    UpdateQuickView();
}

void TOrvanePopupPdbaseForm::ShowParamInfo() {
    const int row = grids_[currentTab_]->currentRow();
    // A row without a record leaves the labels and the window title as they were.
    if (!RecordAt(row)) return;
    const setup::pdbaseclass& database = *CurrentDatabase();
    const ParamInfoTexts texts =
        MakeParamInfoTexts(database.Header().eDbaseType, *database.Record(row));
    // Points into the local texts, so the table is of use only inside this call.
    const std::pair<QLabel*, const std::string*> labels[] = {
        {LabelMsb, &texts.msb},
        {LabelLsb, &texts.lsb},
        {LabelNumBits, &texts.numBits},
        {LabelDataFormat, &texts.dataFormat},
        {LabelSpecialSolve, &texts.specialSolve},
        {LabelEuc, &texts.euc},
        {LabelPlusB, &texts.plusB}};
    for (const auto& [label, text] : labels) label->setText(QString::fromStdString(*text));
    setWindowTitle(QString::fromStdString(texts.caption));
}

void TOrvanePopupPdbaseForm::GridClick() {
    if (closing_) return;
    ShowParamInfo();
    // cellClicked comes on release, so the press that first selects a row cannot start a drag but
    // the next press on it can. Moving to another row switches dragging off again through
    // GridSelectCell.
    grids_[currentTab_]->setDragEnabled(doubleClickMode_);
}

void TOrvanePopupPdbaseForm::GridDblClick() {
    if (closing_) return;
    grids_[currentTab_]->setDragEnabled(false);
}

void TOrvanePopupPdbaseForm::GridSelectCell(int row) {
    if (closing_ || currentTab_ < 0 || grids_[currentTab_] == nullptr) return;
    if (RecordAt(row)) grids_[currentTab_]->setDragEnabled(false);
}

void TOrvanePopupPdbaseForm::GridStartDrag() {
    if (closing_ || !__gListDragDrop) return;
    // Cleared first, so that a row without a record leaves no parameter from an earlier drag
    // behind.
    __gListDragDrop->Reset();
    const int row = grids_[0]->currentRow();
    if (databases_[0] != nullptr && row >= 0 && row < databases_[0]->ParamCount()) {
        __gListDragDrop->SetDragged(row);
    }
}

// Forgets the parameter, so that later queries find no drag, and disarms the grid: each drag needs
// a click of its own before it.
void TOrvanePopupPdbaseForm::GridEndDrag() {
    if (closing_) return;
    if (__gListDragDrop) __gListDragDrop->Reset();
    grids_[currentTab_]->setDragEnabled(false);
}

void TOrvanePopupPdbaseForm::UpdateQuickView() {
    if (closing_ || currentTab_ < 0) return;
    TStringGrid* grid = grids_[currentTab_];
    if (grid == nullptr) return;
    // At least 1 because it divides below. A viewport of 310 pixels with rows of 20 gives 15, the
    // rows that fit whole.
    const int rowHeight = std::max(1, grid->verticalHeader()->defaultSectionSize());
    // rowAt gives -1 when no row lies at the top, as in an empty grid; that counts as row 0.
    const int top = std::max(0, grid->rowAt(0));
    // Without an appState_ callback the state passed on is 0.
    quickView_.Update(appState_ ? appState_() : 0, currentTab_, databases_[currentTab_], top,
                      grid->viewport()->height() / rowHeight);
}

}  // namespace screens

// The form pointer is not owned; it stays valid because the form deletes its grids in its own
// destructor.
TStringGrid::TStringGrid(screens::TOrvanePopupPdbaseForm* form, QWidget* parent)
    : QTableWidget(parent), form_(form) {}

// Replaces the table's own drag, which would carry the cells' data, with one that carries the
// parameter. GridStartDrag must come first, since the drag data is made from the item it fills.
void TStringGrid::startDrag(Qt::DropActions) {
    form_->GridStartDrag();
    if (screens::__gListDragDrop) {
        if (std::unique_ptr<QMimeData> data =
                screens::MakeParamDragMimeData(*screens::__gListDragDrop)) {
            auto* drag = new QDrag(this);
            // The drag takes over the data, hence release. Qt disposes of the QDrag itself once
            // the drag is over.
            drag->setMimeData(data.release());
            // Returns only after the drop or a cancel, so drop targets can still ask the drag item
            // while it runs.
            drag->exec(Qt::CopyAction);
        }
    }
    // Also reached when no drag data was made, so the state set at the start does not linger.
    form_->GridEndDrag();
}
