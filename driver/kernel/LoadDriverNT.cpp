/*
 * Manages a kernel driver as a service through the table opened in the constructor, or as a plain
 * registry key in registry mode. That mode redirects Create and Delete, while Start and Stop go to
 * the service table either way. Outcome turns the table's error codes into a bool plus text for
 * the user. The service calls use the manager without testing it, so Init must have answered true
 * first.
 */
#include "driver/kernel/LoadDriver.h"
#include "platform/Paths.h"

namespace driver {

namespace {

using platform::ServiceError;

constexpr char kServicesKey[] = "System\\CurrentControlSet\\Services\\";

// The texts Windows gives these errors.
std::string ServiceErrorText(ServiceError error, const platform::ServiceTable& manager) {
    switch (error) {
        case ServiceError::ServiceExists:
            return "The specified service already exists.\n";
        case ServiceError::ServiceDoesNotExist:
            return "The specified service does not exist as an installed service.\n";
        case ServiceError::ServiceAlreadyRunning:
            return "An instance of the service is already running.\n";
        case ServiceError::ServiceNotActive:
            return "The service has not been started.\n";
        case ServiceError::ServiceMarkedForDelete:
            return "The specified service has been marked for deletion.\n";
        case ServiceError::ServiceDisabled:
            return "The service cannot be started, either because it is disabled or because it "
                   "has no enabled devices associated with it.\n";
        case ServiceError::DuplicateServiceName:
            return "The name is already in use as either a service name or a service display "
                   "name.\n";
        case ServiceError::InvalidName:
            return "The filename, directory name, or volume label syntax is incorrect.\n";
        case ServiceError::FileCorrupt:
        case ServiceError::CantRead:
        case ServiceError::CantWrite:
            // For these three errors the wording comes from the table, so the manager passed in
            // must be the one that reported the error.
            return manager.LastProblem() + "\n";
        default:
            // Other codes appear as their number: a value of 5 gives "Error 5".
            return "Error " + std::to_string(static_cast<std::uint32_t>(error)) + "\n";
    }
}

}  // namespace

LoadDriverNT::LoadDriverNT() {
    ServiceError error = ServiceError::Success;
    std::string problem;
    manager_ = platform::ServiceTable::Open(platform::RootFolder(), &error, &problem);
    // Without a table the object still exists, but HasManager is false and Init refuses. The
    // general text comes first, the table's own explanation, if there is one, on a second line.
    if (!manager_) {
        AppendError("Cannot open service control manager\n");
        if (!problem.empty()) AppendError(problem + "\n");
    }
}

LoadDriverNT::~LoadDriverNT() = default;

void LoadDriverNT::SetNames(const std::string& name, const std::string& file,
                            const std::string& imagePath) {
    // The default is built from the file name: "abc" gives \SystemRoot\System32\drivers\abc.SYS.
    // The base class then applies its length limit to the whole path.
    LoadDriver::SetNames(name, file, imagePath.empty() ? SystemDriversPath(file) : imagePath);
}

bool LoadDriverNT::Outcome(ServiceError error, ServiceError alreadyDone) {
    // Success has to be tested first, because it is also the default of alreadyDone; otherwise a
    // plain success would be noted as already done.
    if (error == ServiceError::Success) return true;
    // An expected duplicate still appends its text and returns false; callers tell it from a real
    // failure by AlreadyDone.
    if (error == alreadyDone) NoteAlreadyDone();
    AppendError(ServiceErrorText(error, *manager_));
    return false;
}

bool LoadDriverNT::Create() {
    // Registry mode treats an existing key as success with a message, whereas the service call
    // below answers false and sets AlreadyDone for an existing service. The service path does not
    // clear earlier text or flags, so a caller reusing the object calls Clear between steps.
    if (RegistryMode()) return RegistryCreate();
    platform::ServiceConfig config;
    config.name = Name();
    config.displayName = Name();
    config.binaryPath = ImagePath();
    config.serviceType = platform::kServiceKernelDriver;
    config.startType = StartType();
    config.errorControl = platform::kServiceErrorNormal;
    return Outcome(manager_->CreateService(config), ServiceError::ServiceExists);
}

bool LoadDriverNT::Delete() {
    if (RegistryMode()) return RegistryDelete();
    const ServiceError error = manager_->DeleteService(Name());
    // A service already marked for deletion counts as deleted and adds no text.
    return error == ServiceError::ServiceMarkedForDelete || Outcome(error);
}

bool LoadDriverNT::Start() {
    return Outcome(manager_->StartService(Name()), ServiceError::ServiceAlreadyRunning);
}

bool LoadDriverNT::Stop() {
    platform::ServiceStatus status;
    const ServiceError error = manager_->StopService(Name(), &status);
    // A service that was not active is no error here; the reported state then decides. One that
    // accepted the stop but has not reached the stopped state gives false without any text.
    if (error != ServiceError::ServiceNotActive && !Outcome(error)) return false;
    return status.currentState == platform::kServiceStopped;
}

bool LoadDriverNT::RegistryCreate() {
    // This goes through a table opened by the base class, not through manager_.
    return WriteDriverKey(kServicesKey + Name(), "Win-NT",
                          {{"Start", platform::RegistryValue::Dword(StartType())},
                           {"Type", platform::RegistryValue::Dword(1)},
                           {"ErrorControl", platform::RegistryValue::Dword(1)},
                           {"Group", StringValue("Extended Base")},
                           {"ImagePath", StringValue(ImagePath())},
                           {"DisplayName", StringValue(Name())}});
}

bool LoadDriverNT::RegistryDelete() { return DeleteDriverKey(kServicesKey + Name(), "Win-NT"); }

}  // namespace driver
