/*
 * Shows the modal about box and runs the external log viewer from it. The constructor lays out the
 * widgets, filling the box sets their texts and stores where the log lies, and the button handler
 * later builds the log's path from those stored parts. The viewer's process handle is kept outside
 * the dialog, so it outlives any one box; starting a viewer and closing the box both end the
 * recorded one first.
 */
#include "common/qt/KelvoAboutBoxUnit.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "common/ProcessControl.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace {

constexpr int kClientWidth = 298;
constexpr int kClientHeight = 213;

// The label is created without a parent. Qt gives it one when its layout belongs to a widget,
// which for the title lines happens only once their row is added to the panel's layout.
QLabel* AddLabel(QLayout* layout, const QString& text = QString()) {
    auto* label = new QLabel(text);
    layout->addWidget(label);
    return label;
}

}  // namespace

platform::Handle& LogViewerProcess() {
    // A function-local static is created at the first call, so the record is usable whatever order
    // the program's other statics are built in.
    static platform::Handle process = 0;
    return process;
}

void EndLogViewer() { common::KillProcess(LogViewerProcess()); }

// With the customize hint, only the title bar is asked for, so no close button is requested; OK,
// or the Escape key that QDialog handles, ends the box.
TKelvoAboutBoxForm::TKelvoAboutBoxForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
    setWindowTitle("About");
    setFixedSize(kClientWidth, kClientHeight);

    auto* panel = new QFrame;
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* titleRow = new QHBoxLayout;
    ProgramIcon = new QLabel;
    ProgramIcon->setFixedSize(32, 32);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    titleRow->addWidget(ProgramIcon);
    auto* titleLines = new QVBoxLayout;
    ProductName = AddLabel(titleLines);
    Version = AddLabel(titleLines);
    titleRow->addLayout(titleLines, 1);
    panelLayout->addLayout(titleRow);
    LabelMaker = AddLabel(panelLayout);
    LabelAddress = AddLabel(panelLayout);
    LabelPhone = AddLabel(panelLayout);
    LabelWeb = AddLabel(panelLayout);
    LabelComments = AddLabel(panelLayout);
    LabelComments->setWordWrap(true);
    ButtonViewLogs = new QPushButton("View Logs");
    panelLayout->addWidget(ButtonViewLogs, 0, Qt::AlignLeft);

    OKButton = new QPushButton("OK");
    OKButton->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);

    connect(ButtonViewLogs, &QPushButton::clicked, this, &TKelvoAboutBoxForm::ButtonViewLogsClick);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TKelvoAboutBoxForm::FillAboutInfo(const std::string& title, const std::string& version,
                                       const std::string& comments, const std::string& logFolder,
                                       const std::string& logBaseName) {
    // Kept for the button handler, which runs later. The box must be filled before "View Logs" is
    // pressed, or the path has neither folder nor name.
    logFolder_ = logFolder;
    logBaseName_ = logBaseName;
    ProductName->setText(QString::fromStdString(title));
    Version->setText(QString::fromStdString("Version " + version));
    LabelMaker->setText("Telemetry ground station");
    LabelAddress->setText("The Orvane project");
    LabelPhone->setText("Help: README.md and docs/");
    LabelWeb->setText("Logs: the program's ERLOGS folder");
    // The label's text always carries its "Comments : " prefix, so with an empty comment the whole
    // line is hidden.
    LabelComments->setVisible(!comments.empty());
    LabelComments->setText(QString::fromStdString("Comments : " + comments));
}

void TKelvoAboutBoxForm::SetAboutInfo(const std::string& title, const std::string& version,
                                      const std::string& comments, const std::string& logFolder,
                                      const std::string& logBaseName) {
    FillAboutInfo(title, version, comments, logFolder, logBaseName);
    raise();
    // Blocks until the box is closed, so the viewer is ended only after the operator has finished
    // with the box.
    exec();
    EndLogViewer();
}

std::string TKelvoAboutBoxForm::LogFilePath() const {
    std::string path = logFolder_;
    // Adds a separator only where one is missing: "LOGS" and "Main" give "LOGS\Main.Log". An empty
    // folder gets none, which would otherwise turn a relative name into one at the root.
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    return platform::ResolveExistingPath(path + logBaseName_ + ".Log");
}

void TKelvoAboutBoxForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TKelvoAboutBoxForm::FormShow() {
    if (const QScreen* screen = this->screen()) {
        // Works on the frame's rectangle because move() places the frame's corner, not the client
        // area's. The available area leaves out panels and task bars, and the box is centred anew
        // each time it is shown.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    raise();
    activateWindow();
}

void TKelvoAboutBoxForm::ButtonViewLogsClick() {
    // The earlier viewer must end before its handle is overwritten below; otherwise nothing could
    // end it any more.
    EndLogViewer();
    raise();
    const std::string program = platform::FindProgramFile(viewerProgram_);
    // The viewer is given the log's path as its one argument, as it lies.
    const platform::Handle viewer =
        program.empty() ? platform::kInvalidHandle
                        : platform::StartProgram(program, {program, LogFilePath()}, true, "");
    // A program that was not found and one that failed to start both arrive here. The return
    // leaves no new viewer recorded.
    if (viewer == platform::kInvalidHandle) {
        common::SpeakerErrorBeep();
        common::LogInfo("Could Not Find " + viewerProgram_ + ".  BUILD ERROR FOR INSTALL.", 1,
                        false);
        return;
    }
    LogViewerProcess() = viewer;
}
