#include "platform/Device.h"

#include "platform/Module.h"

namespace platform {

// Holds one load of the device's module: the module stays loaded while any
// device opened on it is open or in the middle of a request.
DeviceObject::DeviceObject(Handle module, DeviceIoRequestFunction request)
    : module_(module), request_(request) {}

DeviceObject::~DeviceObject() { FreeModule(module_); }

bool DeviceObject::Request(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                           std::uint32_t outSize, std::uint32_t* bytesReturned) const {
    std::uint32_t unused = 0;
    return request_(code, in, inSize, out, outSize, bytesReturned ? bytesReturned : &unused) != 0;
}

namespace {

constexpr char kDevicePrefix[] = "\\\\.\\";

}  // namespace

Handle OpenDevice(const std::string& devicePath) {
    std::string moduleName = devicePath;
    if (moduleName.rfind(kDevicePrefix, 0) == 0) moduleName.erase(0, sizeof kDevicePrefix - 1);

    const Handle module = LoadModule(moduleName);
    if (module == kInvalidHandle) return kInvalidHandle;
    auto request = reinterpret_cast<DeviceIoRequestFunction>(
        GetModuleSymbol(module, "DeviceIoRequest"));
    if (!request) {
        FreeModule(module);
        return kInvalidHandle;
    }
    // A full table drops the object again, which frees the module.
    return AddHandle(std::make_shared<DeviceObject>(module, request));
}

bool DeviceIoControl(Handle device, std::uint32_t code, const void* in, std::uint32_t inSize,
                     void* out, std::uint32_t outSize, std::uint32_t* bytesReturned) {
    auto object = ResolveHandleAs<DeviceObject>(device);
    return object && object->Request(code, in, inSize, out, outSize, bytesReturned);
}

}  // namespace platform
