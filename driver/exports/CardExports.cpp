/*
 * Serves the card-level calls, from counting the cards and opening the library to resetting,
 * lighting and identifying one card. The version, count and flag reads run without a guard, so a
 * process can make them before OrvaneOpen. OrvaneOpen sets gApiOpened, without which the calls
 * that go through RunCardCall answer 2. The library-wide state sits in shared atomics, while the
 * DMA choice is kept by the card object.
 */
#include "driver/exports/CardExports.h"

#include <cstring>
#include <string>

#include "driver/card/AllChannelInterrupts.h"
#include "driver/exports/CallGuards.h"
#include "driver/library/DebugLog.h"
#include "driver/exports/DecomExports.h"
#include "driver/exports/OpenRecordFill.h"
#include "driver/library/Utilities.h"

namespace {

using namespace driver;

constexpr std::int32_t kResetLogBase = 11380;
constexpr std::uint8_t kLedsOn = 0x0F;
constexpr std::uint8_t kLedsOff = 0x00;

// The LED register is written only on an open, valid card outside simulation.
std::int32_t WriteLeds(std::string_view traceName, std::int32_t card, std::uint8_t value) {
    return RunCardCall(traceName, card, [value](decomcardclass& c) {
        // A skipped write still answers 0, so the status doesn't tell the caller whether the LEDs
        // changed.
        if (c.Bridge() == nullptr || !c.IsValid() || gSimulateMode.load()) return kStatusOk;
        c.WriteRegister(value);
        return kStatusOk;
    });
}

std::int32_t ReadFlag(std::string_view traceName, const std::atomic<bool>& flag,
                      std::uint8_t* out) {
    LogApiCall(traceName);
    if (out == nullptr) return kStatusFailed;
    *out = flag.load() ? 1 : 0;
    return kStatusOk;
}

}  // namespace

extern "C" {

std::int32_t OrvaneGetDllVersion(char* version) {
    if (version == nullptr) return kStatusFailed;
    std::memcpy(version, kLibraryVersion.data(), kLibraryVersion.size());
    // The copy moves the characters alone, so the zero is added here and the buffer must hold
    // size() + 1 bytes.
    version[kLibraryVersion.size()] = '\0';
    return kStatusOk;
}

std::int32_t OrvaneCountPciCards(std::int32_t* count, std::uint8_t* needsReboot) {
    LogApiCall("ApiCountPciCards");
    if (count == nullptr || needsReboot == nullptr) return kStatusFailed;
    *count = gNumCards.load();
    *needsReboot = gNeedsReboot.load() ? 1 : 0;
    if (gDebugLogging.load())
        WriteLogText("      On return ApiCountPciCards Called ---  numorvane : " +
                         std::to_string(*count) + "  needsreboot : " + YesNoText(*needsReboot != 0),
                     kApiTraceCode);
    return kStatusOk;
}

std::int32_t OrvaneGetSimulateMode(std::uint8_t* simulate) {
    return ReadFlag("ApiGetSimulateMode", gSimulateMode, simulate);
}

std::int32_t OrvaneGetSharedMemOutput(std::uint8_t* sharedMem) {
    return ReadFlag("OrvaneGetSharedMemOutput", gSharedMemOutput, sharedMem);
}

std::int32_t OrvaneOpen(CardOpenRecord* record) {
    LogApiCall("ApiOpen");
    // A second open finds the channels running; the caller enables them again.
    if (gApiOpened.load()) StopAllChannelInterrupts();
    // These tests come after the stop above, so a second open that ends in 30 or 27 has already
    // stopped the channels.
    if (gNeedsReboot.load()) return kStatusNeedsReboot;
    if (record == nullptr) return kStatusFailed;
    std::string message;
    if (!FillOpenRecord(*record, message))
        WriteLogText("ApiOpen() called, resulting error/warning is " + message, kApiTraceCode);
    // Set after the fill, so on a first open the guarded calls of other threads answer 2 until the
    // record is complete. A fill that reports a problem is only logged and doesn't keep the
    // library closed.
    gApiOpened.store(true);
    return kStatusOk;
}

std::int32_t OrvaneResetPlxChip(std::int32_t card) {
    // The all-channel exports, not the internal stop and start: in
    // simulation they pause and resume the data threads, where the internal
    // start would reload every setup under a running thread.
    return RunCardCall("ApiResetPlxChip", card, [card](decomcardclass& c) {
        OrvaneDecomStopAllInterrupts();
        // The log code carries the card: card 2 logs as 11380 + 2 = 11382.
        WriteLogText("OnApiResetPlx", card + kResetLogBase);
        c.ResetPlxChip();
        OrvaneDecomStartAllInterrupts();
        return kStatusOk;
    });
}

std::int32_t OrvaneSetBypassDma(std::int32_t card, char bypass) {
    return RunCardCall("ApiSetBypassDma", card, [card, bypass](decomcardclass& c) {
        bool noDma = bypass != 0;
        // The library-wide force wins over the argument: with it set, a `bypass` of 0 still ends
        // with DMA off and status 0. OrvaneGetIfBypassDma tells the caller which choice took
        // effect.
        if (gForceDmaOff.load()) {
            SpeakerWarningBeep();
            WriteLogText(
                "DMA XFERS Forced BYPASSED FOR THIS CARD and can't be programatically changed.",
                card + 1);
            noDma = true;
        }
        c.SetNoDma(noDma);
        WriteLogText(
            noDma ? "DMA XFERS BYPASSED FOR THIS CARD" : "DMA XFERS NOT BYPASSED FOR THIS CARD",
            card + 1);
        return kStatusOk;
    });
}

std::int32_t OrvaneGetIfBypassDma(std::int32_t card, std::uint8_t* bypass) {
    return RunCardCall("ApiGetIfBypassDma", card, [bypass](decomcardclass& c) {
        // Tested inside the guarded body, so a bad card answers 3 even when the pointer is null
        // too.
        if (bypass == nullptr) return kStatusFailed;
        *bypass = c.NoDma() ? 1 : 0;
        return kStatusOk;
    });
}

std::int32_t OrvaneSetCardLedsOn(std::int32_t card) {
    return WriteLeds("ApiSetCardLedsOn", card, kLedsOn);
}

std::int32_t OrvaneSetCardLedsOff(std::int32_t card) {
    return WriteLeds("ApiSetCardLedsOff", card, kLedsOff);
}

// Card 0 shows 0001 and card 2 shows 0011; the mask keeps the value within the four LED bits.
std::int32_t OrvaneSetCardLedsNormal(std::int32_t card) {
    // The card number counted from 1, in the four LEDs.
    return WriteLeds("ApiSetCardLedsNormal", card, static_cast<std::uint8_t>((card + 1) & 0x0F));
}

std::int32_t OrvaneGetRevNoAndSerNo(std::int32_t card, std::int32_t* revision,
                                    std::int32_t* serial) {
    // The pointers are tested before the card, so a null pointer with a bad index answers 27, the
    // reverse of the guarded calls.
    if (revision == nullptr || serial == nullptr) return kStatusFailed;
    const decomcardclass* c = CardAt(card);
    if (c == nullptr) return kStatusBadCard;
    *revision = c->BoardRevision();
    *serial = c->BoardSerial();
    return kStatusOk;
}

}  // extern "C"
