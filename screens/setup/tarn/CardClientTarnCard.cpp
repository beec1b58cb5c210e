/*
 * Answers the Tarn window's questions about one stream's card from the shared card client: the
 * constructor resolves the stream to a card and channel once, and the other calls use that card
 * number or pass on the client's tables.
 */
#include "screens/setup/tarn/CardClientTarnCard.h"

#include "core/cards/CardClient.h"

namespace screens::tarn {

CardClientTarnCard::CardClientTarnCard(core::cards::progcardclass& cards, int stream)
    : cards_(cards) {
    cards_.StreamToCard(stream, card_, channel_);
}

bool CardClientTarnCard::LibraryLoaded() const { return cards_.TarnBound(); }

const core::cards::BitsyncDllTable& CardClientTarnCard::Table() const { return cards_.TarnTable(); }

std::int32_t CardClientTarnCard::ChannelCount() const {
    // The card's streams: its own decommutator and, on a two-channel card,
    // the daughter decommutator.
    std::int32_t channels = 0;
    // The count comes from mapping the streams back to cards: if streams 0 and 1 both map to this
    // card, the result is 2.
    for (int stream = 0; stream < cards_.StreamCount(); ++stream) {
        std::int32_t card = 0;
        std::int32_t channel = 0;
        cards_.StreamToCard(stream, card, channel);
        if (card == card_) ++channels;
    }
    return channels;
}

bool CardClientTarnCard::DecomRevision(std::int32_t& revision) {
    // The client's check comes first, so a refusal leaves `revision` untouched and the driver
    // table unused.
    if (!cards_.CheckDllCall()) return false;
    std::int32_t serial = 0;
    return core::cards::CallSlot(cards_.Table().OrvaneGetRevNoAndSerNo, card_, &revision,
                                 &serial) == 0;
}

}  // namespace screens::tarn
