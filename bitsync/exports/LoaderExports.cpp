// The loaders: each makes a link and hands it to a card's channel object.
#include <memory>

#include "bitsync/exports/ExportFrame.h"
#include "bitsync/exports/TarnixExports.h"
#include "bitsync/links/PcixCom.h"
#include "bitsync/links/SerialCom.h"
#include "bitsync/links/ShMemCom.h"
#include "platform/Module.h"
#include "platform/UiHooks.h"

using namespace bitsync;

namespace {

// The driver library the PCI link of card 0 loads for itself.
constexpr const char* kOwnDriverName = "ZEZAVOV_32.DLL";

// Returns 0 so that a loader can show the message and answer its failure in one statement.
std::int32_t LoadFailed() {
    platform::ShowMessageBox("Load Library ORVANE_V732D Failed", "Load Failed", platform::kMbOk);
    return 0;
}

// Both 0 and the platform's invalid handle count as no module.
bool ValidModule(std::uint32_t module) {
    return module != 0 && module != platform::kInvalidHandle;
}

}  // namespace

extern "C" {

// The module is the caller's: it is not loaded here, and not freed when Bind refuses it. Bind gets
// true for such a module and false for one loaded in this file.
std::int32_t TarnLoadORVADriver(std::uint32_t driverModule, std::int32_t card) {
    if (CardAt(card) == nullptr) return 0;
    if (!ValidModule(driverModule)) return LoadFailed();
    PcixCom& link = MakePciLink(card);
    if (!link.Bind(driverModule, true)) return 0;
    // The card gets the link only after Bind has succeeded, so a refused module is never put in
    // use through this assignment.
    CardAt(card)->Link = &link;
    return 1;
}

std::uint32_t TarnLoadPciComm(const char* driverFileName, std::int32_t card) {
    if (CardAt(card) == nullptr || driverFileName == nullptr) return 0;
    PcixCom& link = MakePciLink(card);
    const platform::Handle module = platform::LoadModule(driverFileName);
    if (module == platform::kInvalidHandle) return static_cast<std::uint32_t>(LoadFailed());
    if (!link.Bind(module, false)) {
        // A module loaded here is this function's to release until Bind accepts it.
        platform::FreeModule(module);
        return 0;
    }
    CardAt(card)->Link = &link;
    // Success answers the module handle, not 1, so callers should test for nonzero.
    return module;
}

// Needs card 0's PCI link from an earlier PCI loader.
std::int32_t TarnLoadOrvaneDLL() {
    PcixCom* link = PciLinkAt(0);
    if (link == nullptr) return 0;
    const platform::Handle module = platform::LoadModule(kOwnDriverName);
    if (module == platform::kInvalidHandle) return LoadFailed();
    if (!link->Bind(module, false)) {
        platform::FreeModule(module);
        return 0;
    }
    CardAt(0)->Link = link;
    return 1;
}

// `serialSettings` must point to a SerialSettings, as the cast cannot check it. If Open fails, the
// unique_ptr destroys the new link and card 0 keeps the one it had.
std::int32_t TarnLoadSerialComm(void* serialSettings) {
    if (serialSettings == nullptr) return 0;
    auto link = std::make_unique<CSerialCom>(static_cast<SerialSettings*>(serialSettings));
    if (!link->Open()) return 0;
    // The card holds a plain pointer and KeepSerialLink takes the ownership. The pointer must be
    // taken first, because the move leaves `link` empty.
    CardAt(0)->Link = link.get();
    KeepSerialLink(std::move(link));
    return 1;
}

// `link` picks one of two shared-memory links, 0 or 1, but either is attached to card 0.
std::int32_t TarnLoadShMem(std::uint32_t window, std::int32_t link) {
    if (!InRange(link, 0, 1)) return 0;
    auto shMem = std::make_unique<ShMemCom>(window, link);
    if (!shMem->Open()) return 0;
    CardAt(0)->Link = shMem.get();
    KeepShMemLink(std::move(shMem));
    return 1;
}

}  // extern "C"
