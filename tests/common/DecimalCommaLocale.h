#pragma once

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

    static bool Compile() {
        const auto folder = std::filesystem::temp_directory_path() / "orvane-test-locales";
        std::filesystem::create_directories(folder);
        const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                    (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
            return false;
        setenv("LOCPATH", folder.c_str(), 1);
        return true;
    }

    bool active_ = false;
};

}  // namespace test
