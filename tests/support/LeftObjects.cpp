// Runs before and after the tests of a build tree (a ctest fixture):
//   orvane_left_objects PREFIX tidy    reclaims what dead processes left and
//                                      removes the objects named PREFIX...
//                                      that nobody holds (an earlier run's)
//   orvane_left_objects PREFIX check   the same, and fails naming each such
//                                      object: a test run leaves /dev/shm as
//                                      it found it
// Objects that a live process holds (a run of another tree) are left alone.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/SharedSegment.h"

namespace {

bool Held(const std::string& posixName) {
    const int fd = shm_open(posixName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

std::vector<std::string> UnheldObjectsNamed(const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && !Held("/" + name)) names.push_back(name);
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 3 ? argv[2] : "";
    if (mode != "tidy" && mode != "check") {
        std::fprintf(stderr, "usage: orvane_left_objects PREFIX tidy|check\n");
        return 64;
    }
    platform::ReclaimLeftoverSegments();
    const std::vector<std::string> left = UnheldObjectsNamed(argv[1]);
    for (const std::string& name : left) {
        if (mode == "check") std::printf("left in /dev/shm: %s\n", name.c_str());
        shm_unlink(("/" + name).c_str());
    }
    return mode == "check" && !left.empty() ? 1 : 0;
}
