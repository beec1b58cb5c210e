#pragma once

// The one pattern of the card client's wrappers: guard, map the stream to
// card and channel, call, and on a non-zero status write the operation's
// failure line numbered card + 1.

#include "core/cards/CardClient.h"

namespace core::cards {

template <class Call>
bool progcardclass::ChannelCall(int stream, const char* failureText, Call&& call) {
    if (!CheckDllCall()) return false;
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    const std::int32_t status = call(card, static_cast<std::uint8_t>(channel == 1 ? 1 : 0));
    if (status == 0) return true;
    if (failureText != nullptr) LogCardFailure(failureText, card);
    return false;
}

// The channel's export of a bit-synchronizer pair: the ...Ch2 twin for the
// daughter decommutator.
#define ORVANE_BITSYNC_ENTRY(table, name, second) ((second) ? (table).name##Ch2 : (table).name)

}  // namespace core::cards
