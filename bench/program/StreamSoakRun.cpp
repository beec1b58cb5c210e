// Runs the program's main window in the current folder (a copy of a demo
// root) with every monitor window open, for a set time, and prints what its
// data-ready threads counted: the count lines the orderly close writes to
// the program's log. The windows: the stream status window, and for every
// stream its card setup window, its serial and frames-per-interrupt dump
// windows and the serial dump's PCM analysis window. The figures of
// docs/performance.md ("Lost frames in simulation") come from it, beside
// an anchor run in the same moments (bench/WakeUpAnchor.h).
//   orvane_stream_soak [SECONDS]      (default 60)

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "WakeUpAnchor.h"
#include "bench/program/ProgramRun.h"
#include "core/mainwindow/OrvaneMainUnit.h"
#include "screens/monitor/dump/MfSerialDataDumpUnit.h"

namespace {

using bench::program::RunFor;
using bench::program::Trigger;

// Opens the windows; how many windows besides the main one are shown then.
// (A stream the cards do not have refuses its menu items.)
int OpenWindows(TOrvaneMainForm& form) {
    Trigger(form, "MenuViewStatus");
    for (int stream = 0; stream < 8; ++stream) {
        const QString n = QString::number(stream);
        Trigger(form, "SubMenuSetupStream" + n);
        Trigger(form, "SubMenuFpiDump" + n);
        Trigger(form, "SubMenuFrameDump" + n);
        // The serial dump just opened is the visible one without analysis.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dump = qobject_cast<screens::dump::TMfSerialDataDumpForm*>(widget);
            if (dump != nullptr && dump->isVisible() && dump->AnalysisForm() == nullptr)
                dump->SpeedButtonAnal->click();
        }
    }
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        shown += widget != &form && widget->isVisible() ? 1 : 0;
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0 || seconds > 86400) {
        std::fprintf(stderr, "usage: %s [SECONDS]\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    // The same moments' anchor: how often the host kept a thread of the
    // data path's priority from running for longer than a block's period.
    bench::WakeUpAnchor anchor;
    TOrvaneMainForm form(std::vector<std::string>{});
    form.show();
    RunFor(3000);  // the deferred start loads and starts the streams
    std::printf("%d windows open\n", OpenWindows(form));
    std::fflush(stdout);
    RunFor(seconds * 1000);
    form.CloseProgram();
    anchor.Stop();
    std::printf("anchor: %lld waits of 10 ms, late by 4 ms or more %lld, by 8 ms or more %lld, "
                "the latest %.1f ms\n",
                static_cast<long long>(anchor.Waits()), static_cast<long long>(anchor.WaitsLateBy(4'000'000)),
                static_cast<long long>(anchor.WaitsLateBy(8'000'000)), anchor.MaxLateMilliseconds());

    std::ifstream log("SYSTEM/ERLOGS/Orvane.Log", std::ios::binary);
    int lines = 0;
    for (std::string line; std::getline(log, line);) {
        const std::size_t at = line.find("Stream ");
        if (at == std::string::npos || line.find(" blocks ") == std::string::npos) continue;
        std::printf("%s\n", line.substr(at).c_str());
        ++lines;
    }
    return lines > 0 ? 0 : 1;
}
