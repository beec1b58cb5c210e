#pragma once

// What a setup page's live status shows of its stream, taken on the update
// thread after the card status poll (plain numbers, no allocation) and shown
// by the GUI thread, which the update thread never waits for.

#include <array>
#include <cstdint>

#include "core/cards/StatusArea.h"
#include "setup/WendRecords.h"

namespace core::cards {
class progcardclass;
}

namespace screens::streamcards {

struct SetupStatusSnapshot {
    std::int64_t minorPerMajor = 1;
    std::int32_t minorLock = 1;
    std::int32_t majorLock = 1;
    bool clockValid = false;
    std::uint32_t bitRate = 0;
    bool polarityInverted = false;
    bool hasBitsync = false;
    // 0-5; the Tarn library's lock state on a Tarn card, else the bit
    // synchronizer's last status.
    std::int32_t bitsyncState = 0;
    // The bit synchronizer's packed confidence percentages (its options block's word at 8).
    std::uint32_t bitsyncPercentages = 0;
    bool hasWend = false;
    setup::WendStatusRecord wend{};
    bool hasIrig = false;
    std::int32_t irigStatus = 0;
    double irigTime = 0.0;  // seconds of the year
};

using SetupStatusSnapshots = std::array<SetupStatusSnapshot, core::cards::kMaxStreams>;

// Every stream of the card client; the others are left as they are.
void ComputeSetupStatus(core::cards::progcardclass& cards, SetupStatusSnapshots& snapshots);

}  // namespace screens::streamcards
