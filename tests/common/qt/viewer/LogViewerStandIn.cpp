// Stands in for the log viewer in the about box's tests: it writes what it
// was given into "<its first argument>.viewer" (written whole, then renamed
// into place) and waits to be ended, or ends with the process that started it.
//   line 1: its process id, line 2: its nice value, then one line per argument
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc < 2) return 2;
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    const std::string report = std::string(argv[1]) + ".viewer";
    const std::string partial = report + ".partial";
    FILE* out = std::fopen(partial.c_str(), "w");
    if (!out) return 4;
    std::fprintf(out, "%d\n%d\n", static_cast<int>(::getpid()), nice);
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    if (std::rename(partial.c_str(), report.c_str()) != 0) return 5;
    for (;;) ::pause();
}
