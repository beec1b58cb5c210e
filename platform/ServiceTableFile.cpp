/*
 * Converts the table to and from its text form and controls access to the file on disk. Read and
 * Update find the folder, take a lock and load the text through ParseTable; Update then runs the
 * caller's edit and, if something changed, writes FormatTable's text with Replace. Parsing is all
 * or nothing: one bad line rejects the table, and Update returns before writing, so a damaged file
 * is not overwritten. Update holds its lock from before the load until after the rename.
 */
#include "platform/ServiceTableFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/AsciiCase.h"

namespace platform {
namespace {

// Compared as a whole line, so a table with another version number is refused as well.
constexpr char kHeader[] = "OrvaneServiceTable\t1";
constexpr char kFileName[] = "ServiceTable.txt";
// The lock needs a file of its own: each write renames a new file over the table, and a lock on
// the old file would not hold back a process that opens the new one.
constexpr char kLockName[] = "ServiceTable.lock";
// Far beyond any real table; a bigger file is not one of ours.
constexpr std::uintmax_t kMaxTableBytes = 16u << 20;

constexpr char kHex[] = "0123456789ABCDEF";

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// '%' is escaped too, so that Unescape can tell a real one from an escape: "a<TAB>b%" becomes
// "a%09b%25". Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and pass for a control
        // character.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '%') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// On failure text may hold the part decoded so far.
bool Unescape(const std::string& field, std::string& text) {
    text.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto b = static_cast<unsigned char>(field[i]);
        if (b < 0x20 || b == 0x7F) return false;  // a raw control byte: not written by us
        if (field[i] != '%') {
            text += field[i];
            continue;
        }
        // An escape cut off by the end of the field, such as "%4", gives -1 here instead of
        // reading past the end.
        const int high = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
        const int low = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        // "%41" gives 4 << 4 | 1 = 0x41, the letter A. The two digits are then skipped, and the
        // loop's own step passes the '%'.
        text += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return true;
}

std::string HexBytes(const std::vector<std::uint8_t>& data) {
    std::string out;
    for (const std::uint8_t b : data) {
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

bool ParseHexBytes(const std::string& field, std::vector<std::uint8_t>& data) {
    // An even length means field[i + 1] below exists. An empty field is valid and gives a value
    // without data.
    if (field.size() % 2 != 0) return false;
    data.clear();
    for (std::size_t i = 0; i < field.size(); i += 2) {
        const int high = HexDigit(field[i]);
        const int low = HexDigit(field[i + 1]);
        if (high < 0 || low < 0) return false;
        data.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return true;
}

// Takes plain decimal digits only, without sign or spaces; value is untouched on failure.
bool ParseNumber(const std::string& field, std::uint32_t& value) {
    // The largest 32-bit number, 4294967295, has ten digits. The limit also keeps v within 64
    // bits, so the range test below sees the true number.
    if (field.empty() || field.size() > 10) return false;
    for (const char c : field) {
        if (c < '0' || c > '9') return false;
    }
    std::uint64_t v = 0;
    // The result needs no check: the field is known to be one to ten digits.
    std::from_chars(field.data(), field.data() + field.size(), v);
    if (v > 0xFFFFFFFFu) return false;
    value = static_cast<std::uint32_t>(v);
    return true;
}

// Returns at least one field, even for an empty line, so callers may use element 0 untested. Empty
// fields are kept, because a record's field count must match exactly.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

KeyRecord* FindKey(TableContents& contents, const std::string& path) {
    for (KeyRecord& key : contents.keys) {
        if (EqualIgnoringAsciiCase(key.path, path)) return &key;
    }
    return nullptr;
}

// One record line into `contents`; false with the reason.
bool ParseRecord(const std::vector<std::string>& f, TableContents& contents, std::string& why) {
    if (f[0] == "service") {
        ServiceRecord s;
        std::uint32_t pending = 0;
        // The field count is tested first, and the || chain stops there, so f[1] to f[8] are read
        // only when they exist.
        if (f.size() != 9 || !Unescape(f[1], s.config.name) ||
            !Unescape(f[2], s.config.displayName) || !Unescape(f[3], s.config.binaryPath) ||
            !ParseNumber(f[4], s.config.serviceType) || !ParseNumber(f[5], s.config.startType) ||
            !ParseNumber(f[6], s.config.errorControl) || !ParseNumber(f[7], s.state) ||
            !ParseNumber(f[8], pending) || s.config.name.empty() ||
            (s.state != kServiceStopped && s.state != kServiceRunning) || pending > 1) {
            why = "malformed service record";
            return false;
        }
        s.deletePending = pending == 1;
        // Lookups stop at the first match, so a second record of the same name could never be
        // reached.
        for (const ServiceRecord& other : contents.services) {
            if (EqualIgnoringAsciiCase(other.config.name, s.config.name)) {
                why = "service \"" + s.config.name + "\" listed twice";
                return false;
            }
        }
        contents.services.push_back(std::move(s));
        return true;
    }
    if (f[0] == "key") {
        KeyRecord key;
        if (f.size() != 2 || !Unescape(f[1], key.path) || key.path.empty()) {
            why = "malformed key record";
            return false;
        }
        if (FindKey(contents, key.path) != nullptr) {
            why = "key \"" + key.path + "\" listed twice";
            return false;
        }
        contents.keys.push_back(std::move(key));
        return true;
    }
    if (f[0] == "value") {
        std::string path;
        ValueRecord v;
        if (f.size() != 5 || !Unescape(f[1], path) || !Unescape(f[2], v.name) ||
            !ParseNumber(f[3], v.value.type) || !ParseHexBytes(f[4], v.value.data)) {
            why = "malformed value record";
            return false;
        }
        // Values are stored inside their key, so the key must have been read already; FormatTable
        // writes them in that order.
        KeyRecord* key = FindKey(contents, path);
        if (key == nullptr) {
            why = "value of key \"" + path + "\", which is not listed before it";
            return false;
        }
        for (const ValueRecord& other : key->values) {
            if (EqualIgnoringAsciiCase(other.name, v.name)) {
                why = "value \"" + v.name + "\" listed twice";
                return false;
            }
        }
        key->values.push_back(std::move(v));
        return true;
    }
    // An unknown record fails the table rather than being skipped, since the next write would
    // silently drop it. A blank line ends up here too, as one empty field.
    why = "unknown record \"" + f[0] + "\"";
    return false;
}

// Locks the table against other processes and threads for as long as it lives.
class TableLock {
  public:
    // Waits until the lock is free. A failure is kept for Error() instead of being thrown, and the
    // caller decides whether it matters.
    TableLock(const std::filesystem::path& folder, bool exclusive) {
        const std::string path = (folder / kLockName).string();
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // flock also works on a descriptor opened for reading, so a process that may not write the
        // lock file can still take part in the locking.
        if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        // The lock belongs to this opening of the file, not to the process, so two threads with a
        // TableLock each exclude one another as well. A wait broken by a signal is started again.
        while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            if (errno != EINTR) {
                error_ = errno;
                return;
            }
        }
    }
    ~TableLock() {
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    int Error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
};

// write may take only part of the text, so the loop goes on from what was accepted.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written counts as failure; carrying on could loop forever.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes beside the table and renames over it, so the table is whole at
// every moment, even if the process dies mid-write.
ServiceError Replace(const std::filesystem::path& file, const std::string& text,
                     std::string& problem) {
    // In the same folder, as rename cannot cross file systems. The fixed name is enough because
    // Update holds the exclusive lock.
    const std::string temp = file.string() + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // The data is synced before the rename; otherwise a power cut could leave the new name on a
    // file whose contents never reached the disk.
    bool ok = fd >= 0 && WriteAll(fd, text) && fsync(fd) == 0;
    // Saved at once, because the close below may overwrite errno.
    int error = ok ? 0 : errno;
    // Closes in every case, but a close error counts only if nothing failed earlier, so the first
    // cause is the one reported.
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    // The rename has not happened, so the old table still stands and only the temporary file is
    // removed.
    if (!ok) {
        ::unlink(temp.c_str());
        problem = file.string() + ": cannot write: " + std::strerror(error);
        return ServiceError::CantWrite;
    }
    // The new table is already in place, so failing to open or sync the folder is not reported as
    // an error.
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);  // the rename itself survives a power cut
        ::close(folder);
    }
    return ServiceError::Success;
}

}  // namespace

std::string FormatTable(const TableContents& contents) {
    std::ostringstream out;
    out << kHeader << '\n';
    // Counts service, key and value lines, not the header or the end line: one service and one key
    // with two values end with "end<TAB>4".
    std::size_t records = 0;
    for (const ServiceRecord& s : contents.services) {
        out << "service\t" << Escape(s.config.name) << '\t' << Escape(s.config.displayName) << '\t'
            << Escape(s.config.binaryPath) << '\t' << s.config.serviceType << '\t'
            << s.config.startType << '\t' << s.config.errorControl << '\t' << s.state << '\t'
            << (s.deletePending ? 1 : 0) << '\n';
        ++records;
    }
    for (const KeyRecord& key : contents.keys) {
        out << "key\t" << Escape(key.path) << '\n';
        ++records;
        for (const ValueRecord& v : key.values) {
            out << "value\t" << Escape(key.path) << '\t' << Escape(v.name) << '\t' << v.value.type
                << '\t' << HexBytes(v.value.data) << '\n';
            ++records;
        }
    }
    out << "end\t" << records << '\n';
    return out.str();
}

// Leaves contents either complete or empty, never partly filled; fail clears whatever was read
// before the bad line.
bool ParseTable(const std::string& text, TableContents& contents, std::string& problem) {
    contents = TableContents{};
    std::istringstream in(text);
    std::string line;
    std::size_t number = 0;
    std::size_t records = 0;
    bool ended = false;
    auto fail = [&](const std::string& why) {
        problem = "line " + std::to_string(number) + ": " + why;
        contents = TableContents{};
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // edited on Windows
        // Even a blank line after the end line is refused.
        if (ended) return fail("text after the end line");
        if (number == 1) {
            if (line != kHeader) return fail("not a service table (header expected)");
            continue;
        }
        const std::vector<std::string> fields = SplitTabs(line);
        if (fields[0] == "end") {
            std::uint32_t count = 0;
            if (fields.size() != 2 || !ParseNumber(fields[1], count)) {
                return fail("malformed end line");
            }
            // Catches lines lost or added in the middle, which would each still parse on their
            // own.
            if (count != records) {
                return fail("end line counts " + std::to_string(count) +
                            " records, the table has " + std::to_string(records));
            }
            ended = true;
            continue;
        }
        std::string why;
        if (!ParseRecord(fields, contents, why)) return fail(why);
        ++records;
    }
    if (number == 0) return fail("empty file");
    if (!ended) {
        ++number;
        return fail("the end line is missing (the table was cut short)");
    }
    return true;
}

// The exact spelling wins over other cases. When the root is missing or cannot be listed, the loop
// has no entries and the default path is returned, which Update can then create.
std::filesystem::path TableFile::Folder() const {
    std::error_code ec;
    if (std::filesystem::is_directory(root_ / "SYSTEM", ec)) return root_ / "SYSTEM";
    for (const auto& entry : std::filesystem::directory_iterator(root_, ec)) {
        if (entry.is_directory(ec) &&
            EqualIgnoringAsciiCase(entry.path().filename().string(), "SYSTEM")) {
            return entry.path();
        }
    }
    return root_ / "SYSTEM";
}

std::filesystem::path TableFile::Path() const { return Folder() / kFileName; }

ServiceError TableFile::Load(const std::filesystem::path& file, TableContents& contents,
                             std::string& problem) const {
    contents = TableContents{};
    std::error_code ec;
    // exists returns false both for a missing file and for a failed check; ec tells them apart.
    // Only a file known to be missing counts as an empty table, or Update could replace one it
    // merely could not see.
    if (!std::filesystem::exists(file, ec)) {
        if (!ec) return ServiceError::Success;
        problem = file.string() + ": cannot read: " + ec.message();
        return ServiceError::CantRead;
    }
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        problem = file.string() + ": cannot read: " + ec.message();
        return ServiceError::CantRead;
    }
    // Tested before reading, so an oversized file is never pulled into memory.
    if (size > kMaxTableBytes) {
        problem = file.string() + ": too large for a service table";
        return ServiceError::FileCorrupt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        problem = file.string() + ": cannot read";
        return ServiceError::CantRead;
    }
    std::string why;
    if (!ParseTable(text.str(), contents, why)) {
        problem = file.string() + " " + why;
        return ServiceError::FileCorrupt;
    }
    return ServiceError::Success;
}

ServiceError TableFile::Read(TableContents& contents, std::string& problem) const {
    const std::filesystem::path folder = Folder();
    std::error_code ec;
    // Without a folder there is no table yet. Reading creates no folder, and stops here because
    // the lock file would have nowhere to go.
    if (!std::filesystem::is_directory(folder, ec)) {
        contents = TableContents{};
        return ServiceError::Success;
    }
    TableLock lock(
        folder, false);  // unlocked reading of a read-only folder is still safe: renames are atomic
    return Load(folder / kFileName, contents, problem);
}

// The change runs while the lock is held, so it must not read or update the same table through a
// TableFile: the second lock would wait for the first forever.
ServiceError TableFile::Update(const Change& change, std::string& problem) {
    const std::filesystem::path folder = Folder();
    std::error_code ec;
    // An existing folder is not an error here.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        problem = folder.string() + ": cannot create: " + ec.message();
        return ServiceError::CantWrite;
    }
    // Taken before the load: if two processes loaded the same table and then each wrote, the later
    // rename would wipe out the earlier edit.
    TableLock lock(folder, true);
    if (lock.Error() != 0) {
        problem = (folder / kLockName).string() + ": cannot lock: " + std::strerror(lock.Error());
        return ServiceError::CantWrite;
    }
    const std::filesystem::path file = folder / kFileName;
    TableContents contents;
    if (const ServiceError e = Load(file, contents, problem); e != ServiceError::Success) return e;
    bool changed = false;
    const ServiceError result = change(contents, changed);
    // A refused change, or one that altered nothing, leaves the file alone; whatever was done to
    // contents is dropped with it.
    if (result != ServiceError::Success || !changed) return result;
    if (const ServiceError e = Replace(file, FormatTable(contents), problem);
        e != ServiceError::Success) {
        return e;
    }
    return result;
}

}  // namespace platform
