#pragma once

// A card whose channel A carries the stand-in's Tarn (card 0, two channels)
// beside a card without a daughter card (card 1), counted into the library
// and opened; kernel sleeps run on the stand-in's virtual clock, so the
// link's polls cost no real time.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ExportFixture.h"
#include "driver/daughter/DaughterCard.h"
#include "vcard/TarnResponder.h"

namespace driver::test {

inline constexpr std::uint16_t kBaseValue = 0x2180;  // what the stand-in's Tarn reports
using vcard::kTarnBaudRegister;
using vcard::kTarnDataRegister;
using vcard::kTarnRoutingBytes;
using vcard::kTarnStatusRegister;

struct CardWrite {
    std::uint32_t offset;
    std::uint32_t value;
};

class TarnTest : public ExportTest {
  protected:
    void InstallTarnCards() {
        Install("[card]\nchannels = 2\ndaughter-a = tarn\n[card]\n");
        standIn_->setVirtualTime(1);
    }

    decomcardclass& MakeTarnCards() {
        decomcardclass& card = MakeCard(0, true);
        MakeCard(1, false);
        gNumCards = 2;
        gApiOpened = true;
        return card;
    }

    decomcardclass& TarnCard() {
        InstallTarnCards();
        return MakeTarnCards();
    }

    // The card's register writes since tracing began.
    std::vector<CardWrite> CardWrites(int card) {
        std::vector<std::uint32_t> entries(3 * 4096);
        const int count = standIn_->cardWrites(card, entries.data(), 4096);
        std::vector<CardWrite> writes;
        for (int i = 0; i < count; ++i) writes.push_back({entries[3 * i], entries[3 * i + 2]});
        return writes;
    }

    // The bytes that went onto the Tarn link.
    std::vector<std::uint32_t> FrameBytes(int card) {
        std::vector<std::uint32_t> bytes;
        for (const CardWrite& write : CardWrites(card))
            if (write.offset == kTarnDataRegister) bytes.push_back(write.value);
        return bytes;
    }

    std::array<std::uint8_t, kTarnRoutingBytes> TarnRouting() {
        std::array<std::uint8_t, kTarnRoutingBytes> routing{};
        EXPECT_EQ(standIn_->tarnRouting(0, routing.data(), 0), 1);
        return routing;
    }
};

}  // namespace driver::test
