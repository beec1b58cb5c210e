/*
 * Builds the PCM analysis window and carries traffic both ways between it and the engine. Open
 * starts the engine, the first show activates it, and Close stops it. Refresh copies one published
 * view into the labels and drains the engine's log into both memo_ and the MemoLog widget, which
 * have to stay in step. Clicks go to the engine, most of them after ActionAllowed, and the widgets
 * are then redrawn from the engine's own state. Prompts, dialogs and the full-log box run nested
 * event loops, so open_ and refreshing_ guard against what can happen while one is up.
 */
#include "screens/monitor/analysis/PcmAnalysisUnit.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "common/AtomicFile.h"
#include "common/FileDialogs.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/qt/Kelvopromptsunit.h"
#include "core/mainwindow/WindowMessageEvent.h"
#include "platform/Paths.h"
#include "platform/UiHooks.h"
#include "screens/monitor/ValueRows.h"
#include "screens/monitor/analysis/AnalysisTexts.h"

namespace screens::analysis {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

using Row = monitor::ValueRow<TPcmAnalysisForm>;
constexpr int kValueWidth = 110;

}  // namespace

// Scope guard around a nested event loop: the destructor reports the end on every way out, early
// returns included. It keeps a reference to the callback, not a copy, so the form that owns
// commandRuns_ has to outlive the guard. An empty callback is allowed and is skipped at both ends.
class TPcmAnalysisForm::NestedLoop {
  public:
    explicit NestedLoop(const std::function<void(bool)>& runs) : runs_(runs) {
        if (runs_) runs_(true);
    }
    ~NestedLoop() {
        if (runs_) runs_(false);
    }
    // A copy would report a second end for a single start and unbalance the count.
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

  private:
    const std::function<void(bool)>& runs_;
};

// The window is created without a Qt parent, so the owner widget does not delete it or hold it on
// top; owner_ serves only as the target of the reset message.
TPcmAnalysisForm::TPcmAnalysisForm(QWidget* owner, PcmAnalysis& engine, int stream,
                                   std::function<void(bool)> commandRuns)
    : QWidget(nullptr, Qt::Window), owner_(owner), engine_(engine), commandRuns_(std::move(commandRuns)) {
    setObjectName("PcmAnalysisForm");
    setWindowTitle(Q(AnalysisCaption(stream)));

    auto* top = new QVBoxLayout(this);
    auto* frames = new QHBoxLayout;
    // Each row gives the label member, its caption and its object name. The label members are set
    // through these pointers and not assigned in this constructor, so a label that Refresh writes
    // needs a row in one of the tables.
    static const Row kFormat[] = {
        {&TPcmAnalysisForm::LabelWpf, "WPF", "LabelWpf"},
        {&TPcmAnalysisForm::LabelCwl, "CWL", "LabelCwl"},
        {&TPcmAnalysisForm::LabelFpi, "FPI", "LabelFpi"},
        {&TPcmAnalysisForm::LabelNumSf, "Num SF", "LabelNumSf"},
        {&TPcmAnalysisForm::LabelProcessed, "Processed Count", "LabelProcessed"},
    };
    static const Row kStream[] = {
        {&TPcmAnalysisForm::LabelMinorFrameRate, "Minor Fr Rate (Hz)", "LabelMinorFrameRate"},
        {&TPcmAnalysisForm::LabelFrameTime, "Fr Time", "LabelFrameTime"},
        {&TPcmAnalysisForm::LabelDensity, "Data Density (%)", "LabelDensity"},
        {&TPcmAnalysisForm::LabelFramesLost, "Frames Lost", "LabelFramesLost"},
        {&TPcmAnalysisForm::LabelElapsed, "Elapsed Time (secs)", "LabelElapsed"},
    };
    frames->addWidget(monitor::ValueBox(*this, "Frame Format", "PanelFormat", kFormat, kValueWidth));
    frames->addWidget(monitor::ValueBox(*this, "Stream", "PanelStream", kStream, kValueWidth));
    top->addLayout(frames);

    auto* crcRow = new QHBoxLayout;
    auto* typeBox = new QGroupBox("CRC");
    auto* typeLayout = new QVBoxLayout(typeBox);
    RadioButtonNone = new QRadioButton("None");
    RadioButtonCrc16 = new QRadioButton("CRC-16");
    RadioButtonCrc32 = new QRadioButton("CRC-32");
    // A button group is exclusive by default, so ShowSettings only has to check one radio button
    // and the other two clear themselves.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* radio : {RadioButtonNone, RadioButtonCrc16, RadioButtonCrc32}) {
        group->addButton(radio);
        typeLayout->addWidget(radio);
    }
    RadioButtonNone->setObjectName("RadioButtonNone");
    RadioButtonCrc16->setObjectName("RadioButtonCrc16");
    RadioButtonCrc32->setObjectName("RadioButtonCrc32");
    crcRow->addWidget(typeBox);

    static const Row kProperties[] = {
        {&TPcmAnalysisForm::LabelCrcType, "CRC Type", "LabelCrcType"},
        {&TPcmAnalysisForm::LabelWordStart, "PCM Word Start", "LabelWordStart"},
        {&TPcmAnalysisForm::LabelWordStop, "PCM Word Stop", "LabelWordStop"},
        {&TPcmAnalysisForm::LabelFillValue, "Fill Value", "LabelFillValue"},
    };
    PanelCrcProperties =
        monitor::ValueBox(*this, "CRC Properties", "PanelCrcProperties", kProperties, kValueWidth);
    // The cast is unchecked: it relies on ValueBox giving its box a QFormLayout, which lets the
    // check boxes and buttons follow the value rows as full-width rows.
    auto* properties = static_cast<QFormLayout*>(PanelCrcProperties->layout());
    CheckBoxCharStr = new QCheckBox("Use Char String for Calculation");
    CheckBoxPcmCrcWords = new QCheckBox("Use PCM CRC Words for Calculation");
    ButtonCrcWordStart = new QPushButton("PCM CRC Word Start");
    ButtonCrcFillValue = new QPushButton("PCM CRC Word  Fill Value");
    for (QWidget* w : {static_cast<QWidget*>(CheckBoxCharStr), static_cast<QWidget*>(CheckBoxPcmCrcWords),
                       static_cast<QWidget*>(ButtonCrcWordStart), static_cast<QWidget*>(ButtonCrcFillValue)}) {
        properties->addRow(w);
    }
    crcRow->addWidget(PanelCrcProperties);

    static const Row kResult[] = {
        {&TPcmAnalysisForm::LabelCrcErrors, "CRC Error Count", "LabelCrcErrors"},
        {&TPcmAnalysisForm::LabelCrcBer, "~CRC BER", "LabelCrcBer"},
        {&TPcmAnalysisForm::LabelPeakBer, "Peak BER", "LabelPeakBer"},
    };
    PanelCrcResult = monitor::ValueBox(*this, "CRC Result", "PanelCrcResult", kResult, kValueWidth);
    auto* result = static_cast<QFormLayout*>(PanelCrcResult->layout());
    ButtonCrcReset = new QPushButton("CRC Reset");
    result->addRow(ButtonCrcReset);
    crcRow->addWidget(PanelCrcResult);
    top->addLayout(crcRow);

    auto* buttons = new QHBoxLayout;
    ButtonAnalysisReset = new QPushButton("Analysis Reset");
    ButtonClearLog = new QPushButton("Clear Log");
    ButtonSaveToFile = new QPushButton("Save To File");
    SpeedButtonLogging = new QPushButton("Logging");
    SpeedButtonLogging->setCheckable(true);
    for (QPushButton* b : {ButtonAnalysisReset, ButtonClearLog, ButtonSaveToFile, SpeedButtonLogging})
        buttons->addWidget(b);
    top->addLayout(buttons);
    MemoLog = new QPlainTextEdit;
    MemoLog->setObjectName("MemoLog");
    MemoLog->setReadOnly(true);
    // The only stretch factor in the top layout, so extra window height goes to the log.
    top->addWidget(MemoLog, 1);

    // clicked, unlike toggled, is not emitted by setChecked. Refresh can therefore correct the
    // logging button without running SpeedButtonLoggingClick.
    connect(RadioButtonNone, &QRadioButton::clicked, this, &TPcmAnalysisForm::RadioButtonNoneClick);
    connect(RadioButtonCrc16, &QRadioButton::clicked, this, &TPcmAnalysisForm::RadioButtonCrc16Click);
    connect(RadioButtonCrc32, &QRadioButton::clicked, this, &TPcmAnalysisForm::RadioButtonCrc32Click);
    connect(CheckBoxCharStr, &QCheckBox::clicked, this, &TPcmAnalysisForm::CheckBoxCharStrClick);
    connect(CheckBoxPcmCrcWords, &QCheckBox::clicked, this, &TPcmAnalysisForm::CheckBoxPcmCrcWordsClick);
    connect(ButtonCrcWordStart, &QPushButton::clicked, this, &TPcmAnalysisForm::ButtonCrcWordStartClick);
    connect(ButtonCrcFillValue, &QPushButton::clicked, this, &TPcmAnalysisForm::ButtonCrcFillValueClick);
    connect(ButtonCrcReset, &QPushButton::clicked, this, &TPcmAnalysisForm::ButtonCrcResetClick);
    connect(ButtonAnalysisReset, &QPushButton::clicked, this, &TPcmAnalysisForm::ButtonAnalysisResetClick);
    connect(ButtonClearLog, &QPushButton::clicked, this, &TPcmAnalysisForm::ButtonClearLogClick);
    connect(ButtonSaveToFile, &QPushButton::clicked, this, &TPcmAnalysisForm::ButtonSaveToFileClick);
    connect(SpeedButtonLogging, &QPushButton::clicked, this, &TPcmAnalysisForm::SpeedButtonLoggingClick);
    // Reads the engine's settings before any Open, so the engine has to be fully built when the
    // form is constructed.
    ShowSettings();
}

// Close does nothing on a window that is not open; on an open one it calls into engine_, which
// therefore has to outlive the form.
TPcmAnalysisForm::~TPcmAnalysisForm() { Close(); }

// Activation is left to showEvent: clearing activated_ here makes the next show activate the
// engine, so the caller shows the window after this call. The previous session's log is dropped,
// and the CRC boxes are set again from the settings the engine now holds.
void TPcmAnalysisForm::Open(const FrameFormat& format, const CrcSettings& settings) {
    engine_.Open(format, settings);
    open_ = true;
    activated_ = false;
    memo_.Clear();
    MemoLog->clear();
    ShowSettings();
}

void TPcmAnalysisForm::Close() {
    // Makes a repeated Close harmless, such as the destructor's after an explicit one.
    if (!open_) return;
    engine_.Close();
    open_ = false;
    hide();
}

// The first show after an open makes the engine active.
void TPcmAnalysisForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events also come when a minimized window is restored; activated_ keeps those from
    // activating the engine again.
    if (!open_ || activated_) return;
    activated_ = true;
    engine_.Activate();
    Refresh();
}

// refreshing_ stays set while DrainLog's full-log box is up, so clicks that arrive through that
// box's event loop are refused as well.
bool TPcmAnalysisForm::ActionAllowed() const { return open_ && !refreshing_ && engine_.View().active; }

// The settings as the boxes and radio buttons show them; set from code, so
// no click handler runs.
void TPcmAnalysisForm::ShowSettings() {
    // wantCrc is tested before doCrc32: with the CRC off, None is checked even if doCrc32 is still
    // set.
    const CrcSettings settings = engine_.Settings();
    const QSignalBlocker b1(RadioButtonNone), b2(RadioButtonCrc16), b3(RadioButtonCrc32),
        b4(CheckBoxCharStr), b5(CheckBoxPcmCrcWords);
    (!settings.wantCrc ? RadioButtonNone : settings.doCrc32 ? RadioButtonCrc32 : RadioButtonCrc16)
        ->setChecked(true);
    CheckBoxCharStr->setChecked(settings.useCharStrCrc);
    CheckBoxPcmCrcWords->setChecked(settings.usePcmCrcWords);
    // The fill value stands in for the CRC words only when they are included in the calculation,
    // so its button follows that check box.
    ButtonCrcFillValue->setEnabled(settings.usePcmCrcWords);
}

void TPcmAnalysisForm::Refresh() {
    // DrainLog can open a box whose event loop calls Refresh again. The inner call returns here,
    // and the outer one finishes once the box is closed.
    if (refreshing_) return;
    refreshing_ = true;
    // One snapshot serves the whole pass. If DrainLog stops at a box, the labels written
    // afterwards still show the values from before it.
    const AnalysisView view = engine_.View();
    if (view.active) {
        DrainLog();
        const AnalysisTexts t = MakeAnalysisTexts(view);
        LabelWpf->setText(Q(t.wpf));
        LabelCwl->setText(Q(t.cwl));
        LabelFpi->setText(Q(t.fpi));
        LabelNumSf->setText(Q(t.numSf));
        LabelProcessed->setText(Q(t.processed));
        LabelMinorFrameRate->setText(Q(t.minorFrameRate));
        LabelFrameTime->setText(Q(t.frameTime));
        LabelDensity->setText(Q(t.density));
        LabelFramesLost->setText(Q(t.framesLost));
        LabelCrcErrors->setText(Q(t.crcErrors));
        LabelCrcBer->setText(Q(t.crcBer));
        LabelPeakBer->setText(Q(t.peakBer));
        LabelElapsed->setText(Q(t.elapsed));
        LabelCrcType->setText(Q(t.crcType));
        LabelWordStart->setText(Q(t.wordStart));
        LabelWordStop->setText(Q(t.wordStop));
        LabelFillValue->setText(Q(t.fillValue));
        // Only the properties and result panels disappear without a CRC; the type radio buttons
        // stay, so the check can be turned on again.
        PanelCrcResult->setVisible(view.crcExists);
        PanelCrcProperties->setVisible(view.crcExists);
        // Logging stops on its own when the frame format changes.
        if (SpeedButtonLogging->isChecked() != view.logging) SpeedButtonLogging->setChecked(view.logging);
    }
    refreshing_ = false;
}

// The thread's entries into the memo, on this thread: the memo and the box
// of a full log are widgets.
void TPcmAnalysisForm::DrainLog() {
    bool full = false;
    engine_.Log().Drain([&](std::string_view line) {
        // Returning from the callback does not end the drain. After the first refused entry the
        // flag skips Add for the later ones, and a refused line is not appended to the widget
        // either, so memo_ and MemoLog hold the same lines.
        if (full || !memo_.Add(std::string(line))) {
            full = true;
            return;
        }
        // A string_view need not end in a null character, so the length is passed along.
        MemoLog->appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    });
    if (const std::uint32_t dropped = engine_.Log().TakeDropped()) {
        common::WriteLogText("PCM analysis log: " + std::to_string(dropped) +
                                 " entries came faster than the window could take them",
                             0);
    }
    // One box for the whole drain; a box already up is not shown again.
    if (full && !showingFullBox_) {
        // The box opens only after Drain has returned, so its event loop never runs inside the
        // drain callback.
        showingFullBox_ = true;
        const NestedLoop loop(commandRuns_);
        platform::ShowMessageBox(kLogFullMessage, "", platform::kMbOk);
        showingFullBox_ = false;
    }
}

// A click has already altered the radio button or check box by the time its handler runs. If the
// action is refused, ShowSettings puts the widget back to what the engine holds. The template is
// defined in this source file, so it can only be instantiated here.
template <class Change>
void TPcmAnalysisForm::ChangeCrc(Change change) {
    if (ActionAllowed()) change();
    ShowSettings();
    Refresh();
}

void TPcmAnalysisForm::RadioButtonNoneClick() {
    ChangeCrc([this] { engine_.ChooseCrc(CrcChoice::None); });
}

void TPcmAnalysisForm::RadioButtonCrc16Click() {
    ChangeCrc([this] { engine_.ChooseCrc(CrcChoice::Crc16); });
}

void TPcmAnalysisForm::RadioButtonCrc32Click() {
    ChangeCrc([this] { engine_.ChooseCrc(CrcChoice::Crc32); });
}

// Qt toggles the box before emitting clicked, so isChecked is already the new state.
void TPcmAnalysisForm::CheckBoxCharStrClick() {
    ChangeCrc([this] { engine_.SetCharString(CheckBoxCharStr->isChecked()); });
}

void TPcmAnalysisForm::CheckBoxPcmCrcWordsClick() {
    ChangeCrc([this] { engine_.SetIncludeCrcWords(CheckBoxPcmCrcWords->isChecked()); });
}

// The engine counts the start from 0 and the prompt from 1: a stored 4 is offered as 5, and an
// entry of 7 is stored as 6. With 100 words per frame the prompt takes 1 to 100. The lower bound
// of 1 on the maximum keeps the range valid when the frame has no words.
void TPcmAnalysisForm::ButtonCrcWordStartClick() {
    if (!ActionAllowed()) return;
    const AnalysisView view = engine_.View();
    std::int32_t value = engine_.Settings().crcWordStart + 1;
    bool cancelled = false;
    bool ok = false;
    {
        const NestedLoop loop(commandRuns_);
        ok = InputIntegerInRange(
            "Enter the number of PCM Word Start for the first CRC value (1 based index)", value,
            std::max(view.format.wordsPerFrame, 1), 1, 10, &cancelled);
    }
    // The prompt's loop may have closed the window meanwhile.
    if (!open_) return;
    if (cancelled || !ok) {
        common::SpeakerErrorBeep();
        return;
    }
    engine_.SetCrcWordStart(value - 1);
    Refresh();
}

// The upper limit follows the CRC type: 0xFFFFFFFF for CRC-32, otherwise 0xFFFF, so 65536 is
// refused for CRC-16. As with the word start, open_ is tested again after the prompt, before the
// engine is touched.
void TPcmAnalysisForm::ButtonCrcFillValueClick() {
    if (!ActionAllowed()) return;
    const CrcSettings settings = engine_.Settings();
    std::uint32_t value = settings.crcWordFillValue;
    bool cancelled = false;
    bool ok = false;
    {
        const NestedLoop loop(commandRuns_);
        ok = InputUnsignedInRange("Enter the CRC Fill Value when calculating the CRC", value,
                                  settings.doCrc32 ? 0xFFFFFFFFu : 0xFFFFu, 0, 10, &cancelled);
    }
    if (!open_) return;
    if (cancelled || !ok) {
        common::SpeakerErrorBeep();
        return;
    }
    engine_.SetFillValue(value);
    Refresh();
}

void TPcmAnalysisForm::ButtonCrcResetClick() {
    ChangeCrc([this] { engine_.CrcReset(); });
}

void TPcmAnalysisForm::ButtonAnalysisResetClick() {
    if (!ActionAllowed()) return;
    engine_.AnalysisReset();
    // Message 40000: the dump window resets the stream's lost frames.
    if (owner_ != nullptr) {
        // postEvent takes ownership of the event, which is why it is allocated with new. It
        // returns at once; the owner handles the message later, from the event loop.
        QCoreApplication::postEvent(owner_, new core::WindowMessageEvent(kAnalysisResetMessage, 0, 0));
    }
    Refresh();
}

// Clears the stored text and the widget together. Entries still waiting in the engine's log are
// untouched and appear at the next drain.
void TPcmAnalysisForm::ButtonClearLogClick() {
    if (!ActionAllowed()) return;
    memo_.Clear();
    MemoLog->clear();
}

void TPcmAnalysisForm::ButtonSaveToFileClick() {
    if (!ActionAllowed()) return;
    // Declared at function scope, so the guard covers the file write as well as the dialog.
    const NestedLoop loop(commandRuns_);
    std::string fileName;
    if (!common::SaveFileDialog(0, platform::ToRootPath(kAnalysisFolder), kAnalysisExtension,
                                fileName, lastSavedName_)) {
        return;
    }
    const std::string path = platform::ToRootPath(fileName);
    // The text is taken after the dialog ends, so entries drained meanwhile are included. It comes
    // from memo_, which Close leaves intact.
    if (!common::ReplaceFileContents(path, memo_.FileText())) {
        common::LogError("FAILED WRITING FILE " + path, 0, true);
        return;
    }
    // Remembered only after a successful write, and in the dialog's own form, since it is passed
    // to the next dialog.
    lastSavedName_ = fileName;
}

void TPcmAnalysisForm::SpeedButtonLoggingClick() {
    // A click during the full-log box is ignored here, but the button has already toggled; the
    // interrupted Refresh then sets it back to the logging state in its view.
    if (refreshing_) return;
    engine_.SetLogging(SpeedButtonLogging->isChecked());
}

}  // namespace screens::analysis
