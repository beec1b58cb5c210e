/*
 * Holds the one library state and the checked card lookup, which returns null for a negative index
 * or one at or above gNumCards.
 */
#include "driver/library/LibraryState.h"

#include <algorithm>

namespace driver {

LibraryState& Library() {
    static LibraryState* const state = new LibraryState;
    return *state;
}

decomcardclass* CardAt(std::int32_t card) {
    if (card < 0 || card >= std::min(gNumCards.load(std::memory_order_acquire), kMaxCards))
        return nullptr;
    return Library().cards[static_cast<std::size_t>(card)].load(std::memory_order_acquire);
}

}  // namespace driver
