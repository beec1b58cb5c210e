/*
 * Starts, ends and tunes processes on Linux behind handles. StartProcess splits a command line and
 * resolves the program, then StartProgram builds argv and forks through SpawnProgram; the child
 * prepares itself in RunChild and reports a failed start over a pipe. The running child belongs to
 * a ProcessObject, which sees to its reaping. Priority and affinity are set thread by thread,
 * because Linux keeps both per thread. FindProgramFile is a separate lookup whose result suits
 * StartProgram, which does no search of its own.
 */
#include "platform/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Module.h"
#include "platform/Paths.h"

extern char** environ;

namespace platform {

namespace {

// Owns one child process. Once waitpid has collected the child, its id may pass to another
// process, so reaped_ bars any later kill or wait, and lock_ keeps the flag in step with them.
class ProcessObject final : public KernelObject {
  public:
    explicit ProcessObject(pid_t pid) : pid_(pid) {}

    // A process whose handle goes while it runs keeps running; it is reaped
    // in the background when it ends, so it never lingers as a zombie.
    ~ProcessObject() override {
        std::lock_guard lock(lock_);
        if (reaped_ || ::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::thread([pid = pid_] { ::waitpid(pid, nullptr, 0); }).detach();
    }

    ObjectKind Kind() const override { return ObjectKind::Process; }
    pid_t Pid() const { return pid_; }

    // Kills and reaps in one step, holding the lock until the child is gone. A child that has
    // already exited by itself still accepts the signal as a zombie, but its status shows a normal
    // exit, so the result is false; so is that of a second call.
    bool Terminate() {
        std::lock_guard lock(lock_);
        if (reaped_) return false;
        const bool killed = ::kill(pid_, SIGKILL) == 0;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return killed && WIFSIGNALED(status);
    }

  private:
    const pid_t pid_;
    std::mutex lock_;
    bool reaped_ = false;
};

// Calls `apply` for every thread of this process; false when any refused.
bool ForEachThread(const std::function<bool(pid_t)>& apply, std::string* error) {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        if (!apply(static_cast<pid_t>(std::atoi(entry->d_name)))) {
            // Keeps the text of the first refusal; the remaining threads are still tried.
            if (ok && error) *error = std::strerror(errno);
            ok = false;
        }
    }
    ::closedir(tasks);
    return ok;
}

// The Windows command-line rules, simplified to what programs are started
// with: blanks separate, double quotes group, \" is a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    // Example: run "a b" "" c\d gives four arguments: run, a b, an empty one and c\d. inArgument
    // is what lets the empty pair of quotes count, since an empty current alone looks the same as
    // a run of blanks.
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false, quoted = false;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
            current += '"';
            inArgument = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The program name without a ".exe" of any case; as given otherwise.
std::string WithoutExe(const std::string& program) {
    constexpr std::size_t kExeLength = 4;
    if (program.size() > kExeLength &&
        EqualIgnoringAsciiCase(std::string_view(program).substr(program.size() - kExeLength),
                               ".exe")) {
        return program.substr(0, program.size() - kExeLength);
    }
    return program;
}

// The given name wins when it is a regular file; "RTIO.exe" falls back to "RTIO" only if that is
// one. With neither, the first path is returned and the start fails later.
std::string ResolveProgram(const std::string& program) {
    std::string path = ResolveExistingPath(program);
    const std::string bare = WithoutExe(program);
    if (!IsRegularFile(path) && bare != program) {
        const std::string barePath = ResolveExistingPath(bare);
        if (IsRegularFile(barePath)) path = barePath;
    }
    return path;
}

bool IsProgramFile(const std::string& path) {
    return IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

constexpr int kIdleNice = 19;

// In the child of a fork: only system calls that are safe there. The exec's
// failure goes back through `report`, closed by a successful exec.
[[noreturn]] void RunChild(const char* path, char* const* argv, const char* folder, bool idle,
                           int report) {
    int error = 0;
    // The program keeps SIGTERM and SIGINT blocked for its event loop, and
    // its workers block them too: a program it starts takes them as usual.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Each step runs only while error is 0, so the parent hears of the first failure.
    if (idle && ::setpriority(PRIO_PROCESS, 0, kIdleNice) != 0) error = errno;
    if (error == 0 && folder[0] != '\0' && ::chdir(folder) != 0) error = errno;
    if (error == 0) {
        // Nothing of the parent's is inherited but the standard three.
        const auto kept = static_cast<unsigned>(report);
        // With report at 7 this closes 3 to 6 and 8 upwards. The pipe itself must stay open to
        // carry an exec failure; its O_CLOEXEC flag closes it when the exec succeeds.
        if (kept < 3) {
            ::close_range(3, ~0u, 0);
        } else {
            if (kept > 3) ::close_range(3, kept - 1, 0);
            ::close_range(kept + 1, ~0u, 0);
        }
        ::execve(path, argv, environ);
        error = errno;
    }
    while (::write(report, &error, sizeof(error)) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// Starts the program at its priority, in its folder; the child's id, or -1
// when it did not start (it is then reaped).
pid_t SpawnProgram(const std::string& path, char* const* argv, const std::string& folder,
                   bool idle) {
    // O_CLOEXEC also keeps the pipe out of programs that other threads start meanwhile; a write
    // end left open there would keep the read below waiting.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) RunChild(path.c_str(), argv, folder.c_str(), idle, report[1]);
    ::close(report[1]);
    // With the parent's write end closed, read returns 0 once the exec closes the child's, or the
    // child's errno when a step failed. The caller therefore waits until the start is decided.
    int error = 0;
    ssize_t got = 0;
    while ((got = ::read(report[0], &error, sizeof(error))) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (pid < 0) return -1;
    if (got > 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return -1;
    }
    return pid;
}

// Negative values raise the priority and normally need a privilege; a value outside the three
// cases also gets 0.
constexpr int NiceOf(PriorityClass priority) {
    switch (priority) {
        case PriorityClass::High:
            return -10;
        case PriorityClass::Realtime:
            return -20;
        case PriorityClass::Normal:
            break;
    }
    return 0;
}

}  // namespace

bool SetProcessPriorityClass(PriorityClass priority, std::string* error) {
    const int nice = NiceOf(priority);
    return ForEachThread(
        [nice](pid_t thread) { return ::setpriority(PRIO_PROCESS, thread, nice) == 0; }, error);
}

bool GetProcessAffinity(AffinityInfo& info) {
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, which becomes 0 processors and an empty system mask. Four
    // processors give 0xF; beyond 32 the mask stays at 0xFFFFFFFF while the count goes on.
    info.processorCount = online > 0 ? static_cast<std::uint32_t>(online) : 0;
    info.systemMask = 0;
    for (long cpu = 0; cpu < online && cpu < 32; ++cpu) info.systemMask |= 1u << cpu;
    cpu_set_t set;
    CPU_ZERO(&set);
    // 0 asks for the calling thread, whose set stands for the whole process; on failure
    // processMask is left as it was.
    if (::sched_getaffinity(0, sizeof(set), &set) != 0) return false;
    info.processMask = 0;
    for (int cpu = 0; cpu < 32; ++cpu)
        if (CPU_ISSET(cpu, &set)) info.processMask |= 1u << cpu;
    return true;
}

// Processors from 32 up have no bit in the mask and keep their state: mask 0x5 on {0, 1, 3, 40}
// gives {0, 2, 40}.
cpu_set_t WithLowAffinityMask(const cpu_set_t& current, std::uint32_t mask) {
    cpu_set_t set = current;
    for (int cpu = 0; cpu < 32; ++cpu) {
        if (mask & (1u << cpu)) {
            CPU_SET(cpu, &set);
        } else {
            CPU_CLR(cpu, &set);
        }
    }
    return set;
}

bool SetProcessAffinityMask(std::uint32_t mask) {
    if (mask == 0) return false;
    return ForEachThread(
        [mask](pid_t thread) {
            cpu_set_t current;
            CPU_ZERO(&current);
            if (::sched_getaffinity(thread, sizeof(current), &current) != 0) return false;
            const cpu_set_t set = WithLowAffinityMask(current, mask);
            return CPU_COUNT(&set) > 0 && ::sched_setaffinity(thread, sizeof(set), &set) == 0;
        },
        nullptr);
}

Handle StartProcess(const std::string& applicationPath, const std::string& commandLine,
                    bool idlePriority, const std::string& workingFolder) {
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    // Without an application path the first argument names the program. With one, the command
    // line's first word still becomes argv[0], as on Windows.
    const std::string program = applicationPath.empty()
                                    ? (arguments.empty() ? std::string() : arguments.front())
                                    : applicationPath;
    if (program.empty()) return kInvalidHandle;
    if (arguments.empty()) arguments.push_back(program);
    return StartProgram(ResolveProgram(program), std::move(arguments), idlePriority, workingFolder);
}

Handle StartProgram(const std::string& path, std::vector<std::string> arguments, bool idlePriority,
                    const std::string& workingFolder) {
    if (path.empty()) return kInvalidHandle;
    if (arguments.empty()) arguments.push_back(path);
    std::vector<char*> argv;
    // argv points into these strings, so arguments must not change until SpawnProgram returns.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Resolved before the fork, since the child must not allocate memory. An empty folder leaves
    // the child in the parent's current one.
    const std::string folder =
        workingFolder.empty() ? std::string() : ResolveExistingPath(workingFolder);
    const pid_t pid = SpawnProgram(path, argv.data(), folder, idlePriority);
    if (pid < 0) return kInvalidHandle;
    const Handle handle = AddHandle(std::make_shared<ProcessObject>(pid));
    if (handle == kInvalidHandle) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return handle;
}

std::string FindProgramFile(const std::string& programName) {
    const std::string name = WithoutExe(programName);
    // Only a bare name is looked up: a separator could lead out of the folders searched.
    if (name.empty() || name.find_first_of("\\/") != std::string::npos) return {};
    for (const std::string& folder : ModuleSearchFolders()) {
        if (folder.empty()) continue;
        const std::string path = FindEntryIgnoringCase(folder, name);
        if (!path.empty() && IsProgramFile(path)) return path;
    }
    const char* searchPath = ::getenv("PATH");
    std::string_view folders = searchPath ? searchPath : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // PATH folders are matched with the exact spelling, unlike the module folders above, and
        // empty entries, as in "/bin::/usr/bin", are skipped.
        if (!folder.empty() && IsProgramFile(folder + "/" + name)) return folder + "/" + name;
    }
    return {};
}

bool TerminateProcess(Handle process) {
    const auto object = ResolveHandleAs<ProcessObject>(process);
    return object && object->Terminate();
}

int ProcessIdOf(Handle process) {
    const auto object = ResolveHandleAs<ProcessObject>(process);
    // The id stays the same after the process was terminated, so it is no sign that the process
    // still runs.
    return object ? object->Pid() : 0;
}

}  // namespace platform
