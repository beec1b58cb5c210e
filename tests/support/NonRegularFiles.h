#pragma once

// Names that are no regular file, for code that must refuse them: a FIFO
// (whose plain open blocks until a writer comes) and a link to /dev/zero
// (endless bytes).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace test {

struct NonRegularFile {
    const char* what;
    std::function<bool(const std::string& path)> make;
};

inline const NonRegularFile kNonRegularFiles[] = {
    {"a FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }},
    {"a link to /dev/zero",
     [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()) == 0; }},
};

// The other things a name may lead to, as makers of the same shape.
inline bool MakeEmptyFile(const std::string& path) {
    return std::ofstream(path, std::ios::binary).good();
}
inline bool MakeNothing(const std::string&) { return true; }
inline bool MakeFolderAt(const std::string& path) {
    return std::filesystem::create_directory(path);
}

// Runs `call` on a thread of its own; true when it returns within a generous
// time. Past it, a FIFO at `fifo` is opened for writing and closed again and
// again, which lets a reader blocked on it go on, so a failing test ends
// rather than hangs.
inline bool ReturnsInTime(const std::string& fifo, const std::function<void()>& call) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    const bool inTime = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        struct stat info {};
        if (::lstat(fifo.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) continue;
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    runner.join();
    return inTime;
}

}  // namespace test
