#pragma once

// The about box: the program's name, version and comment line, the contact
// lines, and "View Logs", which starts the log viewer "Ostrel.exe" (another
// program of the system) on the program's log file.

#include <QDialog>
#include <string>

#include "platform/Handles.h"

class QLabel;
class QPushButton;

class TKelvoAboutBoxForm : public QDialog {
    Q_OBJECT

  public:
    explicit TKelvoAboutBoxForm(QWidget* owner);

    // Fills the box, shows it modally and, once it is closed, ends the log
    // viewer if one was started.
    void SetAboutInfo(const std::string& title, const std::string& version,
                      const std::string& comments, const std::string& logFolder,
                      const std::string& logBaseName);

    // Fills the box as SetAboutInfo does, without showing it.
    void FillAboutInfo(const std::string& title, const std::string& version,
                       const std::string& comments, const std::string& logFolder,
                       const std::string& logBaseName);

    // The log file the viewer is given: the log folder and base name with
    // the log's ".Log", as a real path (names found ignoring case).
    std::string LogFilePath() const;

    // Another viewer program than "Ostrel.exe" (an installation that names
    // it otherwise; tests).
    void SetLogViewerProgram(const std::string& programName) { viewerProgram_ = programName; }

    void FormShow();
    void ButtonViewLogsClick();

    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* LabelMaker;
    QLabel* LabelAddress;
    QLabel* LabelPhone;
    QLabel* LabelWeb;
    QLabel* LabelComments;
    QPushButton* ButtonViewLogs;
    QPushButton* OKButton;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string logFolder_;
    std::string logBaseName_;
    std::string viewerProgram_ = "Ostrel.exe";
};

// The log viewer started from the about box, program-wide: 0 when none is
// recorded. At most one runs.
platform::Handle& LogViewerProcess();

// Ends the recorded log viewer, if any, and clears the record.
void EndLogViewer();
