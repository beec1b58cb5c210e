#include "driver/format/DecomSetupLoad.h"

#include <cstring>
#include <memory>

#include "driver/exports/CallGuards.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/NumberTexts.h"
#include "driver/sim/SimDataThread.h"
#include "platform/Export.h"

namespace driver {

namespace {

constexpr std::int32_t kInvalidSetupLogCode = 255;

}  // namespace

std::int32_t DaughterDeviceKind(const decomcardclass& card, int channel) {
    const daughtercardclass* daughter = card.Daughter(channel);
    return daughter != nullptr ? daughter->Kind() : kDaughterNone;
}

std::int32_t LoadDecomSetupAndStart(decomcardclass& card, int channel,
                                    setup::DecomSetupRecord& record) {
    decomchannelclass& target = *card.Channel(channel);
    const std::int32_t kind = DaughterDeviceKind(card, channel);
    std::int32_t code = 0;
    std::string reason;
    if (!ValidateDecomSetupDriver(kind, &record, &code, reason)) {
        WriteLogText("Decom card " + FormatNumber(card.CardIndex() + 1, 1, 0) + " channel " +
                         FormatNumber(decomcardclass::Position(channel), 2, 0) +
                         " has invalid setup " + reason,
                     kInvalidSetupLogCode);
        // The corrections (defaults for a corrupt record, the most frames
        // per interrupt that fit) may have made it valid; anything else
        // would put out-of-range values into the card and the buffers.
        auto corrected = std::make_unique<setup::DecomSetupRecord>(record);
        std::int32_t recheck = 0;
        std::string recheckReason;
        if (!ValidateDecomSetupDriver(kind, corrected.get(), &recheck, recheckReason))
            return code != 0 ? code : recheck;
    }

    // The simulator's data thread must have let go of the old format before
    // the record changes under it.
    simdatathread* simulator = decomcardclass::Position(channel) == 0 && gSimulateMode
                                   ? SimulatorThread(card.CardIndex())
                                   : nullptr;
    if (simulator != nullptr) simulator->Hold();
    const bool loaded = card.LoadSetupAndStart(channel, &record);
    SpeakerClick();
    if (simulator != nullptr) {
        simulator->UpdateTiming();
        simulator->RestartFrameCounts();
        simulator->SetRunning(loaded);
    }
    // The timing wrote the record's bit rate: the copy back is made held too.
    // An unusable channel took no record; the caller keeps its own.
    if (target.Usable()) std::memcpy(&record, &target.Setup(), sizeof record);
    if (simulator != nullptr) simulator->ReleaseHold();
    card.InterruptBlock(channel).lostInterrupts.store(0, std::memory_order_relaxed);
    return loaded ? kStatusOk : kStatusFailed;
}

}  // namespace driver

extern "C" ORVANE_MODULE_EXPORT std::int32_t OrvaneDecomLoadSetupAndStart(
    std::int32_t card, std::uint8_t channel, setup::DecomSetupRecord* record) {
    return driver::RunChannelCall(
        "ApiDecomLoadSetupAndStart", card, channel,
        [&](driver::decomcardclass& c, driver::decomchannelclass&) -> std::int32_t {
            if (record == nullptr) return driver::kStatusFailed;
            return driver::LoadDecomSetupAndStart(c, channel, *record);
        });
}
