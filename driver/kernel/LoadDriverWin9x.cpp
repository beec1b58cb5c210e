// The loaders of the Windows 95 and 98 family, built with the NT loader.
#include <cstring>

#include "driver/kernel/LoadDriver.h"
#include "platform/AsciiCase.h"
#include "platform/Device.h"

namespace driver {

namespace {

constexpr char kServicesKey[] = "System\\CurrentControlSet\\Services\\";
constexpr char kVxdKey[] = "System\\CurrentControlSet\\Services\\VxD\\";
constexpr char kVxdLoaderDevice[] = "\\\\.\\VXDLDR";
constexpr char kSystemFolder[] = "C:\\WINDOWS\\SYSTEM\\";
constexpr std::uint32_t kVxdLoad = 1;
constexpr std::uint32_t kVxdUnload = 2;
// Bounds the loop in LoadDriver95::Stop, which would otherwise run for as long as the device
// accepts unload requests.
constexpr int kMaxUnloads = 1000;

// The unload request: every VxD of that name, -1 for "by name".
struct VxdUnloadRequest {
    std::int32_t vxdId;
    char name[256];
};
// The struct goes to the device as raw bytes, so its layout is fixed: 4 bytes of id and 256 of
// name, without padding.
static_assert(sizeof(VxdUnloadRequest) == 260);

}  // namespace

// ---- Windows 98 ------------------------------------------------------------------

bool LoadDriver98::Create() {
    // The numbers are stored with the binary type here, where the NT loader writes them as DWORD
    // values.
    return WriteDriverKey(kServicesKey + Name(), "Win-98",
                          {{"Start", BinaryDword(StartType())},
                           {"Type", BinaryDword(1)},
                           {"ErrorControl", BinaryDword(1)},
                           {"ImagePath", StringValue(ImagePath())},
                           {"DisplayName", StringValue(Name())}});
}

bool LoadDriver98::Delete() { return DeleteDriverKey(kServicesKey + Name(), "Win-98"); }

bool LoadDriver98::Start() {
    // This is a message, not an error: the caller sees false with MessageFlag set, and ErrorFlag
    // stays as it was.
    AppendMessage("Loading driver currently not supported for WIN 98.\n");
    return false;
}

bool LoadDriver98::Stop() {
    AppendMessage("UnLoading driver currently not supported for WIN 98.\n");
    return false;
}

void LoadDriver98::SetNames(const std::string& name, const std::string& file,
                            const std::string& imagePath) {
    LoadDriver::SetNames(name, file, imagePath.empty() ? SystemDriversPath(file) : imagePath);
}

// ---- Windows 95 ------------------------------------------------------------------

LoadDriver95::LoadDriver95() {
    manager_ = platform::OpenDevice(kVxdLoaderDevice);
    // The invalid handle stays in place as the sign of failure: HasManager is then false, Init
    // refuses, and the destructor has nothing to close.
    if (manager_ == platform::kInvalidHandle) AppendError("Cannot open service control manager\n");
}

LoadDriver95::~LoadDriver95() {
    if (manager_ != platform::kInvalidHandle) platform::CloseHandle(manager_);
}

bool LoadDriver95::Create() {
    platform::RegistryValue start;
    start.type = platform::kRegBinary;
    // A single zero byte is written whatever start type Init was given; the image path is not
    // stored either. For the file "abc" the second value is "*abc".
    start.data = {0};
    return WriteDriverKey(kVxdKey + Name(), "Win-95",
                          {{"Start", start}, {"StaticVxD", StringValue("*" + File())}});
}

bool LoadDriver95::Delete() { return DeleteDriverKey(kVxdKey + Name(), "Win-95"); }

bool LoadDriver95::Start() {
    const std::string& path = ImagePath();
    std::uint32_t returned = 0;
    return platform::DeviceIoControl(manager_, kVxdLoad, path.c_str(),
                                     static_cast<std::uint32_t>(path.size() + 1), nullptr, 0,
                                     &returned);
}

bool LoadDriver95::Stop() {
    VxdUnloadRequest request{-1, {}};
    // The driver is looked up by its upper-cased file name, not by Name. The cut to 255 characters
    // leaves room for the terminator in the 256-byte field.
    const std::string name = platform::AsciiUppered(File().substr(0, sizeof request.name - 1));
    std::memcpy(request.name, name.c_str(), name.size() + 1);
    int unloads = 0;
    std::uint32_t returned = 0;
    // One request may not be enough, so it is repeated until refused. If three succeed and the
    // fourth is refused, unloads is 3 and the result is true.
    while (unloads < kMaxUnloads &&
           platform::DeviceIoControl(manager_, kVxdUnload, &request, sizeof request, nullptr, 0,
                                     &returned))
        ++unloads;
    if (unloads == 0) AppendError("Could not unload driver, or driver was previously loaded.\n");
    // Reaching the limit of 1000 also gives false, with no text, because no refusal was seen to
    // show that the driver is gone.
    return unloads > 0 && unloads < kMaxUnloads;
}

void LoadDriver95::SetNames(const std::string& name, const std::string& file,
                            const std::string& imagePath) {
    LoadDriver::SetNames(
        name, file,
        imagePath.empty() ? kSystemFolder + std::string("Vmm32\\") + file + ".VXD" : imagePath);
}

}  // namespace driver
