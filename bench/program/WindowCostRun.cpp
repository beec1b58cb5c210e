// The whole program's CPU time with the monitor windows open: runs the main
// window in the current folder (a scratch copy of a demo root), opens the
// windows of stream 1 from the menus as the operator does, lets the frames
// flow, and reads the process's and each thread's CPU time from /proc over
// the measuring time. The load average before and after is printed with
// the figures (docs/performance.md).
//   window_cost [main|windows|LIST] [SECONDS]
//     main     only the main window
//     windows  stream 1's card setup, status, serial dump, FPI dump and
//              PCM analysis windows (the default)
//     LIST     some of them, by name, separated by commas:
//              setup,status,serial,fpi,analysis (analysis opens serial)

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/program/ProgramRun.h"
#include "core/mainwindow/OrvaneMainUnit.h"
#include "screens/monitor/dump/MfSerialDataDumpUnit.h"

namespace {

using bench::program::RunFor;
using bench::program::Trigger;

template <class Form>
Form* Shown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<Form*>(widget); form != nullptr && form->isVisible()) return form;
    }
    return nullptr;
}

// utime + stime of a /proc stat line, in clock ticks; the name between the
// parentheses may hold blanks.
struct TaskTime {
    std::string name;
    long long ticks = 0;
};

bool ReadStat(const std::string& path, TaskTime& out) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line)) return false;
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    out.name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields 3.. ; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) out.ticks = std::atoll(field.c_str());
        if (i == 15) out.ticks += std::atoll(field.c_str());
    }
    return true;
}

std::map<std::string, TaskTime> ReadTasks() {
    std::map<std::string, TaskTime> tasks;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return tasks;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        TaskTime task;
        if (ReadStat(std::string("/proc/self/task/") + entry->d_name + "/stat", task))
            tasks[entry->d_name] = task;
    }
    closedir(dir);
    return tasks;
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "windows";
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const std::string list = mode == "windows" ? "setup,status,serial,fpi,analysis" : mode == "main" ? "" : mode;
    const auto wanted = [&list](const char* name) { return ("," + list + ",").find(std::string(",") + name + ",") != std::string::npos; };
    QApplication application(argc, argv);
    TOrvaneMainForm form(std::vector<std::string>{});
    form.show();
    RunFor(3000);  // the deferred start loads and starts the streams

    const struct {
        const char* name;
        const char* menuItem;
    } kWindows[] = {{"setup", "SubMenuSetupStream0"},
                    {"status", "MenuViewStatus"},
                    {"serial", "SubMenuFrameDump0"},
                    {"fpi", "SubMenuFpiDump0"}};
    for (const auto& window : kWindows) {
        const bool open = wanted(window.name) || (std::string(window.name) == "serial" && wanted("analysis"));
        if (open && !Trigger(form, window.menuItem)) return 1;
    }
    if (wanted("analysis")) {
        auto* serial = Shown<screens::dump::TMfSerialDataDumpForm>();
        if (serial == nullptr) return 1;
        serial->SpeedButtonAnal->click();
        if (serial->AnalysisForm() == nullptr) return 1;
    }
    RunFor(2000);  // the windows settle

    const std::string loadBefore = LoadAverage();
    TaskTime processBefore;
    ReadStat("/proc/self/stat", processBefore);
    const auto tasksBefore = ReadTasks();
    RunFor(seconds * 1000);
    TaskTime processAfter;
    ReadStat("/proc/self/stat", processAfter);
    const auto tasksAfter = ReadTasks();
    const std::string loadAfter = LoadAverage();

    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    const auto percent = [&](long long ticks) { return 100.0 * ticks / ticksPerSecond / seconds; };
    std::printf("mode %s, %d s, load average before %s, after %s\n", mode.c_str(), seconds,
                loadBefore.c_str(), loadAfter.c_str());
    std::printf("process: %.2f %% of one core\n", percent(processAfter.ticks - processBefore.ticks));
    std::vector<std::pair<long long, std::string>> threads;
    for (const auto& [id, after] : tasksAfter) {
        const auto before = tasksBefore.find(id);
        const long long used = after.ticks - (before != tasksBefore.end() ? before->second.ticks : 0);
        const bool gui = id == std::to_string(::getpid());
        if (used > 0) threads.emplace_back(used, after.name + " (" + id + (gui ? ", the GUI thread)" : ")"));
    }
    std::sort(threads.rbegin(), threads.rend());
    for (const auto& [used, name] : threads) std::printf("  %6.2f %%  %s\n", percent(used), name.c_str());
    form.CloseProgram();
    return 0;
}
