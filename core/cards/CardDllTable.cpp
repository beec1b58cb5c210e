/*
 * Turns the slot list into an array of names and a lookup order, and treats a CardDllTable as a
 * row of 96 pointers. BindCardDllTable walks the order, asks the module for each name and stores
 * the answer at the matching position. Names and table share the 1-based slot number, so both are
 * indexed with slot - 1.
 */
#include "core/cards/CardDllTable.h"

#include <cstring>

#include "platform/Module.h"

namespace core::cards {
namespace {

constexpr std::array<std::string_view, kCardDllSlots> kSlotNames = {
#define X_CARD_SLOT(name, ...) #name,
#define X(name, ...) #name,
    ORVANE_CARD_DLL_SLOTS(X)
#undef X
#undef X_CARD_SLOT
};

// The revision export was added last to the table but is asked for 34th.
constexpr std::array<int, kCardDllSlots> MakeBindingOrder() {
    // Slots 1-33 fill indexes 0-32, slot 96 takes index 33 and slots 34-95 fill indexes 34-95, so
    // each slot occurs exactly once.
    std::array<int, kCardDllSlots> order{};
    int next = 0;
    for (int slot = 1; slot <= 33; ++slot) order[next++] = slot;
    order[next++] = 96;
    for (int slot = 34; slot <= 95; ++slot) order[next++] = slot;
    return order;
}

constexpr std::array<int, kCardDllSlots> kBindingOrder = MakeBindingOrder();

void** SlotAddress(CardDllTable& table, int slot) {
    return reinterpret_cast<void**>(&table) + (slot - 1);
}

}  // namespace

std::string_view CardDllSlotName(int slot) {
    if (slot < 1 || slot > kCardDllSlots) return {};
    return kSlotNames[slot - 1];
}

const std::array<int, kCardDllSlots>& CardDllBindingOrder() { return kBindingOrder; }

void* CardDllSlot(const CardDllTable& table, int slot) {
    if (slot < 1 || slot > kCardDllSlots) return nullptr;
    void* address = nullptr;
    std::memcpy(&address, reinterpret_cast<const char*>(&table) + (slot - 1) * sizeof(void*),
                sizeof(void*));
    return address;
}

int BindCardDllTable(platform::Handle module, CardDllTable& table) {
    int empty = 0;
    for (const int slot : kBindingOrder) {
        void* address = platform::GetModuleSymbol(module, std::string(kSlotNames[slot - 1]));
        // Null is stored as well, so binding again clears a slot whose name is not found this
        // time.
        std::memcpy(SlotAddress(table, slot), &address, sizeof(void*));
        if (address == nullptr) ++empty;
    }
    return empty;
}

}  // namespace core::cards
