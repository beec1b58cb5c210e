#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace test {

// The folder of the running test executable: build/bin, where every program
// and library of the project lies.
inline std::string ExecutableFolder() {
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string folder(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return folder.substr(0, folder.rfind('/'));
}

// Which of a child's standard streams are pipes to the test.
struct ChildPipes {
    bool input = false;
    bool output = false;
};

// A child process of a program in build/bin (or of the path given, when the
// name holds a "/"); killed and reaped if still running when the object
// goes. Its standard input and output are this process's unless asked for as
// pipes.
class ChildProcess {
  public:
    // extraEnvironment: "NAME=value" entries added to this process's environment.
    // heldSignals: blocked in the child from its start, as a launcher may
    // leave them: one sent meanwhile waits until the child unblocks it.
    ChildProcess(const std::string& programName, std::vector<std::string> arguments,
                 const std::vector<std::string>& extraEnvironment = {}, ChildPipes pipes = {},
                 const std::vector<int>& heldSignals = {}) {
        const std::string program = programName.find('/') != std::string::npos
                                        ? programName
                                        : ExecutableFolder() + "/" + programName;
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment(extraEnvironment);
        for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        int inputPipe[2] = {-1, -1};
        int outputPipe[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (pipes.input && pipe2(inputPipe, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
        }
        if (pipes.output && pipe2(outputPipe, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (!heldSignals.empty()) {
            sigset_t held;
            sigemptyset(&held);
            for (int signalNumber : heldSignals) sigaddset(&held, signalNumber);
            posix_spawnattr_setsigmask(&attributes, &held);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        }
        if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data()) !=
            0) {
            pid_ = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        CloseDescriptor(inputPipe[0]);
        CloseDescriptor(outputPipe[1]);
        input_ = inputPipe[1];
        output_ = outputPipe[0];
    }
    ~ChildProcess() {
        CloseInput();
        CloseDescriptor(output_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signalNumber) { kill(pid_, signalNumber); }
    void Kill() { Signal(SIGKILL); }

    // True while the process has not ended.
    bool Running() { return Wait(0) == kStillRunning; }

    static constexpr int kStillRunning = INT_MIN;

    // Ends the child's standard input (a pipe asked for at start).
    void CloseInput() { CloseDescriptor(input_); }

    // Writes the text and a line end to the child's piped standard input.
    bool WriteLine(const std::string& text) {
        const std::string line = text + "\n";
        return input_ >= 0 &&
               write(input_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }

    // The next line the child writes to its piped standard output, without
    // its line end; empty when none comes within timeoutMs or the output ends.
    std::string ReadLine(int timeoutMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string line;
        while (output_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd ready{output_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char c = 0;
            if (read(output_, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
        return {};
    }

    // The exit code, -signal when killed by one, or kStillRunning after timeoutMs.
    int Wait(int timeoutMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!reaped_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= end) return kStillRunning;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status_;
    }

  private:
    static void CloseDescriptor(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace test
