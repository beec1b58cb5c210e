// Pictures of the frame dump windows and the PCM analysis window for the
// docs: runs the program's main window in the current folder (a scratch
// copy of the demo root, tools/screenshot.sh), opens stream 1's serial and
// FPI dump windows from its menus as the operator does, types a few watch
// items, opens the analysis window with a CRC-16 check and logging on, lets
// the frames flow, saves each window as it paints itself, and closes the
// program in order.
//   orvane_window_pictures OUTPUT_FOLDER [SECONDS]

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/mainwindow/OrvaneMainUnit.h"
#include "screens/monitor/analysis/PcmAnalysisUnit.h"
#include "screens/monitor/dump/MfFpiDataDumpUnit.h"
#include "screens/monitor/dump/MfSerialDataDumpUnit.h"

namespace {

void RunFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <class Form>
Form* Shown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<Form*>(widget); form != nullptr && form->isVisible()) return form;
    }
    return nullptr;
}

bool Save(QWidget* window, const std::string& path) {
    if (window == nullptr || !window->grab().save(QString::fromStdString(path))) {
        std::fprintf(stderr, "could not take %s\n", path.c_str());
        return false;
    }
    std::printf("Wrote %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 4;
    QApplication application(argc, argv);
    TOrvaneMainForm form(std::vector<std::string>{});
    form.show();
    RunFor(3000);  // the deferred start loads and starts the streams

    form.findChild<QAction*>("SubMenuFrameDump0")->trigger();
    auto* serial = Shown<screens::dump::TMfSerialDataDumpForm>();
    if (serial == nullptr) return 1;
    serial->resize(1100, 700);
    for (int row = 0; row < 4; ++row) {
        const char* entries[] = {"FR0WD1", "FR0WD2", "FR1WD3", "FR2S1"};
        serial->QuickModel()->setData(serial->QuickModel()->index(row, 0), entries[row], Qt::EditRole);
    }
    serial->SpeedButtonAnal->click();
    screens::analysis::TPcmAnalysisForm* analysis = serial->AnalysisForm();
    if (analysis == nullptr) return 1;
    analysis->RadioButtonCrc16->click();
    analysis->SpeedButtonLogging->click();
    analysis->resize(760, 620);
    form.findChild<QAction*>("SubMenuFpiDump0")->trigger();
    auto* fpi = Shown<screens::dump::TMfFpiDataDumpForm>();
    if (fpi == nullptr) return 1;
    fpi->resize(1100, 500);
    RunFor(seconds * 1000);

    const bool ok = Save(serial, out + "/serial-dump.png") && Save(fpi, out + "/fpi-dump.png") &&
                    Save(analysis, out + "/pcm-analysis.png");
    form.CloseProgram();
    return ok ? 0 : 1;
}
