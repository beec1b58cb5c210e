#pragma once

// The one log-file writer of the system. Each line is built in the object's
// own buffer and written with one call while the log's mutex is held:
//   code "%06d", two blanks, time stamp DDD:HH:MM:SS.ffffff, two blanks,
//   the text (left out when empty), timer notes, CR LF.
// A line that cannot be written (no mutex, mutex busy beyond 100 ms, file
// not openable) is dropped without report.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/Timer.h"

namespace platform {
class Mutex;
}

namespace common {

class kelerrorlog {
  public:
    using LineCallback = std::function<void(const char* line)>;

    static constexpr std::size_t kLineSize = 16'384;  // code, stamp, notes and CR LF included
    static constexpr const char* kDefaultPath = "ErrorLog.Log";
    static constexpr std::uint32_t kWriteWaitMs = 100;

    // path: a system or Linux path; null means "ErrorLog.Log" under the root.
    // A given path is emptied now (one file per log object); the default one
    // when its first line is written. The mutex "ERRORLOGGING_" + the path's
    // base name + the process id is shared by every log of this process (the
    // program's and the driver library's) on a file of the same base name;
    // the name is known in this process only, as no other process could
    // share it, so no object in shared memory is left when the process dies.
    // The callback, when given, receives each written line after the mutex
    // is released, on the writer's thread.
    explicit kelerrorlog(const char* path = nullptr, LineCallback callback = {});
    ~kelerrorlog();
    kelerrorlog(const kelerrorlog&) = delete;
    kelerrorlog& operator=(const kelerrorlog&) = delete;

    // Appends one line; a text that would not fit the line is cut.
    void Write(std::string_view text, std::int32_t code);

    // Closes the file; the next line opens it again and appends (the file is
    // emptied only when the log is made).
    void CloseFile();

    // When set, each line is also flushed to the disk.
    void SetFlushEachLine(bool flush) { flushEachLine_ = flush; }

    const std::string& Path() const { return path_; }
    const std::string& MutexName() const { return mutexName_; }

    // The timer of the stamps; replaced when it fails. Readers hold the log's
    // mutex or make sure no line is being written.
    Ctimerclass& Timer() { return *timer_; }

  private:
    bool OpenFile();
    double ReadTimer(std::string_view& notes);
    std::size_t BuildLine(std::string_view text, std::int32_t code, double t,
                          std::string_view notes);

    std::shared_ptr<platform::Mutex> mutex_;
    std::string mutexName_;
    std::unique_ptr<Ctimerclass> timer_;
    LineCallback callback_;
    int file_ = -1;
    bool emptyOnOpen_ = true;
    bool flushEachLine_ = false;
    std::string path_;
    std::array<char, kLineSize> line_;
};

}  // namespace common
