/*
 * Expands the entry list twice, into the exported names and into the lookups, so both follow one
 * order.
 */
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

// The text comes from `name`, not `member`: the entry TarnGetFSP_EnabledAgain is looked up as
// "TarnGetFSP_Enabled".
const std::array<const char*, kBitsyncDllEntries> kBitsyncDllNames = {
#define ORVANE_TARN_ENTRY_NAME(member, name) #name,
    ORVANE_TARN_DLL_ENTRIES(ORVANE_TARN_ENTRY_NAME)
#undef ORVANE_TARN_ENTRY_NAME
};

// A missing name sets its entry to null and does not stop the rest.
int BindBitsyncDllTable(platform::Handle module, BitsyncDllTable& table) {
    int bound = 0;
#define ORVANE_TARN_ENTRY_BIND(member, name) bound += Bind(module, #name, table.member) ? 1 : 0;
    ORVANE_TARN_DLL_ENTRIES(ORVANE_TARN_ENTRY_BIND)
#undef ORVANE_TARN_ENTRY_BIND
    return bound;
}

}  // namespace core::cards
