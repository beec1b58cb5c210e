/*
 * Shows a UserWaveEditor's texts in a window and passes the operator's actions to it. Typed cells
 * go from GridTexts to the editor's ReadBack, and Display then writes the editor's own texts over
 * the grid, so the screen follows the record. Since writing a cell raises the same signal as
 * typing in it, displaying_ is set during Display and blocks the read-back. Accept closes the
 * dialog only if the editor agrees; the other ways out lead to reject, which undoes the edits.
 */
#include "screens/setup/simulator/UserDefWaveUnit.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace screens::simulator {
namespace {

constexpr int kCellWidth = 44;
constexpr int kLabelWidth = 70;

}  // namespace

TUserDefWaveDlg::TUserDefWaveDlg(QWidget* parent, UserWaveEditor& editor)
    : QDialog(parent), editor_(editor) {
    setObjectName("UserDefWaveDlg");
    resize(kLabelWidth + kWaveColumns * kCellWidth + 40, 420);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout();
    LabelFile = new QLabel("File", this);
    LabelFile->setObjectName("LabelFile");
    LabelFile->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches for the press and opens the File
    // menu.
    LabelFile->installEventFilter(this);
    MenuFile = new QMenu(this);
    connect(MenuFile->addAction("Save"), &QAction::triggered, this,
            &TUserDefWaveDlg::MenuSaveClick);
    connect(MenuFile->addAction("Save As"), &QAction::triggered, this,
            &TUserDefWaveDlg::MenuSaveAsClick);
    connect(MenuFile->addAction("Recall"), &QAction::triggered, this,
            &TUserDefWaveDlg::MenuRecallClick);
    top->addWidget(LabelFile);
    top->addStretch(1);
    layout->addLayout(top);

    auto* common = new QGroupBox(this);
    common->setObjectName("PanelCommon");
    common->setToolTip("Right Click To Edit");
    common->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* rows = new QGridLayout(common);
    // `value` is a reference to the member pointer, so each call creates a caption and also fills
    // in the label that Display writes to later.
    const auto row = [&](int r, const char* caption, QLabel*& value, const char* name) {
        rows->addWidget(new QLabel(caption, common), r, 0);
        value = new QLabel(common);
        value->setObjectName(name);
        rows->addWidget(value, r, 1);
    };
    row(0, "Wave Label", LabelWaveLabel, "LabelWaveLabel");
    row(1, "Default Value", LabelDefaultValue, "LabelDefaultValue");
    row(2, "Wave Word Count", LabelWordCount, "LabelWordCount");
    CheckBoxHex = new QCheckBox("Hex", common);
    CheckBoxHex->setObjectName("CheckBoxHex");
    // Set from the editor before Display runs, so the box and the base of the shown values agree
    // from the start.
    CheckBoxHex->setChecked(editor_.Hex());
    rows->addWidget(CheckBoxHex, 1, 2);
    connect(CheckBoxHex, &QCheckBox::clicked, this, &TUserDefWaveDlg::CheckBoxHexClick);
    MenuCommon = new QMenu(this);
    connect(MenuCommon->addAction("Wave Label"), &QAction::triggered, this,
            &TUserDefWaveDlg::MenuWaveLabelClick);
    connect(MenuCommon->addAction("Default Value"), &QAction::triggered, this,
            &TUserDefWaveDlg::MenuDefaultValueClick);
    connect(MenuCommon->addAction("Num Words in Wave"), &QAction::triggered, this,
            &TUserDefWaveDlg::MenuNumWordsClick);
    connect(common, &QWidget::customContextMenuRequested, this,
            [this, common](const QPoint& at) { MenuCommon->popup(common->mapToGlobal(at)); });
    layout->addWidget(common);

    BuildGrid();
    layout->addWidget(Grid, 1);
    auto* below = new QHBoxLayout();
    below->addWidget(new QLabel("Word Numbers ->", this));
    below->addWidget(new QLabel("(0 based index)", this));
    below->addStretch(1);
    ButtonAccept = new QPushButton("Accept", this);
    ButtonAccept->setObjectName("ButtonAccept");
    ButtonCancel = new QPushButton("Cancel", this);
    ButtonCancel->setObjectName("ButtonCancel");
    below->addWidget(ButtonAccept);
    below->addWidget(ButtonCancel);
    layout->addLayout(below);
    connect(ButtonAccept, &QPushButton::clicked, this, &TUserDefWaveDlg::ButtonAcceptClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TUserDefWaveDlg::ButtonCancelClick);

    Display();
}

// Makes the grid once, for the editor's length at that moment. Positions run left to right and
// then down, after a label column. The signals are connected last, so filling in the items sets
// off no read-back.
void TUserDefWaveDlg::BuildGrid() {
    Grid = new QTableWidget(editor_.Rows(), kWaveColumns + 1, this);
    Grid->setObjectName("Grid");
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setDefaultSectionSize(kCellWidth);
    Grid->setColumnWidth(0, kLabelWidth);
    for (int r = 0; r < editor_.Rows(); ++r) {
        auto* label = new QTableWidgetItem(QString::fromStdString(editor_.RowLabel(r)));
        label->setFlags(Qt::ItemIsEnabled);
        label->setBackground(Qt::lightGray);
        Grid->setItem(r, 0, label);
        for (int c = 1; c <= kWaveColumns; ++c) {
            auto* item = new QTableWidgetItem();
            const int position = r * kWaveColumns + c - 1;
            // The last row may be only partly used: with 16 columns and a length of 40, row 2
            // holds positions 32 to 39 and its other 8 cells are disabled.
            if (position >= editor_.Length()) item->setFlags(Qt::NoItemFlags);
            Grid->setItem(r, c, item);
        }
    }
    Grid->installEventFilter(this);
    // Moving to another cell also reads the grid, so a text that could not be taken is replaced
    // when the operator moves on.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] { GridReadBack(); });
    connect(Grid, &QTableWidget::itemChanged, this, [this] {
        // Display's own setText calls arrive here too and must not count as typing.
        if (displaying_) return;
        editor_.KeyTyped();
        GridReadBack();
    });
}

// With 16 columns, position 35 is row 2, column 4; the added 1 skips the label column. The
// position has to be below the editor's length.
QTableWidgetItem* TUserDefWaveDlg::Cell(int position) const {
    return Grid->item(position / kWaveColumns, position % kWaveColumns + 1);
}

void TUserDefWaveDlg::Display() {
    if (displaying_) return;
    displaying_ = true;
    setWindowTitle(QString::fromStdString(editor_.Caption()));
    LabelWaveLabel->setText(QString::fromStdString(editor_.Label()));
    LabelDefaultValue->setText(QString::fromStdString(editor_.DefaultValue()));
    LabelWordCount->setText(QString::fromStdString(editor_.WordCount()));
    // Only positions inside the length are written; the disabled cells after them stay empty.
    for (int i = 0; i < editor_.Length(); ++i) {
        Cell(i)->setText(QString::fromStdString(editor_.CellText(i)));
    }
    displaying_ = false;
}

std::vector<std::string> TUserDefWaveDlg::GridTexts() const {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(editor_.Length()));
    for (int i = 0; i < editor_.Length(); ++i) texts.push_back(Cell(i)->text().toStdString());
    return texts;
}

// Reads all positions, not just the changed one, then displays again: a text the editor refused
// gives way to the value it still holds.
void TUserDefWaveDlg::GridReadBack() {
    if (displaying_) return;
    editor_.ReadBack(GridTexts());
    Display();
}

// The label's press is consumed, and the menu opens at its lower left corner. The grid's focus
// event is only observed and goes on to the normal handling.
bool TUserDefWaveDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabelFile && event->type() == QEvent::MouseButtonPress) {
        MenuFile->popup(LabelFile->mapToGlobal(QPoint(0, LabelFile->height())));
        return true;
    }
    if (watched == Grid && event->type() == QEvent::FocusIn) GridReadBack();
    return QDialog::eventFilter(watched, event);
}

void TUserDefWaveDlg::CheckBoxHexClick() {
    // The texts go along because they are still in the old base; the editor reads them before it
    // switches, and Display then rewrites them in the new one.
    editor_.ClickHex(CheckBoxHex->isChecked(), GridTexts());
    Display();
}

// The menu handlers display again whatever the editor returns, as a cancelled prompt just redraws
// the same texts.
void TUserDefWaveDlg::MenuWaveLabelClick() {
    editor_.EditLabel();
    Display();
}

void TUserDefWaveDlg::MenuDefaultValueClick() {
    editor_.EditDefaultValue();
    Display();
}

void TUserDefWaveDlg::MenuNumWordsClick() {
    editor_.EditWordCount();
    Display();
}

// No grid read is needed first: a finished cell edit has already reached the editor through
// itemChanged.
void TUserDefWaveDlg::MenuSaveClick() {
    editor_.Save();
    Display();
}

void TUserDefWaveDlg::MenuSaveAsClick() {
    editor_.SaveAs();
    Display();
}

void TUserDefWaveDlg::MenuRecallClick() {
    editor_.Recall();
    Display();
}

// The grid is read first so the record is current when the editor offers to save it. If the
// operator cancels that offer, the dialog stays open.
void TUserDefWaveDlg::ButtonAcceptClick() {
    GridReadBack();
    if (editor_.Accept()) accept();
}

void TUserDefWaveDlg::ButtonCancelClick() { reject(); }

// Qt also calls this for Esc and the window's close button, so the wave is restored on those ways
// out as well as on the Cancel button.
void TUserDefWaveDlg::reject() {
    editor_.Cancel();
    QDialog::reject();
}

// The editor changes `wave` in place while the dialog runs and restores it on cancel. The chooser,
// editor and dialog are declared in this order because each is used by the next and so must be
// destroyed after it.
bool RunUserWaveEditor(QWidget* parent, panels::SetupPrompts* prompts,
                       setup::UserDefWaveRecord& wave, std::string& fileName, int length) {
    DialogWaveFileChooser files;
    UserWaveEditor editor(wave, fileName, length, prompts, &files);
    TUserDefWaveDlg dialog(parent, editor);
    dialog.exec();
    fileName = editor.ResultFileName();
    return !editor.Cancelled();
}

}  // namespace screens::simulator
