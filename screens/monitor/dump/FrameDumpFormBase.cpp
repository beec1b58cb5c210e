/*
 * Builds a stream's dump window and keeps its two grids in step with the frame buffer. While the
 * window is shown its capture is attached and the data-ready thread fills the buffer; on the GUI
 * thread RefreshDump updates the labels, reports dropped records, resets the grids if the stream's
 * setup changed and then refreshes the cells. Menus and grid handlers change source_ or watches_
 * first and tell the model afterwards. The thread reaches the buffer and the analysis engine
 * through the capture, so Detach must come before either goes.
 */
#include "screens/monitor/dump/FrameDumpFormBase.h"

#include <QActionGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/FileDialogs.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/options/OptionsRecord.h"
#include "common/qt/Kelvolibgraf.h"
#include "platform/Paths.h"
#include "screens/monitor/analysis/PcmAnalysisUnit.h"
#include "screens/monitor/ValueRows.h"
#include "screens/monitor/dump/SnapshotFile.h"
#include "screens/monitor/dump/WatchFile.h"

namespace screens::dump {
namespace {

// The number runs from 0 to 9999 and then starts again at 0.
constexpr int kHardcopyNumbers = 10'000;  // at most 4 digits
constexpr char kWatchFolder[] = "\\USER\\SERVERFILES\\MISCUSER\\";
// A name's position is the radix value its menu item stores in source_, so the order here must
// agree with the kRadix constants.
constexpr const char* kRadixNames[] = {"Decimal", "Hex", "Binary", "Octal"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The options hold a colour with red in the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
// The top byte is ignored.
QColor ColourFromBgr(std::int32_t bgr) {
    const auto value = static_cast<std::uint32_t>(bgr);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

using Row = monitor::ValueRow<FrameDumpFormBase>;
constexpr int kValueWidth = 80;

}  // namespace

// The order matters. The serial capture keeps a plain pointer to the engine, so the engine is made
// first, and source_ is filled before BuildPanels hands it to the models. A stream without a setup
// record leaves the shape at its default. Nothing is attached yet: that waits for showEvent.
FrameDumpFormBase::FrameDumpFormBase(DumpProgram& program, int stream, bool fpi)
    : QMainWindow(nullptr), program_(program), stream_(stream), fpi_(fpi) {
    setObjectName(fpi ? "MfFpiDataDumpForm" : "MfSerialDataDumpForm");
    setWindowTitle(Q(DumpCaption(stream + 1, fpi)));
    if (fpi) {
        capture_ = std::make_unique<FpiFrameCapture>(buffer_);
    } else {
        engine_ = std::make_unique<analysis::PcmAnalysis>();
        capture_ = std::make_unique<SerialFrameCapture>(buffer_, engine_.get());
    }
    source_.buffer = &buffer_;
    source_.decom = program_.Decom(stream_);
    if (source_.decom != nullptr) source_.shape = MakeDumpShape(*source_.decom, fpi_);
    BuildPanels();
    BuildMenus();
    resize(900, 600);
}

// Detached first: the thread must be done with the capture before any of it goes.
FrameDumpFormBase::~FrameDumpFormBase() { Detach(); }

void FrameDumpFormBase::BuildPanels() {
    auto* client = new QWidget(this);
    auto* top = new QVBoxLayout(client);
    auto* info = new QHBoxLayout;

    static const Row kSetup[] = {
        {&FrameDumpFormBase::LabelWpf, "Words Per Frame", "LabelWpf"},
        {&FrameDumpFormBase::LabelCwl, "Common Word Length", "LabelCwl"},
        {&FrameDumpFormBase::LabelNumSf, "Num Subframes", "LabelNumSf"},
        {&FrameDumpFormBase::LabelFpi, "Frames Per Interrupt", "LabelFpi"},
        {&FrameDumpFormBase::LabelSfidWordNum, "SFID Word", "LabelSfidWordNum"},
        {&FrameDumpFormBase::LabelSfidMsb, "SFID Start Bit", "LabelSfidMsb"},
        {&FrameDumpFormBase::LabelSfidCountsFrom, "SFID Counts From", "LabelSfidCountsFrom"},
        {&FrameDumpFormBase::LabelMinorFrameRateHz, "Minor Frame Rate (Hz)", "LabelMinorFrameRateHz"},
        {&FrameDumpFormBase::LabelCardMode, "Card Mode", "LabelCardMode"},
    };
    static const Row kStatus[] = {
        {&FrameDumpFormBase::LabelDataValid, "Data Valid", "LabelDataValid"},
        {&FrameDumpFormBase::LabelDrdyCounter, "Data Ready Count", "LabelDrdyCounter"},
        {&FrameDumpFormBase::LabelStreamTime, "Stream Time", "LabelStreamTime"},
        {&FrameDumpFormBase::LabelFramesMissed, "Frames Missed", "LabelFramesMissed"},
    };
    PanelHwSetup = monitor::ValueBox(*this, "Setup Info", "PanelHwSetup", kSetup, kValueWidth);
    info->addWidget(PanelHwSetup);
    PanelStatusInfo = monitor::ValueBox(*this, "Status Info", "PanelStatusInfo", kStatus, kValueWidth);
    PanelReset = new QPushButton("Reset Counter");
    PanelReset->setObjectName("PanelReset");
    // Goes into the layout of PanelStatusInfo, so that panel has to be built before this call.
    AddStatusWidget(PanelReset);
    connect(PanelReset, &QPushButton::clicked, this, &FrameDumpFormBase::PanelResetClick);
    info->addWidget(PanelStatusInfo);

    PanelQuickData = new QGroupBox("Quick Look");
    PanelQuickData->setObjectName("PanelQuickData");
    auto* quick = new QVBoxLayout(PanelQuickData);
    auto* quickButtons = new QHBoxLayout;
    ButtonPauseQuick = new QPushButton("Pause");
    ButtonPauseQuick->setObjectName("ButtonPauseQuick");
    ButtonPauseQuick->setCheckable(true);
    LabelQuickFilename = new QLabel;
    LabelQuickFilename->setObjectName("LabelQuickFilename");
    quickButtons->addWidget(ButtonPauseQuick);
    quickButtons->addWidget(LabelQuickFilename, 1);
    quick->addLayout(quickButtons);
    GridQuickData = new QTableView;
    GridQuickData->setObjectName("GridQuickData");
    // The model hands typed text to GridQuickDataTyped, whose false means that the text was
    // refused and the watch list left alone.
    quickModel_ = new QuickListModel(
        source_, watches_, [this](int row, const std::string& text) { return GridQuickDataTyped(row, text); },
        this);
    GridQuickData->setModel(quickModel_);
    GridQuickData->setItemDelegate(new EnterOnlyDelegate(GridQuickData));
    GridQuickData->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked);
    GridQuickData->setSelectionMode(QAbstractItemView::SingleSelection);
    GridQuickData->verticalHeader()->setDefaultSectionSize(18);
    // Set on the grid itself, since key presses go to the view, while the mouse filters below sit
    // on the viewports, where Qt delivers mouse events.
    GridQuickData->installEventFilter(this);
    quick->addWidget(GridQuickData);
    info->addWidget(PanelQuickData, 1);
    top->addLayout(info);

    PanelSerialData = new QWidget;
    PanelSerialData->setObjectName("PanelSerialData");
    auto* serial = new QVBoxLayout(PanelSerialData);
    serial->setContentsMargins(0, 0, 0, 0);
    auto* frameButtons = new QHBoxLayout;
    ButtonPauseFrame = new QPushButton("Pause");
    ButtonPauseFrame->setObjectName("ButtonPauseFrame");
    ButtonPauseFrame->setCheckable(true);
    ButtonFlushBuffer = new QPushButton("Flush Buffer");
    ButtonFlushBuffer->setObjectName("ButtonFlushBuffer");
    connect(ButtonFlushBuffer, &QPushButton::clicked, this, &FrameDumpFormBase::ButtonFlushBufferClick);
    frameButtons->addWidget(ButtonPauseFrame);
    frameButtons->addWidget(ButtonFlushBuffer);
    frameButtons->addStretch(1);
    serial->addLayout(frameButtons);
    GridFrameData = new QTableView;
    GridFrameData->setObjectName("GridFrameData");
    frameModel_ = new FrameGridModel(source_, this);
    SetUpFrameGridView(*GridFrameData, *frameModel_);
    connect(GridFrameData, &QTableView::doubleClicked, this, &FrameDumpFormBase::GridFrameDataDblClick);
    connect(GridFrameData->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &FrameDumpFormBase::GridFrameDataTitleDblClick);
    // Double clicks where there is no word to watch click (eventFilter).
    for (QWidget* area : {GridFrameData->viewport(), GridFrameData->horizontalHeader()->viewport(),
                          GridFrameData->verticalHeader()->viewport()}) {
        area->installEventFilter(this);
    }
    serial->addWidget(GridFrameData, 1);
    top->addWidget(PanelSerialData, 3);
    setCentralWidget(client);

    // Ctrl+H on either grid takes a hard copy.
    for (QTableView* grid : {GridFrameData, GridQuickData}) {
        auto* hardcopy = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), grid);
        // Limited to its own grid and that grid's children. With the default window-wide context
        // the two equal shortcuts would be ambiguous, and Qt would then fire activated for
        // neither.
        hardcopy->setContext(Qt::WidgetWithChildrenShortcut);
        connect(hardcopy, &QShortcut::activated, this, &FrameDumpFormBase::MenuHardcopyClick);
    }
}

void FrameDumpFormBase::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    connect(file->addAction("&Save"), &QAction::triggered, this, &FrameDumpFormBase::MenuSaveClick);
    connect(file->addAction("Save &As"), &QAction::triggered, this, &FrameDumpFormBase::MenuSaveAsClick);
    connect(file->addAction("Recall"), &QAction::triggered, this, &FrameDumpFormBase::MenuRecallClick);
    // Fills one radix menu for either grid. The action group makes the four items exclusive, and r
    // and frame are captured by value because the handler outlives the loop and this call.
    const auto radixMenu = [this](QMenu* parent, std::array<QAction*, 4>& items, bool frame) {
        QMenu* radix = parent->addMenu("Data Radix");
        auto* group = new QActionGroup(radix);
        for (std::uint32_t r = 0; r < items.size(); ++r) {
            items[r] = radix->addAction(kRadixNames[r]);
            items[r]->setCheckable(true);
            group->addAction(items[r]);
            // The signal is triggered, not toggled: only a user's choice raises it, so the
            // setChecked calls in ShowRadixChecks do not come back into the handlers.
            connect(items[r], &QAction::triggered, this, [this, r, frame] {
                frame ? MenuFrameRadixClick(r) : MenuQuickRadixClick(r);
            });
        }
    };
    radixMenu(menuBar()->addMenu("&Frame List"), MenuFrameRadix, true);
    QMenu* quick = menuBar()->addMenu("&Quick List");
    radixMenu(quick, MenuQuickRadix, false);
    connect(quick->addAction("Erase"), &QAction::triggered, this, &FrameDumpFormBase::MenuEraseClick);
    connect(menuBar()->addAction("Hardcopy"), &QAction::triggered, this,
            &FrameDumpFormBase::MenuHardcopyClick);
    connect(menuBar()->addAction("Snap File"), &QAction::triggered, this,
            &FrameDumpFormBase::MenuSnapFileClick);
    // Needs both menus filled, as it goes through their items to tick the current radix.
    ShowRadixChecks();
}

void FrameDumpFormBase::AddStatusWidget(QWidget* widget) {
    // The cast holds only while the status box is laid out as a form; another layout type there
    // would make it undefined behaviour.
    static_cast<QFormLayout*>(PanelStatusInfo->layout())->addRow(widget);
}

void FrameDumpFormBase::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A spontaneous event comes from the window system, such as a minimised window being restored,
    // and the capture has stayed attached through that. If attaching fails, attached_ stays false
    // and the next real show tries again.
    if (event->spontaneous() || attached_) return;
    attached_ = program_.AttachBlockSink(stream_, capture_.get());
}

void FrameDumpFormBase::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // Minimising is spontaneous too, so a minimised window goes on capturing; only a real hide
    // lets go of the thread.
    if (event->spontaneous()) return;
    Detach();
    // Shown again, the grids paint the buffer and the next refresh takes it.
    frameModel_->Forget();
    quickModel_->Forget();
}

// Does nothing when not attached, so hideEvent and the destructor can both call it. The destructor
// cannot leave it to hideEvent: by the time QWidget's own destructor hides the window, this
// class's override is no longer reached.
void FrameDumpFormBase::Detach() {
    if (!attached_) return;
    program_.DetachBlockSink(stream_, capture_.get());
    attached_ = false;
}

// A double click on the frame grid with no word under it: past the last row
// or column, or on a frame number.
bool FrameDumpFormBase::OutsideFrameCells(const QObject* area, QPoint at) const {
    // The position is in the coordinates of the viewport that got the event, which is what indexAt
    // and logicalIndexAt expect.
    if (area == GridFrameData->viewport()) return !GridFrameData->indexAt(at).isValid();
    if (area == GridFrameData->horizontalHeader()->viewport()) {
        return GridFrameData->horizontalHeader()->logicalIndexAt(at) < 0;
    }
    // Anywhere on the frame numbers counts as outside. The quick grid is also filtered but matches
    // none of the three areas, so it gives false.
    return area == GridFrameData->verticalHeader()->viewport();
}

bool FrameDumpFormBase::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested first, which is what makes the cast to QMouseEvent valid. The click is
    // only sounded: the event still goes on to the grid.
    if (event->type() == QEvent::MouseButtonDblClick &&
        OutsideFrameCells(watched, static_cast<QMouseEvent*>(event)->position().toPoint())) {
        common::SpeakerClick();
    }
    if (watched == GridQuickData && event->type() == QEvent::KeyPress) {
        lastKey_ = static_cast<QKeyEvent*>(event)->key();
        // While a cell is edited its editor takes the keys, not the grid.
        if (lastKey_ == Qt::Key_Delete) {
            // Returning true after this ends the event here, so the grid's own key handling does
            // not see Delete as well.
            GridQuickDataDelete();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

std::string FrameDumpFormBase::DumpFolder() const {
    // The snapshot and hard-copy folder of the options, else the root.
    const std::string& folder = program_.Options().DumpHardcopyDir;
    // A folder that is set but no longer exists falls back to the root as well. The slash added
    // below lets callers append a bare file name.
    if (!folder.empty() && platform::FolderExists(folder)) {
        std::string path = platform::ResolveExistingPath(folder);
        if (!path.empty() && path.back() != '/') path += '/';
        return path;
    }
    return platform::ToRootPath("\\");
}

// One index serves both menus, which works because both arrays have four items. Run after each
// radix change, as the ticks follow source_ and not the other way round.
void FrameDumpFormBase::ShowRadixChecks() {
    for (std::uint32_t r = 0; r < MenuFrameRadix.size(); ++r) {
        MenuFrameRadix[r]->setChecked(r == source_.frameRadix);
        MenuQuickRadix[r]->setChecked(r == source_.quickRadix);
    }
}

// The program may hand out another record or change the same one in place. A different pointer,
// null included, is a change at once; for the same pointer the shape is worked out again from the
// record and compared with the one the grids use.
bool FrameDumpFormBase::ShapeChanged() const {
    const setup::DecomSetupRecord* decom = program_.Decom(stream_);
    if (decom != source_.decom) return true;
    if (decom == nullptr) return false;
    const DumpShape now = MakeDumpShape(*decom, fpi_);
    return now.GridColumns() != source_.shape.GridColumns() ||
           now.GridRows() != source_.shape.GridRows() || decom->FirstFrame != firstFrameSeen_ ||
           !(now == source_.shape);
}

// Takes the stream's setup again and starts both grids afresh, pauses released. The shape comes
// first because the watch list is reset from its first frame and the models are reset to match it.
void FrameDumpFormBase::ResetDumpGrids() {
    if (program_.ShuttingDown()) return;
    ButtonPauseFrame->setChecked(false);
    ButtonPauseQuick->setChecked(false);
    source_.decom = program_.Decom(stream_);
    // Without a record the last shape stays, so the grids keep their size. source_.decom is null
    // by then, which stops ShapeChanged from asking for a reset at every refresh.
    if (source_.decom != nullptr) {
        source_.shape = MakeDumpShape(*source_.decom, fpi_);
        firstFrameSeen_ = source_.decom->FirstFrame;
    }
    // Before the running state the watch list is left as it is.
    if (program_.AppState() >= kAppStateRunning) {
        watches_.Reset(source_.shape.firstFrame);
        lastKey_ = 0;
    }
    frameModel_->Reset();
    quickModel_->Reset();
    ShowRadixChecks();
    LabelQuickFilename->setText(Q(watchFileName_));
}

// The shape is checked before the grids are refreshed, so the range of cells is worked out from
// the new row and column counts. The labels and the drop report do not depend on the pauses.
void FrameDumpFormBase::RefreshDump() {
    if (program_.AppState() < kAppStateRunning || program_.ShuttingDown()) return;
    RefreshLabels();
    ReportCaptureOverflow();
    if (ShapeChanged()) ResetDumpGrids();
    RefreshGrids();
}

void FrameDumpFormBase::RefreshLabels() {
    // Without a record the setup labels keep their last text; the status labels below are still
    // updated.
    if (source_.decom != nullptr) {
        // The minor frame rate is a live value from the last SetLiveStatus, not part of the setup
        // record.
        const SetupLabels setup = MakeSetupLabels(*source_.decom, live_.minorFrameRate);
        LabelNumSf->setText(Q(setup.numSf));
        LabelWpf->setText(Q(setup.wpf));
        LabelCwl->setText(Q(setup.cwl));
        LabelFpi->setText(Q(setup.fpi));
        LabelSfidCountsFrom->setText(Q(setup.sfidCountsFrom));
        LabelSfidWordNum->setText(Q(setup.sfidWordNum));
        LabelSfidMsb->setText(Q(setup.sfidMsb));
        LabelCardMode->setText(Q(setup.cardMode));
        LabelMinorFrameRateHz->setText(Q(setup.minorFrameRateHz));
    }
    StatusInputs in;
    in.dataValidValue = live_.dataValidValue;
    in.streamTime = live_.streamTime;
    in.hasDataReadyThread = program_.HasDataReadyThread(stream_);
    in.lostFrames = program_.LostFrames(stream_);
    in.dataReadyCount = program_.DataReadyCount(stream_);
    const StatusLabels status = MakeStatusLabels(in);
    LabelDataValid->setText(Q(status.dataValid));
    LabelDrdyCounter->setText(Q(status.drdyCounter));
    LabelFramesMissed->setText(Q(status.framesMissed));
    LabelStreamTime->setText(Q(status.streamTime));
}

// Only the cells in view are read again, and only those that changed are
// repainted.
void FrameDumpFormBase::RefreshGrids() {
    // Pausing stops only this reading of cells: the capture goes on filling the buffer. Each grid
    // has its own pause.
    if (!ButtonPauseFrame->isChecked()) {
        const QRect view = GridFrameData->viewport()->rect();
        int top = GridFrameData->rowAt(view.top());
        int bottom = GridFrameData->rowAt(view.bottom());
        int left = GridFrameData->columnAt(view.left());
        int right = GridFrameData->columnAt(view.right());
        // rowAt and columnAt give -1 past the last cell. With 20 rows in a viewport with room for
        // 30, bottom becomes 19; with no rows it becomes -1, below the top row of 0, and the range
        // is empty.
        if (bottom < 0) bottom = frameModel_->rowCount() - 1;
        if (right < 0) right = frameModel_->columnCount() - 1;
        frameModel_->Refresh(CellRange{std::max(top, 0), std::max(left, 0), bottom, right});
    }
    if (!ButtonPauseQuick->isChecked()) quickModel_->RefreshValues();
}

// Taking the count also clears it, so a refresh clicks and logs at most once however many records
// were dropped since the one before. The log gets the last offset, capped to the 32 bits it takes.
void FrameDumpFormBase::ReportCaptureOverflow() {
    const CaptureOverflow overflow = capture_->TakeOverflow();
    if (overflow.count == 0) return;
    common::SpeakerClick();
    common::WriteLogText("Major frame size exceeded memory..contact software",
                         static_cast<std::int32_t>(std::min<std::int64_t>(overflow.wordOffset, INT32_MAX)));
}

// The models forget what they last showed and both viewports are repainted, so the zeros appear
// even in a paused grid. While the capture is attached, the next block fills the buffer again.
void FrameDumpFormBase::ZeroFrameBuffer() {
    buffer_.Zero();
    frameModel_->Forget();
    quickModel_->Forget();
    GridFrameData->viewport()->update();
    GridQuickData->viewport()->update();
}

void FrameDumpFormBase::ButtonFlushBufferClick() { ZeroFrameBuffer(); }

void FrameDumpFormBase::PanelResetClick() {
    // Without a data-ready thread there is no count to reset, and the button does nothing.
    if (program_.HasDataReadyThread(stream_)) program_.ResetLostFrames(stream_);
}

void FrameDumpFormBase::GridFrameDataDblClick(const QModelIndex& cell) {
    if (!cell.isValid()) return;
    int slot = -1;
    // The grid's row and column serve directly as the watch place. The quick list is told only
    // when Add took it.
    if (watches_.Add({cell.row(), cell.column()}, &slot)) quickModel_->Changed();
}

// On the title row: the column's word for every frame row in view. Past the
// last title (section -1) there is none: eventFilter clicks.
void FrameDumpFormBase::GridFrameDataTitleDblClick(int section) {
    if (section < 0) return;
    const QRect view = GridFrameData->viewport()->rect();
    int top = GridFrameData->rowAt(view.top());
    int bottom = GridFrameData->rowAt(view.bottom());
    // No row at the top of the view means the grid has no rows.
    if (top < 0) return;
    if (bottom < 0) bottom = frameModel_->rowCount() - 1;
    // With rows 3 to 7 in view, a double click on the title of column 12 adds (3, 12) to (7, 12).
    // What Add returns is not looked at, and the quick list is told once, after the last row.
    for (int row = top; row <= bottom; ++row) watches_.Add({row, section});
    quickModel_->Changed();
}

// The text is parsed against the current frame rows and words per frame. If no place comes of it,
// the row keeps its old watch and the user hears a beep.
bool FrameDumpFormBase::GridQuickDataTyped(int row, const std::string& text) {
    const std::optional<WatchPlace> place =
        ParseTypedWatch(text, source_.shape.FrameRows(), source_.shape.wordsPerFrame);
    if (!place) {
        common::SpeakerErrorBeep();
        return false;
    }
    watches_.Set(row, *place);
    return true;
}

void FrameDumpFormBase::GridQuickDataDelete() {
    const QModelIndex current = GridQuickData->currentIndex();
    if (!current.isValid()) return;
    // The current row is the list's own slot number, so it can be passed on as it is.
    watches_.EraseItem(current.row());
    quickModel_->Changed();
}

// Without a file name this goes through MenuSaveAsClick, which sets one and calls back here to
// write. The scopes then stand three deep, so CommandRuns has to count its calls: a plain flag
// would be cleared by the innermost one ending.
void FrameDumpFormBase::MenuSaveClick() {
    const NestedLoopScope loop(program_);
    if (watchFileName_.empty()) {
        MenuSaveAsClick();
        return;
    }
    std::string reason;
    const std::string path = platform::ToRootPath(watchFileName_);
    if (!SaveWatchFile(path, watches_, reason)) {
        common::SpeakerErrorBeep();
        common::LogError("FAILED WRITING FILE " + path + ": " + reason, 0, true);
    }
}

void FrameDumpFormBase::MenuSaveAsClick() {
    const NestedLoopScope loop(program_);
    std::string fileName;
    if (!common::SaveFileDialog(0, platform::ToRootPath(kWatchFolder), kWatchFileExtension, fileName,
                                watchFileName_)) {
        // Cancelling leaves the file name, its label and the file as they were.
        return;
    }
    // Set before the write, because MenuSaveClick writes to watchFileName_ and would otherwise
    // open this dialog again.
    watchFileName_ = fileName;
    LabelQuickFilename->setText(Q(watchFileName_));
    MenuSaveClick();
}

void FrameDumpFormBase::MenuRecallClick() {
    const NestedLoopScope loop(program_);
    std::string fileName;
    if (!common::OpenFileDialog(0, platform::ToRootPath(kWatchFolder), kWatchFileExtension, fileName,
                                watchFileName_)) {
        return;
    }
    const std::string path = platform::ToRootPath(fileName);
    // A name for a file that is not there ends quietly, with the list and the current name kept.
    if (!platform::FileExists(path)) return;
    std::string reason;
    // The current frame rows and words per frame go in as the limits for the recalled places.
    if (!RecallWatchFile(path, source_.shape.FrameRows(), source_.shape.wordsPerFrame, watches_, reason)) {
        common::SpeakerErrorBeep();
        common::LogError("The watch list " + path + " was not recalled: " + reason, 0, true);
        return;
    }
    // The new name is taken only after a successful recall, so a later Save does not go to a file
    // that could not be read.
    watchFileName_ = fileName;
    LabelQuickFilename->setText(Q(watchFileName_));
    quickModel_->Changed();
}

void FrameDumpFormBase::MenuFrameRadixClick(std::uint32_t radix) {
    source_.frameRadix = radix;
    // Binary has a column width of its own; the other three radices share the usual one. Only the
    // frame grid changes width, as MenuQuickRadixClick leaves the columns alone.
    GridFrameData->horizontalHeader()->setDefaultSectionSize(radix == kRadixBinary ? kBinaryColumnWidth
                                                                                    : kFrameGridColumnWidth);
    ShowRadixChecks();
    frameModel_->Reset();
}

void FrameDumpFormBase::MenuQuickRadixClick(std::uint32_t radix) {
    source_.quickRadix = radix;
    ShowRadixChecks();
    quickModel_->Changed();
}

void FrameDumpFormBase::MenuEraseClick() {
    watches_.EraseAll();
    quickModel_->Changed();
}

void FrameDumpFormBase::MenuHardcopyClick() {
    const NestedLoopScope loop(program_);
    const std::string name =
        DumpFolder() + HardcopyFileName(stream_ + 1, fpi_, hardcopyNumber_);
    // Moved on before the capture is tried, so a failed one uses up its number too. After 9999,
    // (9999 + 1) % 10000 gives 0.
    hardcopyNumber_ = (hardcopyNumber_ + 1) % kHardcopyNumbers;
    const QRect frame = frameGeometry();
    std::string error;
    if (!CaptureWindowToFile(this, frame.height(), frame.width(), !program_.Options().HardcopyFileTypeBmp,
                             name, &error)) {
        common::LogError("FAILED WRITING FILE " + name + ": " + error, 0, true);
    }
}

void FrameDumpFormBase::MenuSnapFileClick() {
    if (program_.AppState() < kAppStateRunning || program_.ShuttingDown()) return;
    const NestedLoopScope loop(program_);
    const std::string path = DumpFolder() + SnapshotFileName(stream_ + 1, fpi_);
    // Without a setup record there is nothing to lay the words out by, and no file is touched.
    if (source_.decom == nullptr) return;
    // Uses the quick list's radix, not the frame grid's. The text is made from the live buffer,
    // paused or not, so it may hold newer words than the grid shows and mix words of two captures.
    const std::string text = SnapshotText(buffer_, *source_.decom, source_.shape, source_.quickRadix, stream_ + 1);
    std::string reason;
    if (!AppendSnapshot(path, text, reason)) {
        common::SpeakerErrorBeep();
        common::LogError("FAILED OPENING FILE DumpFrameToFile " + path + ": " + reason, 0, true);
    }
}

// Reads the options at each call, so running it again takes up changed colours. The grids come
// last: they start from their current palette and replace only the text colour with the data
// colour.
void FrameDumpFormBase::ApplyDumpColors() {
    const common::options::ColourSet& colours = program_.Options().Colours.DeviceStatus;
    QPalette panels = palette();
    panels.setColor(QPalette::Window, ColourFromBgr(colours.Background));
    panels.setColor(QPalette::WindowText, ColourFromBgr(colours.Label));
    // A child widget does not paint its own Window colour unless this is on, and the background
    // would not show.
    centralWidget()->setAutoFillBackground(true);
    centralWidget()->setPalette(panels);
    for (QTableView* grid : {GridFrameData, GridQuickData}) {
        QPalette cells = grid->palette();
        cells.setColor(QPalette::Text, ColourFromBgr(colours.Data));
        grid->setPalette(cells);
    }
}

}  // namespace screens::dump
