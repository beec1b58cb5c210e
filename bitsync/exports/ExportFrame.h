#pragma once

// The frame every card export runs in: a card index outside 0-7 or an API
// mutex that cannot be had within its 1000 ms answers the export's failure
// value and touches nothing; otherwise the body runs on the card's channel
// object with the mutex held.

#include <cstdint>

#include "bitsync/library/ApiMutex.h"
#include "bitsync/library/LibraryState.h"

namespace bitsync {

template <class R, class Body>
R WithCard(std::int32_t card, R failure, Body&& body) {
    CTarnix_Comm* comm = CardAt(card);
    if (comm == nullptr) return failure;
    ApiLock lock;
    if (!lock.Held()) return failure;
    return body(*comm);
}

inline bool InRange(std::int32_t value, std::int32_t first, std::int32_t last) {
    return value >= first && value <= last;
}

inline std::int32_t Result(bool ok) { return ok ? 1 : 0; }

}  // namespace bitsync
