#pragma once

// The frame every exported call runs in: the trace line (debug logging
// only), the argument guard that turns a bad card, channel or daughter-card
// choice into a status code, then the export's own body. The guards test in
// one fixed order: not opened (2), card in DOS mode (30), bad card index
// (3), then their own tests; they never touch a card or change state.
//
// An export looks like this:
//
//   extern "C" ORVANE_MODULE_EXPORT std::int32_t OrvaneGetSomething(std::int32_t card,
//                                                                   std::uint8_t channel,
//                                                                   std::uint32_t* out) {
//       return driver::RunChannelCall("ApiGetSomething", card, channel,
//                                     [&](driver::decomcardclass& c,
//                                         driver::decomchannelclass& ch) -> std::int32_t {
//           if (driver::gSimulateMode) return driver::kStatusOk;
//           ...
//       });
//   }

#include <cstdint>
#include <string_view>

#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"

namespace driver {

// Status codes of the exported calls (0 success).
inline constexpr std::int32_t kStatusOk = 0;
inline constexpr std::int32_t kStatusNotOpened = 2;
inline constexpr std::int32_t kStatusBadCard = 3;
inline constexpr std::int32_t kStatusBadChannel = 4;
inline constexpr std::int32_t kStatusNoPell = 6;
inline constexpr std::int32_t kStatusFailed = 27;
inline constexpr std::int32_t kStatusNotBertMode = 29;
inline constexpr std::int32_t kStatusNeedsReboot = 30;
inline constexpr std::int32_t kStatusNoWend = 52;

// A call's done-or-not as its status.
inline std::int32_t StatusOf(bool done) { return done ? kStatusOk : kStatusFailed; }

// Log code of the trace line.
inline constexpr std::int32_t kApiTraceCode = 255;

// With debug logging on: " >>>>>>>>>>>>>>>>  " + trace + "  " + first + "  "
// + second, log code 255. Nothing otherwise.
void LogApiCall(std::string_view traceName, std::string_view first = {},
                std::string_view second = {});

// Each guard writes its status into `code` (0 when it passes) and answers
// whether the call may go on. `channel` 0 is channel A, any other value B.
bool CheckCardArg(std::int32_t card, std::int32_t* code);
bool CheckChannelArg(std::int32_t card, std::uint8_t channel, std::int32_t* code);
// Passes whenever the channel object exists; the code is then 0 in BERT mode
// and 29 outside it, for the export to act on.
bool CheckBertChannelArg(std::int32_t card, std::uint8_t channel, std::int32_t* code);
// The bit-synchronizer guards ignore the channel's mode word: the bit
// synchronizer hangs off the daughter card of the channel position.
bool CheckPellArg(std::int32_t card, std::uint8_t channel, std::int32_t* code);
bool CheckPellArgStrict(std::int32_t card, std::uint8_t channel, std::int32_t* code);
bool CheckWendArg(std::int32_t card, std::int32_t* code);

// The card of a guarded index. Only valid after a guard passed for it.
inline decomcardclass& GuardedCard(std::int32_t card) {
    return *Library().cards[static_cast<std::size_t>(card)].load(std::memory_order_acquire);
}

// ---- The call frame: trace, guard, body --------------------------------------------
// The body answers the export's status; a failing guard's code is returned
// instead and the body does not run.

// body(decomcardclass&)
template <class Body>
std::int32_t RunCardCall(std::string_view traceName, std::int32_t card, Body&& body) {
    LogApiCall(traceName);
    std::int32_t code = kStatusOk;
    if (!CheckCardArg(card, &code)) return code;
    return body(GuardedCard(card));
}

// body(decomcardclass&, decomchannelclass&)
template <class Body>
std::int32_t RunChannelCall(std::string_view traceName, std::int32_t card, std::uint8_t channel,
                            Body&& body) {
    LogApiCall(traceName);
    std::int32_t code = kStatusOk;
    if (!CheckChannelArg(card, channel, &code)) return code;
    decomcardclass& c = GuardedCard(card);
    return body(c, *c.Channel(channel));
}

// body(decomcardclass&, decomchannelclass&, std::int32_t guardCode): the
// guard code is 0 in BERT mode, 29 outside it.
template <class Body>
std::int32_t RunBertChannelCall(std::string_view traceName, std::int32_t card, std::uint8_t channel,
                                Body&& body) {
    LogApiCall(traceName);
    std::int32_t code = kStatusOk;
    if (!CheckBertChannelArg(card, channel, &code)) return code;
    decomcardclass& c = GuardedCard(card);
    return body(c, *c.Channel(channel), code);
}

// body(decomcardclass&, int position): position 0 for channel A, 1 for B.
template <class Body>
std::int32_t RunPellCall(std::string_view traceName, std::int32_t card, std::uint8_t channel,
                         bool strict, Body&& body) {
    LogApiCall(traceName);
    std::int32_t code = kStatusOk;
    const bool passed =
        strict ? CheckPellArgStrict(card, channel, &code) : CheckPellArg(card, channel, &code);
    if (!passed) return code;
    return body(GuardedCard(card), decomcardclass::Position(channel));
}

// body(decomcardclass&)
template <class Body>
std::int32_t RunWendCall(std::string_view traceName, std::int32_t card, Body&& body) {
    LogApiCall(traceName);
    std::int32_t code = kStatusOk;
    if (!CheckWendArg(card, &code)) return code;
    return body(GuardedCard(card));
}

}  // namespace driver
