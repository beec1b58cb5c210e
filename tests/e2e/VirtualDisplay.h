#pragma once

// An X display of the test's own (Xvfb), on which the real program shows its
// boxes and dialogs as an operator sees them, and xdotool to find its windows
// and work its menus with the mouse and keys. `./dev test` installs both.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

namespace test {

// The program's path in PATH's folders, or empty.
inline std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

class VirtualDisplay {
  public:
    VirtualDisplay() : xdotool_(FindOnPath("xdotool")) {
        const std::string server = FindOnPath("Xvfb");
        if (server.empty() || xdotool_.empty()) return;
        // The server picks a free display and writes its number once it
        // takes connections.
        server_ = std::make_unique<ChildProcess>(
            server,
            std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
                                     "tcp"},
            std::vector<std::string>{}, ChildPipes{false, true});
        const std::string number = server_->ReadLine(30000);
        if (!number.empty()) display_ = ":" + number;
    }

    // Why the display cannot be had; empty when it runs.
    std::string Missing() const {
        if (xdotool_.empty() || FindOnPath("Xvfb").empty())
            return "Xvfb and xdotool are needed (./dev test installs them)";
        return display_.empty() ? "Xvfb did not start" : "";
    }

    // The program shows its windows here, on the X platform. The display
    // has no desktop session, so no session bus either: without the address
    // saying so, the bus library tries to launch one and leaves what it
    // allocated for that to the leak checker. Even so, now and then the X
    // platform's bus thread still holds a few hundred bytes of its own
    // (frames of Qt alone) when the leak checker looks at the exit: under
    // AddressSanitizer the program here is checked for every fault but
    // leaks, which its runs on the offscreen platform check
    // (ProgramTest, DemoRootTest).
    std::vector<std::string> Environment() const {
        return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=disabled:",
                "ASAN_OPTIONS=detect_leaks=0"};
    }

    // xdotool's output lines.
    std::vector<std::string> Xdo(const std::vector<std::string>& arguments) const {
        ChildProcess tool(xdotool_, arguments, {"DISPLAY=" + display_}, ChildPipes{false, true});
        std::vector<std::string> lines;
        for (std::string line = tool.ReadLine(10000); !line.empty(); line = tool.ReadLine(10000))
            lines.push_back(line);
        tool.Wait(10000);
        return lines;
    }

    // The first shown window of the program whose title matches the pattern
    // (a regular expression), once one shows within the time; empty when
    // none did.
    std::string WaitForWindow(const std::string& title, std::chrono::seconds limit) const {
        const std::regex pattern(title);
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            // Qt names a menu only in the newer title property, which
            // xdotool's search does not read: each window is asked its name.
            for (const std::string& window :
                 Xdo({"search", "--onlyvisible", "--classname", "^Orvane$"})) {
                const std::vector<std::string> name = Xdo({"getwindowname", window});
                if (!name.empty() && std::regex_search(name.front(), pattern)) return window;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < end);
        return {};
    }

    // As the operator: a click on the window's first menu title opens it,
    // then the keys (xdotool's names) go to the open menu, which holds the
    // keyboard. (A menu opened by the click has no item chosen; one opened
    // by Right or Left has its first.) False when no menu opened.
    bool Menu(const std::string& window, const std::vector<std::string>& keys) const {
        Xdo({"mousemove", "--sync", "--window", window, "12", "10", "click", "1"});
        // A menu is a window of its own, named after the application.
        if (WaitForWindow("^ORVANE Multi-function Decommutator$", std::chrono::seconds(20)).empty())
            return false;
        for (const std::string& key : keys) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            Xdo({"key", key});
        }
        return true;
    }

  private:
    std::string xdotool_;
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};

}  // namespace test
