#pragma once

#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test {

// Switches the process to "<language>.UTF-8" for the life of the object: the
// system's locale when installed (`./dev test` generates the ones the tests
// use), otherwise one compiled with localedef into a scratch folder
// (LOCPATH). Tests assert Active() rather than skip, so a locale that cannot
// be had fails the run instead of quietly testing less.
class ScopedLocale {
  public:
    explicit ScopedLocale(const std::string& language) : name_(language + ".UTF-8") {
        active_ = std::setlocale(LC_ALL, name_.c_str()) != nullptr;
        if (!active_ && Compile(language))
            active_ = std::setlocale(LC_ALL, name_.c_str()) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, "C"); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool Active() const { return active_; }
    const std::string& Name() const { return name_; }

  private:
    // Parallel test processes may compile at once: each compiles into a
    // folder of its own and renames the result into place.
    bool Compile(const std::string& language) const {
        namespace fs = std::filesystem;
        const fs::path folder = fs::temp_directory_path() / "orvane-test-locales";
        const fs::path target = folder / name_;
        std::error_code error;
        if (!fs::exists(target)) {
            const fs::path scratch = folder / ("build-" + std::to_string(::getpid()));
            fs::create_directories(scratch, error);
            const std::string command = "localedef -i " + language + " -f UTF-8 '" +
                                        (scratch / name_).string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0) fs::rename(scratch / name_, target, error);
            fs::remove_all(scratch, error);
        }
        if (!fs::exists(target)) return false;
        ::setenv("LOCPATH", folder.c_str(), 1);
        return true;
    }

    std::string name_;
    bool active_ = false;
};

// A locale whose decimal point is a comma.
class DecimalCommaLocale : public ScopedLocale {
  public:
    DecimalCommaLocale() : ScopedLocale("de_DE") {}
    bool Active() const {
        char text[16];
        std::snprintf(text, sizeof(text), "%.1f", 1.5);
        return ScopedLocale::Active() && std::string(text) == "1,5";
    }
};

// A locale in which the C library's case folding of "I" and "i" is not
// ASCII's: tolower('I') stays 'I'.
class TurkishLocale : public ScopedLocale {
  public:
    TurkishLocale() : ScopedLocale("tr_TR") {}
    bool Active() const { return ScopedLocale::Active() && std::tolower('I') != 'i'; }
};

}  // namespace test
