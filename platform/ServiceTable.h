#pragma once

// The services and registry keys that the kernel driver loader installs,
// starts, stops and removes, kept in one text file under the root folder:
//
//   <root>/SYSTEM/ServiceTable.txt   (a "SYSTEM" folder spelt in another case is used if present)
//
// One record a line, fields separated by one tab. In text fields a byte that
// is '%', a control character or DEL is written as '%' and two hex digits.
//
//   OrvaneServiceTable<TAB>1          first line: the format and its version
//   service<TAB>name<TAB>display name<TAB>binary path<TAB>type<TAB>start type<TAB>
//       error control<TAB>state<TAB>delete pending       (one line; state 1 stopped,
//                                                          4 running; delete pending 0 or 1)
//   key<TAB>path                      a registry key below HKEY_LOCAL_MACHINE
//   value<TAB>key path<TAB>value name<TAB>type<TAB>data   (data as hex digits, after its key)
//   end<TAB>count                     last line: the number of service, key and value lines
//
// Numbers are decimal. Names compare ignoring case, as on Windows. A change
// is written to ServiceTable.txt.new and renamed over the table while
// ServiceTable.lock is locked, so every process sees the old table or the new
// one, never half. A table that does not parse (or lacks its end line) is
// never rewritten: every call reports FileCorrupt, with the file and line in
// LastProblem(), until someone repairs or removes it.
//
// Services and registry keys are separate records: the loader writes one or
// the other, depending on its mode. Starting a service records that it runs;
// the driver itself is the stand-in module, loaded elsewhere.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Export.h"

namespace platform {

// Outcomes, numbered as the Windows errors the loader checks.
enum class ServiceError : std::uint32_t {
    Success = 0,
    FileNotFound = 2,  // registry key or value missing
    AccessDenied = 5,  // deleting a key that has subkeys
    InvalidParameter = 87,
    InvalidName = 123,
    CantRead = 1012,   // the table exists but cannot be read
    CantWrite = 1013,  // the table cannot be written
    ServiceAlreadyRunning = 1056,
    ServiceDisabled = 1058,
    ServiceDoesNotExist = 1060,
    ServiceNotActive = 1062,
    ServiceMarkedForDelete = 1072,
    ServiceExists = 1073,
    DuplicateServiceName = 1078,  // the display name belongs to another service
    FileCorrupt = 1392,
};

inline constexpr std::uint32_t kServiceKernelDriver = 1;

inline constexpr std::uint32_t kServiceBootStart = 0;
inline constexpr std::uint32_t kServiceSystemStart = 1;
inline constexpr std::uint32_t kServiceAutoStart = 2;
inline constexpr std::uint32_t kServiceDemandStart = 3;
inline constexpr std::uint32_t kServiceDisabled = 4;

inline constexpr std::uint32_t kServiceErrorNormal = 1;

inline constexpr std::uint32_t kServiceStopped = 1;
inline constexpr std::uint32_t kServiceRunning = 4;

inline constexpr std::uint32_t kRegString = 1;
inline constexpr std::uint32_t kRegExpandString = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiString = 7;

struct ServiceConfig {
    std::string name;
    std::string displayName;  // empty: the name
    std::string binaryPath;
    std::uint32_t serviceType = kServiceKernelDriver;
    std::uint32_t startType = kServiceAutoStart;       // 0..4
    std::uint32_t errorControl = kServiceErrorNormal;  // 0..3
};

struct ServiceStatus {
    std::uint32_t serviceType = 0;
    std::uint32_t currentState = 0;  // kServiceStopped or kServiceRunning
};

struct ORVANE_PLATFORM_API RegistryValue {
    std::uint32_t type = kRegBinary;  // kReg*, or any other number as stored
    std::vector<std::uint8_t> data;   // exactly the bytes written

    static RegistryValue Dword(std::uint32_t value);  // little-endian, 4 bytes
    std::uint32_t AsDword() const;                    // 0 unless 4 bytes
};

class TableFile;
struct TableContents;

// The service control manager and the registry calls the loader makes. One
// object may be used from several threads; several objects and processes may
// share one table.
class ORVANE_PLATFORM_API ServiceTable {
  public:
    // Opening the manager reads the table once, so a corrupt or unreadable
    // table fails here (null, with the reason) before the loader acts.
    static std::unique_ptr<ServiceTable> Open(const std::filesystem::path& root,
                                              ServiceError* error = nullptr,
                                              std::string* problem = nullptr);
    static std::filesystem::path TablePath(const std::filesystem::path& root);
    ~ServiceTable();

    // Exists: ServiceExists (ServiceMarkedForDelete while a delete waits
    // for the stop).
    ServiceError CreateService(const ServiceConfig& config);
    ServiceError OpenService(const std::string& name, ServiceConfig* config = nullptr);
    // A running service is only marked and goes when it stops; deleting it
    // again gives ServiceMarkedForDelete.
    ServiceError DeleteService(const std::string& name);
    ServiceError StartService(const std::string& name);
    // The stop control: ServiceNotActive when not running; status is filled
    // whenever the service exists.
    ServiceError StopService(const std::string& name, ServiceStatus* status = nullptr);
    ServiceError QueryServiceStatus(const std::string& name, ServiceStatus* status);

    // Registry keys below HKEY_LOCAL_MACHINE, written "System\CurrentControlSet\Services\X".
    // Creating a key creates its missing parents.
    ServiceError CreateKey(const std::string& keyPath, bool* existed = nullptr);
    ServiceError OpenKey(const std::string& keyPath);
    ServiceError SetValue(const std::string& keyPath, const std::string& valueName,
                          const RegistryValue& value);
    ServiceError QueryValue(const std::string& keyPath, const std::string& valueName,
                            RegistryValue* value);
    ServiceError DeleteKey(const std::string& keyPath);  // with its values; not with subkeys

    // For FileCorrupt, CantRead and CantWrite: the file and what is wrong.
    std::string LastProblem() const;

  private:
    explicit ServiceTable(std::unique_ptr<TableFile> file);
    ServiceError Note(ServiceError error, const std::string& problem) const;
    // Read or change the table; a failure's problem is kept for LastProblem().
    ServiceError Load(TableContents& table) const;
    ServiceError Change(const std::function<ServiceError(TableContents&, bool& changed)>& change);

    std::unique_ptr<TableFile> file_;
    mutable std::mutex problemMutex_;
    mutable std::string problem_;
};

}  // namespace platform
