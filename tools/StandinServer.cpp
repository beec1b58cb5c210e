// orvane_standin_server [--root DIR] [--program PATH] [COMMAND]...
//
// A stand-in for the Sarvex server, for tests and for trying the program by
// hand. It makes client 2's objects as the server does (both mappings, the
// server event, the events of every stream), starts Orvane with the server's
// word and plays the server's side. Commands come from the arguments, else
// one per line from standard input; each answers one line:
//   launch [ARG]...       starts the program in the root: Orvane Sarvex8x 2 ARG...
//                         -> "launched PID"
//   place W L T [MIN]     the window's width, left, top, minimised (0/1) -> "ok"
//   playback F,F,...      the per-stream playback flags -> "ok"
//   project S NAME        stream S's project setup name, cut at 64 bytes -> "ok";
//                         in NAME "\n", "\r", "\t", "\\" and "\xHH" stand for
//                         their characters (a blank is "\x20")
//   code N [COPY]         leaves code N (and its copy, N unless given), sets
//                         the event -> "ok"
//   ack [MS]              waits for the acknowledgement of the last code
//                         -> "ack COUNT" or "no ack"
//   wait-alive [MS]       waits for the heartbeat to move -> "alive COUNT" or "not alive"
//   wait FIELD V [MS]     waits until the report's FIELD (height, state, playback,
//                         closing, alive) is V -> "FIELD V" or "FIELD X timeout"
//   report                -> "height H state A playback P closing C alive L heartbeat B ack K"
//   blocks S [MS]         waits for stream S's data event
//                         -> "blocks S COUNT time T" or "no blocks S"
//   signal TERM|INT|KILL  signals the program -> "ok"
//   wait-exit [MS]        -> "exit CODE" ("exit -SIGNAL" when killed) or "running"
//   sleep MS              -> "ok"
// MS defaults to 5000. A line starting with "#" is skipped. A bad command
// answers "error: ..." and the next is read. At the end of its commands the
// tool ends the program it launched (SIGTERM, SIGKILL after 20 s).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/server/ServerSide.h"
#include "platform/Event.h"

namespace {

using namespace std::chrono_literals;
using core::server::ServerSide;

constexpr int kDefaultWaitMs = 5000;
const char* const kServerWord = "Sarvex8x";

std::string ToolFolder() {
    char path[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string folder(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return folder.substr(0, folder.rfind('/'));
}

template <class Done>
bool WaitFor(int ms, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class StandinServer {
  public:
    explicit StandinServer(std::string program) : program_(std::move(program)) {}
    ~StandinServer() { EndProgram(); }

    // The program it launched does not outlive the session.
    void EndProgram() {
        if (child_ <= 0 || Reap(0)) return;
        ::kill(child_, SIGTERM);
        if (!Reap(20000)) {
            ::kill(child_, SIGKILL);
            Reap(5000);
        }
    }

    bool Made() const { return server_.Made(); }

    std::string Run(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::vector<std::string> args;
        for (std::string word; words >> word;) args.push_back(word);
        try {
            return Dispatch(command, args);
        } catch (const std::exception&) {
            return "error: bad number in \"" + line + "\"";
        }
    }

  private:
    static int Number(const std::vector<std::string>& args, std::size_t i, int fallback) {
        return i < args.size() ? static_cast<int>(std::stoll(args[i], nullptr, 0)) : fallback;
    }

    // NAME of "project" with its escapes read: a line or a word cannot hold
    // every character a server may leave. A "\" before anything else stays.
    static std::string Unescaped(const std::string& text) {
        std::string plain;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (text[i] != '\\' || next == '\0') {
                plain += text[i];
            } else if (next == 'x' && i + 3 < text.size()) {
                plain += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                const std::string from = "nrt\\";
                const std::string to = "\n\r\t\\";
                const std::size_t at = from.find(next);
                plain += at == std::string::npos ? text[i] : to[at];
                if (at != std::string::npos) ++i;
            }
        }
        return plain;
    }

    std::string Dispatch(const std::string& command, const std::vector<std::string>& args) {
        if (command == "launch") return Launch(args);
        if (command == "place" && args.size() >= 3) {
            server_.SetPlace(Number(args, 0, 0), Number(args, 1, 0), Number(args, 2, 0),
                             Number(args, 3, 0) != 0);
            return "ok";
        }
        if (command == "playback" && args.size() == 1) {
            std::vector<std::uint8_t> flags;
            std::istringstream list(args[0]);
            for (std::string flag; std::getline(list, flag, ',');) {
                flags.push_back(static_cast<std::uint8_t>(std::stoi(flag)));
            }
            server_.SetPlayback(flags);
            return "ok";
        }
        if (command == "project" && args.size() >= 1) {
            server_.SetProjectSetupName(Number(args, 0, 0),
                                        args.size() > 1 ? Unescaped(args[1]) : "");
            return "ok";
        }
        if (command == "code" && !args.empty()) {
            const auto code = static_cast<std::uint32_t>(Number(args, 0, 0));
            ackBefore_ = server_.Report().acknowledged;
            server_.Send(code, static_cast<std::uint32_t>(Number(args, 1, static_cast<int>(code))));
            return "ok";
        }
        if (command == "ack") {
            const bool got = WaitFor(Number(args, 0, kDefaultWaitMs),
                                     [&] { return server_.Report().acknowledged != ackBefore_; });
            return got ? "ack " + std::to_string(server_.Report().acknowledged) : "no ack";
        }
        if (command == "wait-alive") {
            const std::uint32_t before = server_.Report().heartbeat;
            const bool got = WaitFor(Number(args, 0, kDefaultWaitMs),
                                     [&] { return server_.Report().heartbeat != before; });
            return got ? "alive " + std::to_string(server_.Report().heartbeat) : "not alive";
        }
        if (command == "wait" && args.size() >= 2) {
            const long value = Number(args, 1, 0);
            long now = -1;
            const bool got = WaitFor(Number(args, 2, kDefaultWaitMs), [&] {
                now = Field(args[0]);
                return now == value;
            });
            if (now < 0) return "error: no field \"" + args[0] + "\"";
            return args[0] + " " + std::to_string(now) + (got ? "" : " timeout");
        }
        if (command == "report") return ReportText();
        if (command == "blocks" && !args.empty())
            return Blocks(Number(args, 0, 0), Number(args, 1, kDefaultWaitMs));
        if (command == "signal" && args.size() == 1) return Signal(args[0]);
        if (command == "wait-exit") return WaitExit(Number(args, 0, kDefaultWaitMs));
        if (command == "sleep" && !args.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(Number(args, 0, 0)));
            return "ok";
        }
        return "error: unknown command \"" + command + "\"";
    }

    std::string Launch(const std::vector<std::string>& extra) {
        if (child_ > 0) return "error: the program runs already";
        // As the server starts its clients: its word, then the client number.
        std::vector<std::string> arguments = {program_, kServerWord,
                                              std::to_string(server_.Client())};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&child_, program_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            child_ = -1;
            return "error: cannot start " + program_;
        }
        return "launched " + std::to_string(child_);
    }

    // A field of the write area by its name in the report; -1 for none.
    long Field(const std::string& name) const {
        const core::server::ClientReport r = server_.Report();
        if (name == "height") return r.height;
        if (name == "state") return r.appState;
        if (name == "playback") return r.playback;
        if (name == "closing") return r.closing;
        if (name == "alive") return r.alive;
        return -1;
    }

    std::string ReportText() const {
        const core::server::ClientReport r = server_.Report();
        return "height " + std::to_string(r.height) + " state " + std::to_string(r.appState) +
               " playback " + std::to_string(r.playback) + " closing " + std::to_string(r.closing) +
               " alive " + std::to_string(r.alive) + " heartbeat " + std::to_string(r.heartbeat) +
               " ack " + std::to_string(r.acknowledged);
    }

    std::string Blocks(int stream, int ms) {
        platform::Event* event = server_.DataEvent(stream);
        if (event == nullptr) return "error: no stream " + std::to_string(stream);
        if (event->Wait(static_cast<std::uint32_t>(ms)) != platform::WaitResult::Signalled) {
            return "no blocks " + std::to_string(stream);
        }
        char time[32];
        std::snprintf(time, sizeof time, "%.6f", server_.BlockTime(stream));
        return "blocks " + std::to_string(stream) + " " +
               std::to_string(server_.BlockCounter(stream)) + " time " + time;
    }

    std::string Signal(const std::string& name) {
        const int number = name == "TERM"   ? SIGTERM
                           : name == "INT"  ? SIGINT
                           : name == "KILL" ? SIGKILL
                                            : 0;
        if (number == 0) return "error: unknown signal \"" + name + "\"";
        if (child_ <= 0 || exited_) return "error: the program does not run";
        ::kill(child_, number);
        return "ok";
    }

    // True once the program has ended (its status kept).
    bool Reap(int ms) {
        if (child_ <= 0) return false;
        if (exited_) return true;
        return WaitFor(ms, [&] {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) != child_) return false;
            exited_ = true;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            return true;
        });
    }

    std::string WaitExit(int ms) {
        if (child_ <= 0) return "error: no program was launched";
        return Reap(ms) ? "exit " + std::to_string(exitCode_) : "running";
    }

    std::string program_;
    ServerSide server_;
    pid_t child_ = -1;
    bool exited_ = false;
    int exitCode_ = 0;
    std::uint32_t ackBefore_ = 0;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: orvane_standin_server [--root DIR] [--program PATH] [COMMAND]...\n");
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string program = ToolFolder() + "/Orvane";
    std::vector<std::string> commands;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--root" || argument == "--program") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (argument == "--program") {
                program = value;
            } else if (::chdir(value.c_str()) != 0) {
                std::fprintf(stderr, "orvane_standin_server: no folder %s\n", value.c_str());
                return 1;
            }
        } else if (argument.rfind("--", 0) == 0) {
            return Usage();
        } else {
            commands.push_back(argument);
        }
    }
    StandinServer server(program);
    if (!server.Made()) {
        std::fprintf(stderr, "orvane_standin_server: cannot make the server's objects\n");
        return 1;
    }
    auto run = [&](const std::string& line) {
        if (line.empty() || line[0] == '#') return;
        std::cout << server.Run(line) << std::endl;
    };
    if (!commands.empty()) {
        for (const auto& command : commands) run(command);
        return 0;
    }
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) run(line);
    return 0;
}
