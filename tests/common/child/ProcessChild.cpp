// A program that the process-control tests start: it writes what it was
// given into the report file named by its first argument (written whole,
// then renamed into place) and waits to be ended.
//   line 1: its process id, line 2: its nice value, line 3: its folder,
//   line 4: "open" when it inherited a descriptor beyond the standard three,
//   else "closed"; then one line per argument.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    char folder[PATH_MAX] = {};
    if (!getcwd(folder, sizeof(folder))) return 3;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    bool descriptorOpen = false;
    for (int fd = 3; fd < 1024; ++fd) descriptorOpen = descriptorOpen || fcntl(fd, F_GETFD) != -1;
    const std::string report = argv[1];
    const std::string partial = report + ".partial";
    FILE* out = std::fopen(partial.c_str(), "w");
    if (!out) return 4;
    std::fprintf(out, "%d\n%d\n%s\n%s\n", static_cast<int>(getpid()), nice, folder,
                 descriptorOpen ? "open" : "closed");
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    if (std::rename(partial.c_str(), report.c_str()) != 0) return 5;
    for (;;) pause();
}
