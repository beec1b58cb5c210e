#include "bitsync/links/DriverEntryPoints.h"

#include <mutex>

#include "platform/Module.h"

namespace bitsync {

namespace {

// Rebinding while another thread talks to a card would tear the set; the
// entries are swapped and copied whole under a lock.
std::mutex gBindLock;
DriverEntryPoints gBound;

template <class F>
bool Look(platform::Handle module, const char* name, F& function) {
    function = reinterpret_cast<F>(platform::GetModuleSymbol(module, name));
    return function != nullptr;
}

}  // namespace

bool BindDriverEntryPoints(platform::Handle module, DriverEntryPoints& points) {
    bool all = Look(module, "TarnReadByte", points.readByte);
    all = Look(module, "TarnWriteByte", points.writeByte) && all;
    all = Look(module, "TarnWriteReg", points.writeReg) && all;
    all = Look(module, "TarnReadReg", points.readReg) && all;
    all = Look(module, "OrvaneCountPciCards", points.countPciCards) && all;
    return all;
}

DriverEntryPoints BoundDriver() {
    std::lock_guard lock(gBindLock);
    return gBound;
}

void SetBoundDriver(const DriverEntryPoints& points) {
    std::lock_guard lock(gBindLock);
    gBound = points;
}

}  // namespace bitsync
