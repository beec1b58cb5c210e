#include "common/ErrorLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/FileNames.h"
#include "common/TimeText.h"
#include "platform/Mutex.h"
#include "platform/Paths.h"

namespace common {

namespace {

constexpr double kTimerFloor = 1e-06;
constexpr std::string_view kReinitNote = "  >>>> HAD TO REINIT ErrorLog TIMER";
constexpr std::string_view kCpuTimeNote = "  >>>> HAD TO USE THE CPU TIME";

int OpenLogFile(const std::string& path, bool empty) {
    const int flags = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | (empty ? O_TRUNC : 0);
    return ::open(path.c_str(), flags, 0666);
}

void WriteWhole(int file, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(file, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // the rest of the line is lost, as a failed write is
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

// Appends `piece` at `at`, as much as fits before `end`.
char* Append(char* at, const char* end, std::string_view piece) {
    const std::size_t room = static_cast<std::size_t>(end - at);
    const std::size_t length = piece.size() < room ? piece.size() : room;
    if (length > 0) std::memcpy(at, piece.data(), length);
    return at + length;
}

}  // namespace

kelerrorlog::kelerrorlog(const char* path, LineCallback callback)
    : timer_(std::make_unique<Ctimerclass>()), callback_(std::move(callback)) {
    timer_->Restart();
    const std::string systemPath = path ? path : kDefaultPath;
    path_ = platform::ResolveExistingPath(systemPath);
    mutexName_ = "ERRORLOGGING_" + FileNameStem(systemPath) + std::to_string(::getpid());
    mutex_ = platform::Mutex::ProcessLocal(mutexName_);
    if (path) {
        const int file = OpenLogFile(path_, true);
        if (file >= 0) {
            ::close(file);
            emptyOnOpen_ = false;
        }
    }
}

kelerrorlog::~kelerrorlog() { CloseFile(); }

void kelerrorlog::CloseFile() {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
}

bool kelerrorlog::OpenFile() {
    if (file_ >= 0) return true;
    file_ = OpenLogFile(path_, emptyOnOpen_);
    if (file_ < 0) return false;
    emptyOnOpen_ = false;
    return true;
}

double kelerrorlog::ReadTimer(std::string_view& notes) {
    // Both notes can stand in one line: kept as one constant run.
    static constexpr std::string_view kBothNotes =
        "  >>>> HAD TO REINIT ErrorLog TIMER  >>>> HAD TO USE THE CPU TIME";
    static_assert(kBothNotes.substr(0, kReinitNote.size()) == kReinitNote);
    static_assert(kBothNotes.substr(kReinitNote.size()) == kCpuTimeNote);
    bool reinit = false;
    double t = timer_->Seconds();
    if (t > kMaxSecondsOfYear) {
        timer_->Restart();
        t = timer_->Seconds();
        reinit = true;
    }
    if (t < kTimerFloor || std::isnan(t)) {
        // The new timer is made before the old one goes, so it never takes
        // over the old one's address and with it a mutex someone may hold.
        auto fresh = std::make_unique<Ctimerclass>();
        timer_ = std::move(fresh);
        timer_->Restart();
        t = timer_->Seconds();
        notes = reinit ? kBothNotes : kCpuTimeNote;
    } else if (reinit) {
        notes = kReinitNote;
    }
    return t;
}

std::size_t kelerrorlog::BuildLine(std::string_view text, std::int32_t code, double t,
                                   std::string_view notes) {
    char codeText[16];
    const int codeLength = std::snprintf(codeText, sizeof(codeText), "%06d", code);
    char stamp[kTimeStampSize];
    const std::size_t stampLength = WriteTimeStampMicro(t, stamp);

    char* const begin = line_.data();
    char* const end = begin + line_.size();
    // The text gets what the fixed pieces leave; notes and CR LF always fit.
    char* const textEnd = end - notes.size() - 2;
    char* at = Append(begin, textEnd, std::string_view(codeText, codeLength));
    at = Append(at, textEnd, "  ");
    at = Append(at, textEnd, std::string_view(stamp, stampLength));
    at = Append(at, textEnd, "  ");
    at = Append(at, textEnd, text);
    at = Append(at, end, notes);
    at = Append(at, end, "\r\n");
    return static_cast<std::size_t>(at - begin);
}

void kelerrorlog::Write(std::string_view text, std::int32_t code) {
    if (!mutex_) return;
    const platform::WaitResult wait = mutex_->Wait(kWriteWaitMs);
    // An abandoned mutex is ours now: write and release it like any other.
    if (wait != platform::WaitResult::Signalled && wait != platform::WaitResult::Abandoned) return;
    std::string forCallback;
    if (OpenFile()) {
        std::string_view notes;
        const double t = ReadTimer(notes);
        const std::size_t length = BuildLine(text, code, t, notes);
        WriteWhole(file_, line_.data(), length);
        if (flushEachLine_) ::fdatasync(file_);
        // The buffer is the next writer's once the mutex goes.
        if (callback_) forCallback.assign(line_.data(), length);
    }
    mutex_->Release();
    if (!forCallback.empty()) callback_(forCallback.c_str());
}

}  // namespace common
