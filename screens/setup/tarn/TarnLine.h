#pragma once

// The bit-sync library as one window's worker calls it: every call checks
// its entry's binding (an entry the library lacks answers the call's
// failure value) and, once the window is closing, answers the failure value
// without calling, so a closing window's worker ends its exchange quickly
// even on a card that does not answer.

#include <atomic>
#include <cstdint>

#include "core/cards/BitsyncDllTable.h"

namespace screens::tarn {

class TarnLine {
  public:
    TarnLine(const core::cards::BitsyncDllTable& table, std::int32_t card, std::int32_t channel,
             const std::atomic<bool>* stopping = nullptr)
        : table(table), card(card), channel(channel), stopping_(stopping) {}

    template <class R, class... P, class... A>
    R Call(R (*function)(P...), A&&... args) const {
        if (stopping_ != nullptr && stopping_->load()) return R{};
        return core::cards::CallTarn(function, std::forward<A>(args)...);
    }
    // A channel call: (channel, arguments..., card).
    template <class R, class... P, class... A>
    R OnChannel(R (*function)(P...), A&&... args) const {
        return Call(function, channel, std::forward<A>(args)..., card);
    }
    template <class R, class... P, class... A>
    R OnChannelOf(std::int32_t otherChannel, R (*function)(P...), A&&... args) const {
        return Call(function, otherChannel, std::forward<A>(args)..., card);
    }

    const core::cards::BitsyncDllTable& table;
    const std::int32_t card;
    const std::int32_t channel;

  private:
    const std::atomic<bool>* stopping_;
};

}  // namespace screens::tarn
