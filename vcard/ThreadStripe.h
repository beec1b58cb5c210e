#pragma once

#include <cstddef>

#include "platform/Thread.h"

namespace vcard {

// State that every card's thread writes on every request is split into
// stripes, one cache line each, so that two cards' threads never write the
// same line. Threads take stripes in the order they first come (the
// platform numbers them: this module is unloaded at run time while the
// threads that called it live on, so it keeps no thread-local state): the
// few threads of a run's cards each have one of their own.
inline constexpr std::size_t kThreadStripes = 16;

inline std::size_t ThreadStripe() { return platform::ThreadOrdinal() % kThreadStripes; }

}  // namespace vcard
