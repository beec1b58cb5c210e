/*
 * Holds what the loaders of the Windows families share: the names, the collected text with its
 * flags, and the writing and deleting of registry keys. Init stores the settings that the derived
 * classes later read in their create, delete, start and stop steps. Each key operation opens the
 * service table anew and reports failure both as false and as appended text.
 */
#include "driver/kernel/LoadDriver.h"

#include "platform/Paths.h"

namespace driver {

namespace {

constexpr std::size_t kMaxText = 2000;
constexpr std::size_t kMaxName = 999;
constexpr char kCannotOpenKey[] = "Cannot open registry key\n";

void AppendCapped(std::string& text, std::string_view more) {
    // The inner minimum keeps the subtraction from wrapping below zero. With 1990 characters held,
    // 10 more are taken and the rest is dropped; at 2000 nothing is added.
    text.append(more.substr(0, kMaxText - std::min(kMaxText, text.size())));
}

}  // namespace

LoadDriver::~LoadDriver() = default;

bool LoadDriver::Init(const std::string& name, const std::string& file, std::uint32_t startType,
                      const std::string& imagePath, bool registryMode) {
    // A refused Init leaves the earlier settings untouched. SetNames is virtual, so on success the
    // family's default image path is filled in here.
    if (!HasManager()) return false;
    startType_ = startType;
    registryMode_ = registryMode;
    SetNames(name, file, imagePath);
    return true;
}

void LoadDriver::AppendError(std::string_view text) {
    AppendCapped(text_, text);
    // The flag is set even when the text is full and nothing could be appended.
    error_ = true;
}

void LoadDriver::AppendMessage(std::string_view text) {
    AppendCapped(text_, text);
    message_ = true;
}

void LoadDriver::Clear() {
    text_.clear();
    error_ = false;
    message_ = false;
    alreadyDone_ = false;
}

void LoadDriver::SetNames(const std::string& name, const std::string& file,
                          const std::string& imagePath) {
    name_ = name.substr(0, kMaxName);
    file_ = file.substr(0, kMaxName);
    imagePath_ = imagePath.substr(0, kMaxName);
}

platform::RegistryValue LoadDriver::StringValue(std::string_view text) {
    platform::RegistryValue value;
    value.type = platform::kRegString;
    value.data.assign(text.begin(), text.end());
    // The terminator counts as data: "abc" is stored as four bytes.
    value.data.push_back(0);
    return value;
}

std::string LoadDriver::SystemDriversPath(const std::string& file) {
    return "\\SystemRoot\\System32\\drivers\\" + file + ".SYS";
}

platform::RegistryValue LoadDriver::BinaryDword(std::uint32_t dword) {
    platform::RegistryValue value = platform::RegistryValue::Dword(dword);
    value.type = platform::kRegBinary;
    return value;
}

bool LoadDriver::WriteDriverKey(const std::string& keyPath, std::string_view system,
                                std::initializer_list<KeyValue> values) {
    // Text and flags of earlier steps are dropped here, whereas DeleteDriverKey adds to them.
    Clear();
    const auto registry = platform::ServiceTable::Open(platform::RootFolder());
    bool existed = false;
    if (!registry || registry->CreateKey(keyPath, &existed) != platform::ServiceError::Success) {
        AppendError(kCannotOpenKey);
        return false;
    }
    if (existed)
        AppendMessage(Name() + " already exists in " + std::string(system) + " registry\n");
    // Values are written in order up to the first failure; the key and the values already written
    // stay.
    for (const KeyValue& value : values) {
        if (registry->SetValue(keyPath, std::string(value.name), value.value) !=
            platform::ServiceError::Success) {
            AppendError(kCannotOpenKey);
            return false;
        }
    }
    return true;
}

bool LoadDriver::DeleteDriverKey(const std::string& keyPath, std::string_view system) {
    const auto registry = platform::ServiceTable::Open(platform::RootFolder());
    if (!registry || registry->DeleteKey(keyPath) != platform::ServiceError::Success) {
        AppendError(Name() + " does not exist in " + std::string(system) + " registry\n");
        return false;
    }
    return true;
}

}  // namespace driver
