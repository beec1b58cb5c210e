#include "common/ProfileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "common/AtomicFile.h"
#include "common/IniDocument.h"
#include "common/RegularFile.h"
#include "platform/Paths.h"

namespace common {

namespace {

// Files kept parsed at once; the least recently used goes first.
constexpr std::size_t kCachedFiles = 16;

// File times tick coarsely (a few ms here, 2 s on some file systems): a file
// changed within this margin of our reading it may carry the same stamp as
// the text we hold, so its bytes are compared before the parse is trusted.
constexpr std::int64_t kRacyMarginNs = 2'000'000'000;

std::int64_t NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// What tells a file apart from its earlier versions. Our own writes replace
// the file (a new inode); an edit in place changes the size or the times.
struct FileStamp {
    dev_t device;
    ino_t inode;
    off_t size;
    std::int64_t modifiedNs;
    std::int64_t changedNs;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& info) {
    auto nanoseconds = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return {info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
}

bool ReadWholeFile(const std::string& path, std::string& text, FileStamp& stamp) {
    // The name may have become a FIFO or a device since it was looked at.
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0) return false;
    text.clear();
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    // The stamp of what was read, even if the name was replaced meanwhile.
    struct stat info {};
    ok = ok && ::fstat(fd, &info) == 0;
    if (ok) stamp = StampOf(info);
    ::close(fd);
    return ok;
}

bool MayWrite(const std::string& path, const struct stat& info) {
    // The write bits count even for a privileged user: a read-only file stays
    // unchanged, as on Windows.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path.c_str(), W_OK) == 0;
}

// A system path turned into the file's path, with its status taken on the
// way: the exact spelling costs one look-up; only a name that is not there as
// spelled goes through the case-insensitive search.
struct LocatedFile {
    std::string path;
    int error = 0;  // of the status call; 0 when the file is there
    struct stat info {};
};

LocatedFile Locate(const std::string& file) {
    LocatedFile located{platform::ToRootPath(file)};
    if (::stat(located.path.c_str(), &located.info) == 0) return located;
    located.path = platform::ResolveExistingPath(file);
    if (::stat(located.path.c_str(), &located.info) != 0) located.error = errno;
    return located;
}

enum class FileState { Missing, Unusable, Present };

class ProfileCache {
  public:
    std::mutex& Mutex() { return mutex_; }

    // The file's parsed text, from the cache while the file is unchanged.
    // Call with the mutex held; the reference lasts until the next call.
    FileState Load(const LocatedFile& file, const IniDocument*& document) {
        const std::string& path = file.path;
        document = nullptr;
        if (file.error != 0) {
            Forget(path);
            return file.error == ENOENT || file.error == ENOTDIR ? FileState::Missing
                                                                 : FileState::Unusable;
        }
        if (!S_ISREG(file.info.st_mode)) return FileState::Unusable;
        Cached* cached = Find(path);
        const bool sameStamp = cached != nullptr && cached->stamp == StampOf(file.info);
        if (!sameStamp || cached->stamp.modifiedNs + kRacyMarginNs > cached->readAtNs) {
            const std::int64_t readAt = NowNs();
            std::string text;
            FileStamp stamp{};
            if (!ReadWholeFile(path, text, stamp)) return FileState::Unusable;
            if (sameStamp && text == cached->Text()) {
                cached->stamp = stamp;
            } else {
                cached = &Remember(path, stamp, std::move(text));
            }
            cached->readAtNs = readAt;
        }
        cached->lastUse = ++useCounter_;
        document = cached->Document().get();
        return FileState::Present;
    }

    // The document Load finds, shared: no copy of a file of many keys.
    std::shared_ptr<const IniDocument> Snapshot(const LocatedFile& file) {
        const IniDocument* document = nullptr;
        if (Load(file, document) != FileState::Present) return nullptr;
        return Find(file.path)->Document();
    }

    // After our own write: the new text is known, no need to read it back;
    // it is parsed when next read (an export is seldom read back at once).
    void Replace(const std::string& path, std::string text) {
        const std::int64_t writtenBy = NowNs();
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            Forget(path);
            return;
        }
        Cached& cached = Remember(path, StampOf(info), std::move(text));
        cached.readAtNs = writtenBy;
        cached.lastUse = ++useCounter_;
    }

  private:
    struct Cached {
        std::string path;
        FileStamp stamp;
        // Shared with the snapshots taken of it, which outlive a new version.
        // Null while the text is only in `unparsed`.
        std::shared_ptr<const IniDocument> document;
        std::string unparsed;
        std::uint64_t lastUse;
        std::int64_t readAtNs;  // when the text held was known to be the file's

        const std::string& Text() const { return document ? document->Text() : unparsed; }
        const std::shared_ptr<const IniDocument>& Document() {
            if (!document) document = std::make_shared<const IniDocument>(std::move(unparsed));
            unparsed.clear();
            return document;
        }
    };

    Cached* Find(const std::string& path) {
        for (Cached& cached : files_) {
            if (cached.path == path) return &cached;
        }
        return nullptr;
    }

    Cached& Remember(const std::string& path, const FileStamp& stamp, std::string text) {
        Cached* cached = Find(path);
        if (cached == nullptr) {
            if (files_.size() >= kCachedFiles) {
                Cached* oldest = &files_.front();
                for (Cached& candidate : files_) {
                    if (candidate.lastUse < oldest->lastUse) oldest = &candidate;
                }
                files_.erase(files_.begin() + (oldest - files_.data()));
            }
            cached = &files_.emplace_back(Cached{path, stamp, nullptr, {}, 0, 0});
        }
        cached->stamp = stamp;
        cached->document = nullptr;
        cached->unparsed = std::move(text);
        return *cached;
    }

    void Forget(const std::string& path) {
        std::erase_if(files_, [&](const Cached& cached) { return cached.path == path; });
    }

    std::mutex mutex_;
    std::vector<Cached> files_;
    std::uint64_t useCounter_ = 0;
};

ProfileCache& Cache() {
    // Never destroyed: profile calls may come from threads ending at exit.
    static ProfileCache* cache = new ProfileCache;
    return *cache;
}

}  // namespace

std::optional<std::string> LookUpProfileValue(const std::string& file, const std::string& section,
                                              const std::string& key) {
    // Located before the lock: a write meanwhile only makes the stamp differ.
    const LocatedFile located = Locate(file);
    ProfileCache& cache = Cache();
    std::lock_guard lock(cache.Mutex());
    const IniDocument* document = nullptr;
    if (cache.Load(located, document) != FileState::Present) return std::nullopt;
    const auto value = document->Find(section, key);
    if (!value) return std::nullopt;
    return std::string(*value);
}

std::shared_ptr<const IniDocument> SnapshotProfileFile(const std::string& file) {
    const LocatedFile located = Locate(file);
    ProfileCache& cache = Cache();
    std::lock_guard lock(cache.Mutex());
    return cache.Snapshot(located);
}

bool StoreProfileValue(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) {
    ProfileCache& cache = Cache();
    std::lock_guard lock(cache.Mutex());
    const LocatedFile located = Locate(file);
    const IniDocument* document = nullptr;
    const FileState state = cache.Load(located, document);
    if (state == FileState::Unusable) return false;
    if (state == FileState::Present && !MayWrite(located.path, located.info)) return false;

    const IniDocument empty;
    const IniDocument& current = document != nullptr ? *document : empty;
    std::optional<std::string> text = current.WithValue(section, key, value);
    if (!text) return false;
    if (state == FileState::Present && *text == current.Text()) return true;
    if (!ReplaceFileContents(located.path, *text)) return false;
    cache.Replace(located.path, std::move(*text));
    return true;
}

namespace {

// The edits made to the file's text, or to an empty text when the file is
// rebuilt whole, and the result put in the file's place in one replacement.
bool StoreEdits(const std::string& file, std::span<const IniEdit> edits, bool wholeFile,
                std::vector<std::size_t>* refused, std::string* reason) {
    auto fail = [reason](std::string why) {
        if (reason != nullptr) *reason = std::move(why);
        return false;
    };
    ProfileCache& cache = Cache();
    std::lock_guard lock(cache.Mutex());
    const LocatedFile located = Locate(file);
    const IniDocument* document = nullptr;
    const FileState state = cache.Load(located, document);
    if (state == FileState::Unusable) {
        return fail(located.error != 0               ? std::strerror(located.error)
                    : !S_ISREG(located.info.st_mode) ? "not a regular file"
                                                     : "the file cannot be read");
    }
    if (state == FileState::Present && !MayWrite(located.path, located.info)) {
        return fail("the file is read-only");
    }

    const IniDocument empty;
    const IniDocument& current = document != nullptr ? *document : empty;
    std::string text = (wholeFile ? empty : current).WithValues(edits, refused);
    if (state == FileState::Present && text == current.Text()) return true;
    errno = 0;
    if (!ReplaceFileContents(located.path, text)) {
        return fail(errno != 0 ? std::strerror(errno) : "the file cannot be written");
    }
    cache.Replace(located.path, std::move(text));
    return true;
}

}  // namespace

bool StoreProfileValues(const std::string& file, std::span<const IniEdit> edits,
                        std::vector<std::size_t>* refused, std::string* reason) {
    return StoreEdits(file, edits, false, refused, reason);
}

bool ReplaceProfileFile(const std::string& file, std::span<const IniEdit> edits,
                        std::vector<std::size_t>* refused, std::string* reason) {
    return StoreEdits(file, edits, true, refused, reason);
}

bool SyncProfileFile(const std::string& file) {
    const std::string path = Locate(file).path;
    // A FIFO in the file's place would block a plain open for ever.
    const int fd = OpenRegularFileForReading(path);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    // The rename that put the file there lives in its folder.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ok = ::fsync(folderFd) == 0 && ok;
        ::close(folderFd);
    }
    return ok;
}

}  // namespace common
