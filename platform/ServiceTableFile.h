#pragma once

// The service table's text file: its records, its format, and reading and
// replacing it under a lock (the format is described in ServiceTable.h).
// Internal to the platform library.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ServiceTable.h"

namespace platform {

struct ServiceRecord {
    ServiceConfig config;
    std::uint32_t state = kServiceStopped;
    bool deletePending = false;
};

struct ValueRecord {
    std::string name;
    RegistryValue value;
};

struct KeyRecord {
    std::string path;
    std::vector<ValueRecord> values;
};

struct TableContents {
    std::vector<ServiceRecord> services;
    std::vector<KeyRecord> keys;
};

std::string FormatTable(const TableContents& contents);
// False with `problem` ("line 4: ...") for anything but a complete, valid table.
bool ParseTable(const std::string& text, TableContents& contents, std::string& problem);

class TableFile {
  public:
    explicit TableFile(std::filesystem::path root) : root_(std::move(root)) {}

    std::filesystem::path Path() const;

    // A missing table reads as empty.
    ServiceError Read(TableContents& contents, std::string& problem) const;

    // Reads the table, lets `change` work on it, and writes it back when
    // `change` succeeded and reported a change; all under the exclusive lock.
    using Change = std::function<ServiceError(TableContents&, bool& changed)>;
    ServiceError Update(const Change& change, std::string& problem);

  private:
    std::filesystem::path Folder() const;
    ServiceError Load(const std::filesystem::path& file, TableContents& contents,
                      std::string& problem) const;

    std::filesystem::path root_;
};

}  // namespace platform
