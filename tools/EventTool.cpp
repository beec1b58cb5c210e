// orvane_event set NAME | hold NAME | wait NAME MS
//
// Named events live in the platform layer's own format, so a script or a
// program in another language reaches them through this tool:
//   set NAME      sets the existing event NAME; exit 1 when there is none.
//   hold NAME     creates NAME (auto-reset, not set) or opens it, prints
//                 "ready", and keeps it until standard input ends.
//   wait NAME MS  opens or creates NAME and waits at most MS ms; prints
//                 "signalled" (exit 0) or "timeout" (exit 2).
// NAME is the system's own name, taken as given. Any other failure, and a
// malformed command, exits 1 with one line on standard error.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Event.h"
#include "tools/WholeNumber.h"

namespace {

constexpr int kFailed = 1;
constexpr int kTimedOut = 2;

int Fail(const std::string& text) {
    std::fprintf(stderr, "orvane_event: %s\n", text.c_str());
    return kFailed;
}

int Usage() { return Fail("usage: orvane_event set NAME | hold NAME | wait NAME MS"); }

// Decimal milliseconds below the infinite wait, nothing else.
bool ParseMilliseconds(std::string_view text, std::uint32_t& ms) {
    return tools::ParseWholeNumber(text, ms) && ms != platform::kInfinite;
}

int SetEvent(const std::string& name) {
    const auto event = platform::Event::OpenNamed(name);
    if (!event) return Fail("no event named \"" + name + "\"");
    event->Set();
    return 0;
}

void DrainUntilEndOfInput() {
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (got == 0 || (got < 0 && errno != EINTR)) return;
    }
}

int HoldEvent(const std::string& name) {
    const auto created = platform::Event::CreateNamed(name, false, false);
    if (!created.event) return Fail("cannot create event \"" + name + "\"");
    std::puts("ready");
    std::fflush(stdout);
    DrainUntilEndOfInput();
    return 0;
}

int WaitEvent(const std::string& name, std::uint32_t ms) {
    const auto created = platform::Event::CreateNamed(name, false, false);
    if (!created.event) return Fail("cannot open event \"" + name + "\"");
    switch (created.event->Wait(ms)) {
        case platform::WaitResult::Signalled:
            std::puts("signalled");
            return 0;
        case platform::WaitResult::Timeout:
            std::puts("timeout");
            return kTimedOut;
        default:
            return Fail("wait on \"" + name + "\" failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (argc == 3 && command == "set") return SetEvent(argv[2]);
    if (argc == 3 && command == "hold") return HoldEvent(argv[2]);
    if (argc == 4 && command == "wait") {
        std::uint32_t ms = 0;
        if (!ParseMilliseconds(argv[3], ms)) return Fail("MS must be a number of milliseconds");
        return WaitEvent(argv[2], ms);
    }
    return Usage();
}
