/*
 * Keeps one process-wide log and reports information, warnings and errors through it, with
 * optional sounds and message boxes. Opening builds a path, writes the banner and version lines to
 * a new log and swaps that log into the shared pointer; closing writes the end banner and takes
 * the pointer out again. The level functions all run through LogAtLevel and differ only in the
 * Level entry they pass. Writers hold the lock shared and the swaps hold it alone, so a line goes
 * to a log that stays alive until the line is done, or to none.
 */
#include "common/ProgramLog.h"

#include <pthread.h>

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "common/ErrorLog.h"
#include "common/FileNames.h"
#include "common/LibGlobals.h"
#include "common/Speaker.h"
#include "platform/Paths.h"
#include "platform/UiHooks.h"

namespace common {

namespace {

constexpr LogBanners kProgramBanners{"------------------PROGRAM START--------------------",
                                     "Program Version ",
                                     "------------------PROGRAM END--------------------"};
constexpr LogBanners kDllBanners{"--------------------DLL START----------------------",
                                 "DLL Version ",
                                 "--------------------DLL END----------------------"};

// A reader-writer lock that lets a waiting opener or closer in before new
// readers, so threads that log without pause never hold a close off.
class CloserFirstLock {
  public:
    CloserFirstLock() {
        pthread_rwlockattr_t attributes;
        pthread_rwlockattr_init(&attributes);
        // The default kind lets new readers in past a waiting writer, so the kind must be set
        // before the lock is initialised. It brings a rule: a thread holding the lock shared must
        // not take it shared again, as it could queue behind a writer that is itself waiting for
        // that thread.
        pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        pthread_rwlock_init(&lock_, &attributes);
        pthread_rwlockattr_destroy(&attributes);
    }
    CloserFirstLock(const CloserFirstLock&) = delete;
    CloserFirstLock& operator=(const CloserFirstLock&) = delete;

    void lock() { pthread_rwlock_wrlock(&lock_); }
    void unlock() { pthread_rwlock_unlock(&lock_); }
    void lock_shared() { pthread_rwlock_rdlock(&lock_); }
    void unlock_shared() { pthread_rwlock_unlock(&lock_); }

  private:
    pthread_rwlock_t lock_;
};

// Writers share the lock for as long as they write a line; opening and
// closing take it alone, so a log is never destroyed under a writer.
CloserFirstLock logLock;
// Null while no log is open; read and replaced only under logLock.
std::unique_ptr<kelerrorlog> programLog;

// Hands back the log that was there before, null when there was none, so the caller can close it
// after the lock is released and writers do not wait for that.
std::unique_ptr<kelerrorlog> ReplaceLog(std::unique_ptr<kelerrorlog> log) {
    std::unique_lock lock(logLock);
    programLog.swap(log);
    return log;
}

// True when the log was open and took the line.
bool WriteIfOpen(std::string_view text, std::int32_t code) {
    std::shared_lock lock(logLock);
    if (!programLog) return false;
    programLog->Write(text, code);
    return true;
}

struct Level {
    const char* caption;
    std::uint32_t icon;
    void (*sound)();
    bool boxOnlyWithLog;
};
constexpr Level kInfo{"INFO", platform::kMbIconInformation, nullptr, true};
constexpr Level kWarning{"WARNING", platform::kMbIconExclamation, SpeakerWarningBeep, false};
constexpr Level kError{"ERROR", platform::kMbIconStop, SpeakerErrorBeep, false};

void LogAtLevel(const Level& level, std::string_view text, std::int32_t code, bool box) {
    if (level.sound) level.sound();
    // WriteIfOpen has released the lock by the time it returns, so a box that waits for the user
    // does not hold up an open or a close.
    const bool written = WriteIfOpen(text, code);
    if (box && (written || !level.boxOnlyWithLog)) {
        platform::ShowMessageBox(std::string(text), level.caption, platform::kMbOk | level.icon);
    }
}

}  // namespace

const LogBanners& BannersFor(bool dll) { return dll ? kDllBanners : kProgramBanners; }

bool BuildLogPath(std::string_view name, std::string_view folder, std::string_view fallback,
                  std::string& path) {
    path.clear();
    if (name.empty() && folder.empty() && fallback.empty()) return false;
    const std::string fallbackName(fallback.empty() ? "LogFile" : fallback);
    if (!folder.empty()) {
        const std::string folderPath = platform::ResolveExistingPath(std::string(folder));
        if (IsExistingDirectory(folderPath)) {
            // No separator is added here: a folder resolved to "/logs/" with the name "Run" gives
            // "/logs/Run.Log".
            path = folderPath + std::string(name) + ".Log";
            return true;
        }
    }
    // Reached when the folder is empty or is no existing directory. The name plays no part here,
    // so a name given alone ends in "LogFile.Log".
    path = fallbackName + ".Log";
    return true;
}

void OpenProgramLog(bool dll, std::string_view version, platform::Handle mainWindow,
                    std::string_view name, std::string_view folder, std::string_view fallback) {
    KelLibGlobals.mainWindow = mainWindow;
    KelLibGlobals.rootDirectory = platform::RootFolder();
    std::string path;
    std::unique_ptr<kelerrorlog> log;
    if (BuildLogPath(name, folder, fallback, path)) {
        // The banners go in before any other thread can reach the new log.
        log = std::make_unique<kelerrorlog>(path.c_str());
        const LogBanners& banners = BannersFor(dll);
        log->Write(banners.start, 0);
        log->Write(std::string(banners.versionPrefix) + std::string(version), 0);
    }
    // When no path could be built the new log is null: the earlier one is still taken out and
    // closed, and logging stays off.
    if (auto previous = ReplaceLog(std::move(log))) previous->CloseFile();
    CreateSpeaker();
    KelLibGlobals.closing = false;
}

void CloseProgramLog(bool dll) {
    DestroySpeaker();
    std::unique_ptr<kelerrorlog> log;
    {
        // The end banner is the file's last line, whoever else is logging.
        std::unique_lock lock(logLock);
        // The banner is chosen afresh from `dll`, so the caller must pass the same value as to
        // OpenProgramLog for the start and end lines to match.
        if (programLog) programLog->Write(BannersFor(dll).end, 0);
        log.swap(programLog);
    }
    if (log) log->CloseFile();
}

bool ProgramLogIsOpen() {
    std::shared_lock lock(logLock);
    return programLog != nullptr;
}

void WriteLogText(std::string_view text, std::int32_t code) { WriteIfOpen(text, code); }

void LogInfo(std::string_view text, std::int32_t code, bool box) {
    LogAtLevel(kInfo, text, code, box);
}

void LogWarning(std::string_view text, std::int32_t code, bool box) {
    LogAtLevel(kWarning, text, code, box);
}

void LogError(std::string_view text, std::int32_t code, bool box) {
    LogAtLevel(kError, text, code, box);
}

std::string LocationText(std::string_view fileName, std::int32_t line, std::string_view function,
                         std::string_view message) {
    std::string text = "[";
    text.append(fileName).append(":").append(std::to_string(line)).append(" ");
    return text.append(function).append("()] ").append(message);
}

std::string_view SourceFileName(std::string_view sourcePath) {
    // "C:\src\main.cpp" gives "main.cpp", and a path ending in a separator gives an empty name.
    // The result points into `sourcePath` and must not outlive its text.
    const std::size_t separator = sourcePath.find_last_of("\\/:");
    return separator == std::string_view::npos ? sourcePath : sourcePath.substr(separator + 1);
}

void LogWithLocation(std::string_view sourcePath, std::int32_t line, std::string_view function,
                     std::string_view text, std::int32_t code) {
    LogInfo(LocationText(SourceFileName(sourcePath), line, function, text), code, false);
}

}  // namespace common
