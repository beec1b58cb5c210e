/*
 * Runs the helper program from this executable's own folder as a child that lives as long as the
 * object.
 */
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "BenchNames.h"

namespace bench {

// Starts build/bin/bench_peer; kills and reaps it at the end of the benchmark.
class PeerLauncher {
public:
    explicit PeerLauncher(std::vector<std::string> arguments) {
        const std::string program = ExecutableFolder() + "/bench_peer";
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        // These pointers lead into arguments, so no string may be added or changed after this.
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~PeerLauncher() {
        // The guard matters: kill with -1 would signal every process this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

}  // namespace bench
