/*
 * Turns the command line into a StartupOptions value: JoinArguments makes one text, CommandTokens
 * cuts it at the dashes and ParseStartupOptions scans the tokens. The scan compares switch words
 * exactly, so it relies on the upper case that CommandTokens gives. A setup file that is refused
 * is only logged, and parsing goes on with setupFile empty.
 */
#include "core/app/StartupOptions.h"

#include <algorithm>
#include <cctype>

#include "common/FileNames.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "core/app/SavedPlaces.h"
#include "core/app/SetupFileNames.h"

namespace core::app {
namespace {

const char* YesNo(bool value) { return value ? "YES" : "NO"; }

}  // namespace

std::vector<std::string> CommandTokens(const std::string& line) {
    std::string text;
    for (char c : line) {
        if (!std::isspace(static_cast<unsigned char>(c))) text += c;
    }
    // Every dash separates, also one inside a setup name. "x -=My Set -dc" becomes "x-=MySet-dc"
    // above and ends as the tokens "=MYSET" and "DC".
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) return {};
    text.erase(0, dash + 1);

    std::vector<std::string> tokens;
    std::size_t start = 0;
    // `start <= text.size()` lets a closing dash yield one last empty token: "-TRAY-" gives "TRAY"
    // and "". A lone "-" leaves no text and so no token.
    while (!text.empty() && start <= text.size() &&
           static_cast<int>(tokens.size()) < kMaxCommandTokens) {
        const std::size_t end = std::min(text.find('-', start), text.size());
        std::string token = text.substr(start, end - start);
        for (char& c : token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        tokens.push_back(std::move(token));
        start = end + 1;
    }
    return tokens;
}

StartupOptions ParseStartupOptions(const std::vector<std::string>& tokens) {
    StartupOptions options;
    // Each option takes its first matching token; an empty token ends a scan.
    auto has = [&tokens](const char* word) {
        // Tokens behind an empty one are not seen: "-TRAY--DC" gives "TRAY", "", "DC", so TRAY is
        // found and DC is not.
        for (const std::string& token : tokens) {
            if (token.empty()) return false;
            if (token == word) return true;
        }
        return false;
    };
    for (const std::string& token : tokens) {
        if (token.empty()) break;
        const std::size_t equals = token.find('=');
        if (equals == std::string::npos) continue;
        const std::string base = common::ExtractFileBaseName(token.substr(equals + 1));
        const std::string path = SetupFilePath(base);
        // Stream 1 takes the file as any stream takes a name; one refused
        // leaves the stream its last setup file.
        const std::string reason = SetupFileRefusal(SetupFileUse::Load, path);
        if (reason.empty()) {
            options.setupFile = path;
        } else if (IsMissingSetupFile(reason)) {
            common::SpeakerWarningBeep();
            common::WriteLogText("The Setup File " + path + " does not exist", 0);
        } else {
            common::LogWarning(SetupFileRefusalLine(SetupFileUse::Load, 0, path, reason), 1, false);
        }
        // Only the first token with "=" counts; after a refusal no later one is tried.
        break;
    }
    options.tray = has("TRAY");
    options.trayRestore = has("DC");
    options.mainMenuControl = !has("MM");
    options.forceSharedMemOn = has("SMADD");
    // When both switches are given, SMADD wins, so the two force flags are never both true here.
    options.forceSharedMemOff = has("SMREMOVE") && !options.forceSharedMemOn;
    return options;
}

std::string StartupOptionsText(const StartupOptions& options) {
    return std::string("START UP OPTIONS as follows:\r\n") + "Stream 1 Setup File         " +
           options.setupFile + "\r\n" + "Run As Tray Icon            " + YesNo(options.tray) +
           "\r\n" + "Allow Tray Icon Restore     " + YesNo(options.trayRestore) + "\r\n" +
           "Allow Main Menu Control     " + YesNo(options.mainMenuControl) + "\r\n" +
           "Force Shared Mem Enable On  " + YesNo(options.forceSharedMemOn) + "\r\n" +
           "Force Shared Mem Enable Off " + YesNo(options.forceSharedMemOff) + "\r\n";
}

std::string JoinArguments(int argc, char* argv[]) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace core::app
