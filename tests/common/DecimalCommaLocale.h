#pragma once

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

// Switches the process to a locale whose decimal point is a comma for the
// life of the object. The system's de_DE.UTF-8 when installed; otherwise one
// compiled with localedef into a scratch folder (LOCPATH). Active() is false
// when neither can be had.
class DecimalCommaLocale {
  public:
    DecimalCommaLocale() {
        active_ = Switch();
        if (!active_ && Compile()) active_ = Switch();
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, "C"); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool Active() const { return active_; }

  private:
    static bool Switch() {
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
        char text[16];
        std::snprintf(text, sizeof(text), "%.1f", 1.5);
        return std::string(text) == "1,5";
    }

    // Parallel test processes may compile at once: each compiles into a
    // folder of its own and renames the result into place.
    static bool Compile() {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / "orvane-test-locales";
        const fs::path target = folder / "de_DE.UTF-8";
        std::error_code error;
        if (!fs::exists(target)) {
            const fs::path scratch = folder / ("build-" + std::to_string(::getpid()));
            fs::create_directories(scratch, error);
            const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                        (scratch / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0)
                fs::rename(scratch / "de_DE.UTF-8", target, error);
            fs::remove_all(scratch, error);
        }
        if (!fs::exists(target)) return false;
        setenv("LOCPATH", folder.c_str(), 1);
        return true;
    }

    bool active_ = false;
};

}  // namespace test
