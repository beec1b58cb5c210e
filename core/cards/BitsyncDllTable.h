#pragma once

// The entry points of the dual bit-sync library that the card client calls
// itself, bound by name; a name not found leaves its entry empty and a call
// through it fails as the library's failures do (0, or 0.0).

#include <cstdint>

#include "platform/Handles.h"

namespace core::cards {

struct BitsyncDllTable {
    std::int32_t (*TarnGetDllVersion)(char* text) = nullptr;
    std::int32_t (*TarnLoadORVADriver)(platform::Handle driverModule, std::int32_t card) = nullptr;
    std::int32_t (*TARNSetORVA_InputRoutingSelection)(std::int32_t channel, std::int32_t selection,
                                                      std::int32_t card) = nullptr;
    std::int32_t (*TarnReadGeneralStatus)(std::int32_t channel, std::int32_t card) = nullptr;
    double (*TarnGetEsN0)(std::int32_t channel, std::int32_t card) = nullptr;
    std::int32_t (*TarnGetPLL_Lock)(std::int32_t channel, std::int32_t card) = nullptr;
};

// Looks the names up in the module; returns how many were found.
int BindBitsyncDllTable(platform::Handle module, BitsyncDllTable& table);

template <class R, class... P, class... A>
R CallTarn(R (*function)(P...), A&&... args) {
    if (function == nullptr) return R{};
    return function(static_cast<P>(args)...);
}

}  // namespace core::cards
