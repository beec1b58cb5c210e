/*
 * Takes a snapshot of the attached cards for the caller's open record. FillOpenRecord zeroes the
 * record, then walks the card table and lets three writers fill one card's parts: modes and EEPROM
 * words, daughter-card summaries, and the channels' buffer details. The writers skip what is
 * absent and rely on the earlier zeroing to make it read as 0.
 */
#include "driver/exports/OpenRecordFill.h"

#include <cstring>

#include "driver/daughter/DaughterCardSummary.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"

namespace driver {

namespace {

constexpr std::int32_t kRebootLogCode = 255;
constexpr int kEepromWord3 = 3;
constexpr int kEepromWord15 = 15;
// Start of a run of words: w = 0 reads EEPROM word 16, w = 3 reads word 19.
constexpr int kEepromFirstFilterWord = 16;
constexpr int kEepromWord66 = 66;
constexpr int kEepromWord152 = 152;

void WriteOpenRecordCard(const decomcardclass& card, CardOpenCardBlock& block) {
    block.CardKind = kOpenRecordCardKind;
    for (int p = 0; p < kOpenRecordPositions; ++p) {
        // Written before the presence test, so an empty position still reports its mode while its
        // EEPROM fields stay 0.
        block.ChannelMode[p] = card.ChannelMode(p);
        // A position without a daughter-card object publishes no EEPROM values.
        if (!DescribeDaughterCard(card, p).present) continue;
        const auto& eeprom = card.ChannelEeprom(p);
        block.EepromWord3[p] = eeprom[kEepromWord3];
        block.EepromWord15[p] = eeprom[kEepromWord15];
        for (int w = 0; w < kOpenRecordFilterWords; ++w)
            block.EepromWords16To31[p][w] =
                eeprom[static_cast<std::size_t>(kEepromFirstFilterWord + w)];
        block.EepromWord66[p] = eeprom[kEepromWord66];
        block.EepromWord152[p] = eeprom[kEepromWord152];
    }
}

// Position 0 fills the A fields and position 1 the B fields. The extended BERT flag is asked of
// the channel object, which may be null, and is written for A alone.
void WriteOpenRecordDaughters(const decomcardclass& card, CardOpenCardBlock& block) {
    const DaughterCardSummary a = DescribeDaughterCard(card, 0);
    block.DaughterDetectedA = a.detected ? 1 : 0;
    block.DaughterModelA = a.model;
    block.SpecialStatusCapableA = a.specialStatusCapable ? 1 : 0;
    block.HighestInputSourceA = a.highestInputSource;
    block.ConfidenceCapableA = a.confidenceCapable ? 1 : 0;
    if (const decomchannelclass* channelA = card.Channel(0))
        block.ExtendedBertA = channelA->HasExtendedBert() ? 1 : 0;

    const DaughterCardSummary b = DescribeDaughterCard(card, 1);
    block.DaughterDetectedB = b.detected ? 1 : 0;
    block.DaughterModelB = b.model;
    block.SpecialStatusCapableB = b.specialStatusCapable ? 1 : 0;
    block.HighestInputSourceB = b.highestInputSource;
    block.ConfidenceCapableB = b.confidenceCapable ? 1 : 0;
}

// The array is taken by reference with its size, so the compiler rejects an area whose length
// differs from the loop's bound.
void WriteOpenRecordChannels(const decomcardclass& card,
                             CardOpenChannelArea (&areas)[kOpenRecordPositions]) {
    for (int p = 0; p < kOpenRecordPositions; ++p) {
        const decomchannelclass* channel = card.Channel(p);
        if (channel == nullptr) continue;
        CardOpenChannelWords& words = areas[p].Words;
        words.FrameBuffer = channel->FrameBufferHandle();
        words.FrameEvent = channel->FrameEvent();
        words.BufferBytes = kFrameBufferBytes;
        // The block length of the setup at this moment; a setup loaded later does not change a
        // record already filled.
        words.BlockBytes = channel->Setup().BlockLength;
        words.Word4 = kOpenRecordWord4;
    }
}

}  // namespace

bool FillOpenRecord(CardOpenRecord& record, std::string& message) {
    message.clear();
    // Must stay ahead of the zeroing: a refused call leaves the caller's record as it was.
    if (gNeedsReboot.load()) {
        SpeakerErrorBeep();
        WriteLogText("YOU NEED TO REBOOT THE SYSTEM", kRebootLogCode);
        message = "YOU NEED TO REBOOT THE SYSTEM";
        return false;
    }
    std::memset(&record, 0, sizeof record);
    // Read once, so the loop bound and the published count agree even if the global changes
    // meanwhile.
    const std::int32_t numCards = gNumCards.load();
    // The second bound keeps the index inside the card table should the count exceed it.
    for (int i = 0; i < numCards && i < kMaxCards; ++i) {
        // The acquire load makes sure that what was written before a release store of this pointer
        // is visible when the card is read.
        const decomcardclass* card =
            Library().cards[static_cast<std::size_t>(i)].load(std::memory_order_acquire);
        // Set ahead of the null test, so an empty slot still counts. With a count of 2 and slot 0
        // empty, NumCards is 2, Cards[0] stays zero and Cards[1] is filled; with no cards the
        // zeroing supplies the 0.
        record.NumCards = numCards;
        if (card == nullptr) continue;
        WriteOpenRecordCard(*card, record.Cards[i]);
        WriteOpenRecordDaughters(*card, record.Cards[i]);
        WriteOpenRecordChannels(*card, record.Channels[i]);
    }
    return true;
}

}  // namespace driver
