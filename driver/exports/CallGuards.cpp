/*
 * Decides, before an export's body runs, whether the call may go on and which status it answers if
 * not. Each guard passes through CheckCommon first and looks at the card itself only after that
 * has returned true, because GuardedCard dereferences the card's slot without a test. The later
 * tests narrow from the card to the channel position to what hangs on it, and the first one that
 * fails sets the code.
 */
#include "driver/exports/CallGuards.h"

#include <string>

#include "driver/daughter/DaughterCardSummary.h"
#include "driver/library/DebugLog.h"

namespace driver {

namespace {

bool HasPellBitsync(const decomcardclass& card, int position) {
    return DescribeDaughterCard(card, position).hasPell;
}

// The Wend demodulator sits on channel A's daughter card.
bool HasWendCard(const decomcardclass& card) { return DescribeDaughterCard(card, 0).hasWend; }

// The three tests every guard starts with; only the card guard logs a bad index.
bool CheckCommon(std::int32_t card, std::int32_t* code, bool logBadCard) {
    if (!gApiOpened.load(std::memory_order_acquire)) {
        *code = kStatusNotOpened;
        return false;
    }
    if (gNeedsReboot.load(std::memory_order_acquire)) {
        *code = kStatusNeedsReboot;
        return false;
    }
    // Serves the log text alone; CardAt decides whether the index is good.
    const std::int32_t numCards = gNumCards.load(std::memory_order_acquire);
    if (CardAt(card) == nullptr) {
        if (logBadCard)
            WriteLogText("trying to call for cardnum " + std::to_string(card) + "  gNumCards is " +
                             std::to_string(numCards),
                         card);
        *code = kStatusBadCard;
        return false;
    }
    *code = kStatusOk;
    return true;
}

int ChannelCount(const decomcardclass& card) { return card.HasTwoChannels() ? 2 : 1; }

}  // namespace

void LogApiCall(std::string_view traceName, std::string_view first, std::string_view second) {
    // Tested before the line is built, so a call with logging off costs no string work.
    if (!gDebugLogging.load(std::memory_order_relaxed)) return;
    std::string line = " >>>>>>>>>>>>>>>>  ";
    line.append(traceName).append("  ").append(first).append("  ").append(second);
    WriteLogText(line, kApiTraceCode);
}

bool CheckCardArg(std::int32_t card, std::int32_t* code) { return CheckCommon(card, code, true); }

bool CheckChannelArg(std::int32_t card, std::uint8_t channel, std::int32_t* code) {
    if (!CheckCommon(card, code, false)) return false;
    const decomcardclass& c = GuardedCard(card);
    const int position = decomcardclass::Position(channel);
    // The count is tested first, so on a one-channel card position 1 is refused (1 >= 1) before
    // ChannelMode is asked about it.
    if (position >= ChannelCount(c) || c.ChannelMode(position) != kChannelPresent) {
        *code = kStatusBadChannel;
        return false;
    }
    // A channel marked present can still lack its object. The text counts cards from 1 but
    // channels from 0: card 0, channel B reads "Card 1 Channel 1".
    if (c.Channel(position) == nullptr) {
        WriteLogText("Card " + std::to_string(card + 1) + " Channel " + std::to_string(position) +
                         "  Has Not Allocated Memory. SOFTWARE ERROR",
                     card);
        *code = kStatusBadChannel;
        return false;
    }
    return true;
}

bool CheckBertChannelArg(std::int32_t card, std::uint8_t channel, std::int32_t* code) {
    if (!CheckChannelArg(card, channel, code)) return false;
    decomchannelclass& ch = *GuardedCard(card).Channel(channel);
    *code = ch.Bert().mode != 0 ? kStatusOk : kStatusNotBertMode;
    return true;
}

bool CheckPellArg(std::int32_t card, std::uint8_t channel, std::int32_t* code) {
    if (!CheckCommon(card, code, false)) return false;
    const decomcardclass& c = GuardedCard(card);
    const int position = decomcardclass::Position(channel);
    // Neither ChannelMode nor the channel object is tested, so a body behind this guard must not
    // take Channel(position) for granted.
    if (position >= ChannelCount(c)) {
        *code = kStatusBadChannel;
        return false;
    }
    // Comes after the position test: channel B of a one-channel card answers 4, not 6.
    if (!HasPellBitsync(c, position)) {
        *code = kStatusNoPell;
        return false;
    }
    return true;
}

// The strict guard tests exactly what the plain one does.
bool CheckPellArgStrict(std::int32_t card, std::uint8_t channel, std::int32_t* code) {
    return CheckPellArg(card, channel, code);
}

bool CheckWendArg(std::int32_t card, std::int32_t* code) {
    if (!CheckCommon(card, code, false)) return false;
    if (!HasWendCard(GuardedCard(card))) {
        *code = kStatusNoWend;
        return false;
    }
    return true;
}

}  // namespace driver
