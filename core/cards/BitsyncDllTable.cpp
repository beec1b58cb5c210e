#include "core/cards/BitsyncDllTable.h"

#include "platform/Module.h"

namespace core::cards {
namespace {

template <class F>
bool Bind(platform::Handle module, const char* name, F& entry) {
    entry = reinterpret_cast<F>(platform::GetModuleSymbol(module, name));
    return entry != nullptr;
}

}  // namespace

int BindBitsyncDllTable(platform::Handle module, BitsyncDllTable& table) {
    return Bind(module, "TarnGetDllVersion", table.TarnGetDllVersion) +
           Bind(module, "TarnLoadORVADriver", table.TarnLoadORVADriver) +
           Bind(module, "TARNSetORVA_InputRoutingSelection",
                table.TARNSetORVA_InputRoutingSelection) +
           Bind(module, "TarnReadGeneralStatus", table.TarnReadGeneralStatus) +
           Bind(module, "TarnGetEsN0", table.TarnGetEsN0) +
           Bind(module, "TarnGetPLL_Lock", table.TarnGetPLL_Lock);
}

}  // namespace core::cards
