// The setters: the channel's cached setup with one value changed goes to the
// card as a whole, and the cache keeps the change whether the card took it
// or not. Arguments outside their ranges send nothing and answer 0.
#include <algorithm>

#include "bitsync/exports/ExportFrame.h"
#include "bitsync/exports/TarnixExports.h"
#include "bitsync/protocol/NameTables.h"

using namespace bitsync;

namespace {

// A ceiling, not a guard: higher rates are lowered to it and still sent.
constexpr std::uint32_t kMaxBitRate = 45'000'000;
constexpr std::int32_t kBetaLimit = 100;  // betas below it
constexpr std::int32_t kLastMethod = 2;
constexpr std::int32_t kLastLoopBandwidth = 7;
constexpr std::int32_t kLastPhase = 3;
constexpr std::int32_t kLastInputSource = 3;
constexpr std::int32_t kLastImpedance = 5;  // the impedance names 0-5
constexpr std::int32_t kBertPatternRows = 32;
constexpr std::int32_t kLongestUserPattern = 32;
constexpr std::uint8_t kDifferentialInput = 2;
constexpr std::uint8_t kLoopbackInput = 3;
// Compared with the cached routing row, and only on cards whose ModelM is 1.
constexpr std::uint8_t kInternalPrnRouting = 12;

// `lastChannel` is 1 or 2; `argumentsOk` holds the setter's own guards.
template <class Edit>
std::int32_t SetChannel(std::int32_t card, std::int32_t channel, std::int32_t lastChannel,
                        bool argumentsOk, Edit&& edit) {
    // Both tests come before the card lookup and the mutex, so a refused argument costs no wait.
    if (!argumentsOk || !InRange(channel, 0, lastChannel)) return 0;
    return WithCard(card, std::int32_t{0}, [&](CTarnix_Comm& comm) {
        // The edit works on a copy, so an edit that returns false leaves the cache as it was.
        // ApplySetup gets the full setup and needs the mutex still held, so that no other setter
        // starts from the same old copy and loses this change.
        TarnChannelCache next = comm.Channels[channel];
        if (!edit(comm, next)) return std::int32_t{0};
        return Result(comm.ApplySetup(channel, next));
    });
}

// For edits that cannot refuse and need nothing from the card object; the only refusals left are
// the argument guards.
template <class Edit>
std::int32_t SetValue(std::int32_t card, std::int32_t channel, std::int32_t lastChannel,
                      bool argumentsOk, Edit&& edit) {
    return SetChannel(card, channel, lastChannel, argumentsOk,
                      [&](CTarnix_Comm&, TarnChannelCache& next) {
                          edit(next);
                          return true;
                      });
}

// The table lookup serves as the guard: for an unknown row `known` is false, and SetChannel
// returns before the edit could store the placeholder 0. The member pointer picks which of the
// three codes is set.
std::int32_t SetCode(std::int32_t channel, std::int32_t row, std::int32_t card,
                     std::uint8_t TarnChannelCache::*field) {
    std::uint8_t code = 0;
    const bool known = PcmCodeOfRow(row, code);
    return SetValue(card, channel, 2, known, [&](TarnChannelCache& c) { c.*field = code; });
}

bool ValidBeta(std::int32_t beta) { return InRange(beta, 0, kBetaLimit - 1); }
bool ValidMethod(std::int32_t method) { return InRange(method, 0, kLastMethod); }

}  // namespace

extern "C" {

// Three values travel in one exchange, so the card is not sent a new rate with the old method in
// between. Unlike the setters for method or beta alone, this one accepts channel 2.
std::int32_t TarnSetBitRateAndBitDM_AndRRC_FilterBeta(std::int32_t channel, std::uint32_t bitRate,
                                                      std::int32_t method, std::int32_t beta,
                                                      std::int32_t card) {
    return SetValue(card, channel, 2, ValidMethod(method) && ValidBeta(beta),
                    [&](TarnChannelCache& c) {
                        // A rate of 60,000,000 is stored and sent as 45,000,000, and the call can
                        // still answer 1. A caller who needs the real rate should read it back
                        // with TarnGetBitRate.
                        c.bitRate = std::min(bitRate, kMaxBitRate);
                        c.decisionMethod = static_cast<std::uint8_t>(method);
                        c.rrcBeta = static_cast<std::uint8_t>(beta);
                    });
}

std::int32_t TarnSetBitDecisionMethod(std::int32_t channel, std::int32_t method,
                                      std::int32_t card) {
    return SetValue(card, channel, 1, ValidMethod(method), [&](TarnChannelCache& c) {
        c.decisionMethod = static_cast<std::uint8_t>(method);
    });
}

std::int32_t TarnSetBitDecisionAndFilterBeta(std::int32_t channel, std::int32_t method,
                                             std::int32_t beta, std::int32_t card) {
    return SetValue(card, channel, 1, ValidMethod(method) && ValidBeta(beta),
                    [&](TarnChannelCache& c) {
                        c.decisionMethod = static_cast<std::uint8_t>(method);
                        c.rrcBeta = static_cast<std::uint8_t>(beta);
                    });
}

// The beta is kept whatever the decision method is. 0-99 are accepted, though
// TarnGetStateBitDecisionMethod has rows only for 30 and 70.
std::int32_t TarnSetRRC_FilterBeta(std::int32_t channel, std::int32_t beta, std::int32_t card) {
    return SetValue(card, channel, 1, ValidBeta(beta),
                    [&](TarnChannelCache& c) { c.rrcBeta = static_cast<std::uint8_t>(beta); });
}

std::int32_t TarnSetLoopBandWidth(std::int32_t channel, std::int32_t row, std::int32_t card) {
    return SetValue(card, channel, 1, InRange(row, 0, kLastLoopBandwidth),
                    [&](TarnChannelCache& c) { c.loopBandwidth = static_cast<std::uint8_t>(row); });
}

std::int32_t TarnSetPCM_InputCode(std::int32_t channel, std::int32_t row, std::int32_t card) {
    return SetCode(channel, row, card, &TarnChannelCache::inputCode);
}

std::int32_t TarnSetPCM_OututCode(std::int32_t channel, std::int32_t row, std::int32_t card) {
    return SetCode(channel, row, card, &TarnChannelCache::outputCode);
}

std::int32_t TarnSetTape_OututCode(std::int32_t channel, std::int32_t row, std::int32_t card) {
    return SetCode(channel, row, card, &TarnChannelCache::tapeOutputCode);
}

std::int32_t TarnSetOutClockPhase(std::int32_t channel, std::int32_t phase, std::int32_t card) {
    return SetValue(card, channel, 2, InRange(phase, 0, kLastPhase), [&](TarnChannelCache& c) {
        c.outClockPhase = static_cast<std::uint8_t>(phase);
    });
}

// A differential pair has impedance rows of its own (4 and 5); leaving it
// maps them back onto the single-ended rows.
std::int32_t TarnSetInputSelection(std::int32_t channel, std::int32_t row, std::int32_t card) {
    return SetChannel(card, channel, 1, InRange(row, 0, kLastInputSource),
                      [&](CTarnix_Comm& comm, TarnChannelCache& c) {
                          // Cards with ModelM 1 refuse the selection: nothing is sent and the
                          // cache stays as it was.
                          if (comm.ModelM == 1) return false;
                          if (row == kDifferentialInput) {
                              // Row 0 becomes 4 and rows 1-3 become 5. Rows 4 and 5 are already
                              // differential and stay, so choosing the pair twice changes nothing.
                              if (c.inputImpedance == 0) c.inputImpedance = 4;
                              else if (c.inputImpedance <= 3) c.inputImpedance = 5;
                          } else {
                              // The way back cannot restore every row, since 1-3 were folded into
                              // 5: impedance 1 becomes 5 on entering the pair and 3 on leaving it.
                              // Only 0 and 3 survive the round trip. A caller who wants 1 or 2
                              // again must set it afterwards.
                              if (c.inputImpedance == 4) c.inputImpedance = 0;
                              else if (c.inputImpedance == 5) c.inputImpedance = 3;
                              // The loopback test is measured by the receive BERT, so choosing it
                              // switches the BERT on. Moving to another input does not switch it
                              // off.
                              if (row == kLoopbackInput) c.rxBertEnable = 1;
                          }
                          c.inputSelection = static_cast<std::uint8_t>(row);
                          return true;
                      });
}

std::int32_t TarnSetInputImpedance(std::int32_t channel, std::int32_t impedance,
                                   std::int32_t card) {
    // The range covers the single-ended rows 0-3 and the differential rows 4 and 5.
    return SetValue(card, channel, 1, InRange(impedance, 0, kLastImpedance),
                    [&](TarnChannelCache& c) {
                        c.inputImpedance = static_cast<std::uint8_t>(impedance);
                    });
}

std::int32_t TarnSetBertPattern(std::int32_t channel, std::int32_t row, std::int32_t card) {
    return SetValue(card, channel, 2, InRange(row, 0, kBertPatternRows - 1),
                    [&](TarnChannelCache& c) { c.bertPattern = static_cast<std::uint8_t>(row); });
}

std::int32_t TarnSetBertForceErrors(std::int32_t channel, std::int32_t flag, std::int32_t card) {
    // Stored as exactly 0 or 1: a flag of 5 becomes 1.
    return SetValue(card, channel, 1, true,
                    [&](TarnChannelCache& c) { c.forceErrors = flag != 0 ? 1 : 0; });
}

std::int32_t TarnSetBertUserPattern(std::int32_t channel, std::uint32_t pattern,
                                    std::int32_t card) {
    // No range to guard: every 32-bit pattern is accepted.
    return SetValue(card, channel, 2, true, [&](TarnChannelCache& c) { c.userPattern = pattern; });
}

// A length of 0 would go out as 127.
std::int32_t TarnSetBertUserPatternLength(std::int32_t channel, std::int32_t length,
                                          std::int32_t card) {
    return SetValue(card, channel, 2, InRange(length, 1, kLongestUserPattern),
                    [&](TarnChannelCache& c) {
                        c.userPatternLength = static_cast<std::uint8_t>(length);
                    });
}

// The receive BERT is the loopback test's and the internal PRN source's
// measure: it stays on for them.
std::int32_t TarnSetRxBertEnable(std::int32_t channel, std::int32_t flag, std::int32_t card) {
    return SetChannel(card, channel, 2, true, [&](CTarnix_Comm& comm, TarnChannelCache& c) {
        // ModelM decides which source counts: the loopback input on model 0, the internal PRN
        // routing on model 1. A loopback selection cached on a model 1 card forces nothing.
        const bool forced = (comm.ModelM == 0 && c.inputSelection == kLoopbackInput) ||
                            (comm.ModelM == 1 && c.routingRow == kInternalPrnRouting);
        // The condition reads as (forced or flag nonzero). With flag 0 on a model 0 card in
        // loopback, 1 is stored and sent, and the call can still answer 1; TarnGetRxBertEnable
        // shows what was kept.
        c.rxBertEnable = forced || flag != 0 ? 1 : 0;
        return true;
    });
}

// Ignores its arguments and sends nothing, so 0 is no sign of a bad card.
// TarnGetPCM_TapeOutClockPhase returns this answer as its own, so changing it changes that getter
// too.
std::int32_t TarnSetTapeClockPhase(std::int32_t, std::int32_t, std::int32_t) { return 0; }

}  // extern "C"
