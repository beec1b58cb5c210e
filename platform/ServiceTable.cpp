/*
 * Keeps service and registry key records in a file that is read afresh by every call that gets
 * past its argument checks; no table contents stay in memory between calls. Queries use Load and
 * search their own copy. Edits pass a lambda to Change, which runs it on newly read contents under
 * the file's exclusive lock and writes them back if the lambda succeeds and sets changed. Checks
 * for existence and state sit inside those lambdas, so no other process can alter the table
 * between check and edit.
 */
#include "platform/ServiceTable.h"

#include <algorithm>

#include "platform/AsciiCase.h"
#include "platform/ServiceTableFile.h"

namespace platform {
namespace {

constexpr std::size_t kMaxServiceName = 256;
constexpr std::size_t kMaxKeyPart = 255;
constexpr std::size_t kMaxValueName = 16383;

// Sizes are counted in bytes: 256 ASCII letters pass, 257 fail. CreateService alone applies this;
// the other calls simply do not find an invalid name.
bool ValidServiceName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxServiceName &&
           name.find_first_of("/\\") == std::string::npos;
}

// "A\B\C" into its parts; false for an empty or over-long part.
bool KeyParts(const std::string& path, std::vector<std::string>& parts) {
    parts.clear();
    std::size_t start = 0;
    for (;;) {
        const auto slash = path.find('\\', start);
        // For the last part slash is npos, so the count becomes huge and substr stops at the end
        // of the string.
        parts.push_back(path.substr(start, slash - start));
        // A leading, trailing or doubled backslash shows up as an empty part: "A\B\" fails on its
        // third part. On failure parts holds what was split so far.
        if (parts.back().empty() || parts.back().size() > kMaxKeyPart) return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// True for strict descendants at any depth. The backslash test keeps siblings apart: "A\BC" is not
// below "A\B", but "A\B\C" is, and a key is not below itself.
bool IsBelow(const std::string& path, const std::string& ancestor) {
    return path.size() > ancestor.size() + 1 && path[ancestor.size()] == '\\' &&
           EqualIgnoringAsciiCase(path.substr(0, ancestor.size()), ancestor);
}

// The pointer leads into table.services, so it is good only until that vector grows or shrinks.
ServiceRecord* FindService(TableContents& table, const std::string& name) {
    for (ServiceRecord& s : table.services) {
        if (EqualIgnoringAsciiCase(s.config.name, name)) return &s;
    }
    return nullptr;
}

KeyRecord* FindKey(TableContents& table, const std::string& path) {
    for (KeyRecord& k : table.keys) {
        if (EqualIgnoringAsciiCase(k.path, path)) return &k;
    }
    return nullptr;
}

ServiceStatus StatusOf(const ServiceRecord& s) {
    return ServiceStatus{s.config.serviceType, s.state};
}

}  // namespace

RegistryValue RegistryValue::Dword(std::uint32_t value) {
    RegistryValue v;
    v.type = kRegDword;
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return v;
}

std::uint32_t RegistryValue::AsDword() const {
    // The size decides, not the type: a binary value of four bytes is read as a number too.
    if (data.size() != 4) return 0;
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
           std::uint32_t{data[3]} << 24;
}

std::unique_ptr<ServiceTable> ServiceTable::Open(const std::filesystem::path& root,
                                                 ServiceError* error, std::string* problem) {
    auto file = std::make_unique<TableFile>(root);
    TableContents contents;
    std::string why;
    // A missing table reads as an empty one and succeeds, so a first run needs no setup. The
    // contents are dropped; this read is only a check.
    const ServiceError result = file->Read(contents, why);
    if (error != nullptr) *error = result;
    if (problem != nullptr) *problem = why;
    if (result != ServiceError::Success) return nullptr;
    // The constructor is private, which make_unique cannot reach.
    return std::unique_ptr<ServiceTable>(new ServiceTable(std::move(file)));
}

std::filesystem::path ServiceTable::TablePath(const std::filesystem::path& root) {
    return TableFile(root).Path();
}

ServiceTable::ServiceTable(std::unique_ptr<TableFile> file) : file_(std::move(file)) {}

// Defined here because the header only declares TableFile, and unique_ptr needs the complete type
// to delete it.
ServiceTable::~ServiceTable() = default;

ServiceError ServiceTable::Note(ServiceError error, const std::string& problem) const {
    // An empty problem leaves the earlier text in place, so LastProblem() keeps the latest failure
    // that had a text, even after later calls succeed.
    if (!problem.empty()) {
        std::lock_guard lock(problemMutex_);
        problem_ = problem;
    }
    return error;
}

ServiceError ServiceTable::Load(TableContents& table) const {
    std::string problem;
    return Note(file_->Read(table, problem), problem);
}

// The lambda runs before this returns, so callers can capture their locals by reference. It must
// set changed, or its edits are thrown away.
ServiceError ServiceTable::Change(const TableFile::Change& change) {
    std::string problem;
    return Note(file_->Update(change, problem), problem);
}

std::string ServiceTable::LastProblem() const {
    std::lock_guard lock(problemMutex_);
    return problem_;
}

ServiceError ServiceTable::CreateService(const ServiceConfig& config) {
    if (!ValidServiceName(config.name) || config.displayName.size() > kMaxServiceName) {
        return ServiceError::InvalidName;
    }
    // Both fields are unsigned, so the upper bounds are enough.
    if (config.startType > kServiceDisabled || config.errorControl > 3) {
        return ServiceError::InvalidParameter;
    }
    ServiceConfig added = config;
    if (added.displayName.empty()) added.displayName = added.name;
    return Change([&added](TableContents& table, bool& changed) {
        // A service waiting for its stop still holds its name, and gets its own error so the
        // caller can tell it from a live one.
        if (const ServiceRecord* s = FindService(table, added.name)) {
            return s->deletePending ? ServiceError::ServiceMarkedForDelete
                                    : ServiceError::ServiceExists;
        }
        // A display name may match neither another service's display name nor its service name:
        // with a service "foo" in the table, a new "bar" displayed as "FOO" is refused.
        for (const ServiceRecord& s : table.services) {
            if (EqualIgnoringAsciiCase(s.config.displayName, added.displayName) ||
                EqualIgnoringAsciiCase(s.config.name, added.displayName)) {
                return ServiceError::DuplicateServiceName;
            }
        }
        table.services.push_back(ServiceRecord{added, kServiceStopped, false});
        changed = true;
        return ServiceError::Success;
    });
}

ServiceError ServiceTable::OpenService(const std::string& name, ServiceConfig* config) {
    TableContents table;
    if (const ServiceError e = Load(table); e != ServiceError::Success) return e;
    // A service marked for deletion still opens, since its record stays until the stop.
    const ServiceRecord* s = FindService(table, name);
    if (s == nullptr) return ServiceError::ServiceDoesNotExist;
    if (config != nullptr) *config = s->config;
    return ServiceError::Success;
}

ServiceError ServiceTable::DeleteService(const std::string& name) {
    return Change([&name](TableContents& table, bool& changed) {
        ServiceRecord* s = FindService(table, name);
        if (s == nullptr) return ServiceError::ServiceDoesNotExist;
        if (s->deletePending) return ServiceError::ServiceMarkedForDelete;
        // The record of a running service must outlive this call, because StopService needs it to
        // find the service and finish the deletion.
        if (s->state == kServiceRunning) {
            s->deletePending = true;
        } else {
            // The distance from the start of the vector turns the pointer into an index, and so
            // into the iterator erase needs.
            table.services.erase(table.services.begin() + (s - table.services.data()));
        }
        changed = true;
        return ServiceError::Success;
    });
}

ServiceError ServiceTable::StartService(const std::string& name) {
    return Change([&name](TableContents& table, bool& changed) {
        ServiceRecord* s = FindService(table, name);
        if (s == nullptr) return ServiceError::ServiceDoesNotExist;
        // Tested before the running state, so a running service marked for deletion reports the
        // mark, not ServiceAlreadyRunning.
        if (s->deletePending) return ServiceError::ServiceMarkedForDelete;
        if (s->config.startType == kServiceDisabled) return ServiceError::ServiceDisabled;
        if (s->state == kServiceRunning) return ServiceError::ServiceAlreadyRunning;
        s->state = kServiceRunning;
        changed = true;
        return ServiceError::Success;
    });
}

ServiceError ServiceTable::StopService(const std::string& name, ServiceStatus* status) {
    ServiceStatus after;
    const ServiceError result = Change([&name, &after](TableContents& table, bool& changed) {
        ServiceRecord* s = FindService(table, name);
        if (s == nullptr) return ServiceError::ServiceDoesNotExist;
        // Taken before the state test, so the caller also gets a status with ServiceNotActive.
        after = StatusOf(*s);
        if (s->state != kServiceRunning) return ServiceError::ServiceNotActive;
        s->state = kServiceStopped;
        // Must come before the erase below, after which s no longer points at this service.
        after = StatusOf(*s);
        if (s->deletePending) {
            table.services.erase(table.services.begin() + (s - table.services.data()));
        }
        changed = true;
        return ServiceError::Success;
    });
    // Other results leave status alone: if the write fails, after already says stopped but the
    // table on disk still says running.
    if (status != nullptr &&
        (result == ServiceError::Success || result == ServiceError::ServiceNotActive)) {
        *status = after;
    }
    return result;
}

ServiceError ServiceTable::QueryServiceStatus(const std::string& name, ServiceStatus* status) {
    TableContents table;
    if (const ServiceError e = Load(table); e != ServiceError::Success) return e;
    const ServiceRecord* s = FindService(table, name);
    if (s == nullptr) return ServiceError::ServiceDoesNotExist;
    if (status != nullptr) *status = StatusOf(*s);
    return ServiceError::Success;
}

ServiceError ServiceTable::CreateKey(const std::string& keyPath, bool* existed) {
    std::vector<std::string> parts;
    if (!KeyParts(keyPath, parts)) return ServiceError::InvalidParameter;
    bool found = false;
    const ServiceError result = Change([&](TableContents& table, bool& changed) {
        // Looked up before the loop, which would otherwise add the key and make it seem to have
        // existed.
        found = FindKey(table, keyPath) != nullptr;
        std::string path;
        for (const std::string& part : parts) {
            // Grows one part at a time: "A\B\C" gives "A", "A\B", "A\B\C", so parents are stored
            // before children. Keys already present keep their spelling, and if all exist changed
            // stays false and the file is not rewritten.
            path += (path.empty() ? "" : "\\") + part;
            if (FindKey(table, path) == nullptr) {
                table.keys.push_back(KeyRecord{path, {}});
                changed = true;
            }
        }
        return ServiceError::Success;
    });
    if (existed != nullptr && result == ServiceError::Success) *existed = found;
    return result;
}

ServiceError ServiceTable::OpenKey(const std::string& keyPath) {
    std::vector<std::string> parts;
    if (!KeyParts(keyPath, parts)) return ServiceError::InvalidParameter;
    TableContents table;
    if (const ServiceError e = Load(table); e != ServiceError::Success) return e;
    return FindKey(table, keyPath) != nullptr ? ServiceError::Success : ServiceError::FileNotFound;
}

ServiceError ServiceTable::SetValue(const std::string& keyPath, const std::string& valueName,
                                    const RegistryValue& value) {
    std::vector<std::string> parts;
    // An empty value name passes; in the Windows registry that is the key's default value.
    if (!KeyParts(keyPath, parts) || valueName.size() > kMaxValueName) {
        return ServiceError::InvalidParameter;
    }
    return Change([&](TableContents& table, bool& changed) {
        KeyRecord* key = FindKey(table, keyPath);
        if (key == nullptr) return ServiceError::FileNotFound;
        auto it = std::find_if(key->values.begin(), key->values.end(), [&](const ValueRecord& v) {
            return EqualIgnoringAsciiCase(v.name, valueName);
        });
        if (it == key->values.end()) {
            key->values.push_back(ValueRecord{valueName, value});
        } else {
            // Type and data are replaced together, while the name keeps the spelling it was first
            // stored with.
            it->value = value;
        }
        changed = true;
        return ServiceError::Success;
    });
}

ServiceError ServiceTable::QueryValue(const std::string& keyPath, const std::string& valueName,
                                      RegistryValue* value) {
    std::vector<std::string> parts;
    if (!KeyParts(keyPath, parts)) return ServiceError::InvalidParameter;
    TableContents table;
    if (const ServiceError e = Load(table); e != ServiceError::Success) return e;
    const KeyRecord* key = FindKey(table, keyPath);
    if (key == nullptr) return ServiceError::FileNotFound;
    for (const ValueRecord& v : key->values) {
        if (EqualIgnoringAsciiCase(v.name, valueName)) {
            if (value != nullptr) *value = v.value;
            return ServiceError::Success;
        }
    }
    // A missing value gives the same code as a missing key.
    return ServiceError::FileNotFound;
}

ServiceError ServiceTable::DeleteKey(const std::string& keyPath) {
    std::vector<std::string> parts;
    if (!KeyParts(keyPath, parts)) return ServiceError::InvalidParameter;
    return Change([&keyPath](TableContents& table, bool& changed) {
        KeyRecord* key = FindKey(table, keyPath);
        if (key == nullptr) return ServiceError::FileNotFound;
        // Keys are a flat list tied together only by their paths, so subkeys must be searched for.
        // Removing a parent would leave its children without one.
        for (const KeyRecord& k : table.keys) {
            if (IsBelow(k.path, keyPath)) return ServiceError::AccessDenied;
        }
        // The values are stored inside the key's record and go with it.
        table.keys.erase(table.keys.begin() + (key - table.keys.data()));
        changed = true;
        return ServiceError::Success;
    });
}

}  // namespace platform
