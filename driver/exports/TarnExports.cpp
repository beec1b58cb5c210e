/*
 * Turns C calls that name a card by index into work on that card's channel-A daughter object or
 * its Tarn object. Apart from TarnIsTarnCard, each export hands a lambda to one of three runners,
 * which log the call, refuse it in simulation mode, look up the object and turn the lambda's bool
 * into the answer byte. The link runner also holds the named mutex around the lambda, while the
 * command runner first asks whether the card has a Tarn. Argument checks that belong to one export
 * sit in its lambda, so they run after the lookup.
 */
#include "driver/exports/TarnExports.h"

#include "driver/exports/CallGuards.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
#include "driver/daughter/TarnLink.h"

namespace {

using namespace driver;

constexpr std::uint8_t kDone = 1;
constexpr std::uint8_t kFailed = 0;

std::uint8_t ByteOf(bool done) { return done ? kDone : kFailed; }

// The card's channel-A daughter object; null for a card index without a
// card object.
daughtercardclass* FirstDaughter(std::int32_t card) {
    decomcardclass* c = CardAt(card);
    return c == nullptr ? nullptr : c->Daughter(0);
}

// One null result covers a missing card, a missing daughter object and a daughter that hands back
// no Tarn object, so callers need a single test.
tarnclass* TarnOf(std::int32_t card) {
    daughtercardclass* daughter = FirstDaughter(card);
    return daughter == nullptr ? nullptr : daughter->Tarn();
}

// A byte-link export: outside simulation, `body` on the card's channel-A
// daughter object, holding the link's named mutex.
template <class Body>
std::uint8_t RunLinkCall(std::string_view traceName, std::int32_t card, Body&& body) {
    LogApiCall(traceName);
    if (gSimulateMode.load()) return kFailed;
    daughtercardclass* daughter = FirstDaughter(card);
    if (daughter == nullptr) return kFailed;
    // Taken only once the daughter is found, so an index without one never reaches the mutex. The
    // lock lives until the return, which keeps the whole body inside it.
    TarnIoLock lock(card);
    if (!lock.Held()) return kFailed;
    return ByteOf(body(*daughter));
}

// A client-block export: `body` on the card's Tarn object.
template <class Body>
std::uint8_t RunClientCall(std::string_view traceName, std::int32_t card, Body&& body) {
    LogApiCall(traceName);
    if (gSimulateMode.load()) return kFailed;
    tarnclass* tarn = TarnOf(card);
    return tarn == nullptr ? kFailed : ByteOf(body(*tarn));
}

// One of the library's own Tarn commands; the daughter takes the mutex.
template <class Body>
std::uint8_t RunTarnCommand(std::string_view traceName, std::int32_t card, Body&& body) {
    LogApiCall(traceName);
    // The simulation flag is tested first, so CardHasTarn is not consulted in simulation mode.
    if (gSimulateMode.load() || !CardHasTarn(card)) return kFailed;
    daughtercardclass* daughter = FirstDaughter(card);
    return daughter == nullptr ? kFailed : ByteOf(body(*daughter));
}

}  // namespace

extern "C" {

std::uint8_t TarnReadByte(std::int32_t card, std::uint8_t* byte) {
    return RunLinkCall("TarnReadByte", card, [&](daughtercardclass& daughter) {
        std::uint8_t read = 0;
        // The null test precedes the read, so no byte is taken off the link when there is nowhere
        // to put it. Reading into a local leaves the caller's byte unchanged on failure.
        if (byte == nullptr || !daughter.ReadTARNByte(read)) return false;
        *byte = read;
        return true;
    });
}

std::uint8_t TarnWriteByte(std::int32_t card, std::uint8_t byte) {
    return RunLinkCall("TarnWritedByte", card,
                       [&](daughtercardclass& daughter) { return daughter.WriteTARNStrobe(byte); });
}

std::uint8_t TarnWriteReg(std::int32_t card, std::uint8_t reg, std::uint8_t value) {
    return RunLinkCall("TarnWriteReg", card, [&](daughtercardclass& daughter) {
        // Register 63 is the last one accepted; 64 answers 0 without a register access, though the
        // mutex has been taken by then.
        if (reg >= kDaughterRegisterCount) return false;
        // An answer of 1 means the register was in range and the write was issued; nothing is read
        // back here to confirm it.
        daughter.WriteDaughterRegister(reg, value);
        return true;
    });
}

std::uint8_t TarnReadReg(std::int32_t card, std::uint8_t reg, std::uint8_t* value) {
    return RunLinkCall("TarnReadReg", card, [&](daughtercardclass& daughter) {
        if (reg >= kDaughterRegisterCount || value == nullptr) return false;
        *value = daughter.ReadDaughterRegister(reg);
        return true;
    });
}

std::uint8_t TarnIsTarnCard(std::int32_t card) {
    LogApiCall("TarnIsTarnCard");
    return ByteOf(CardHasTarn(card));
}

std::uint8_t TarnLoadBitsync(std::int32_t card, std::int32_t link) {
    return RunClientCall("TarnLoadBitsync", card,
                         [&](tarnclass& tarn) { return tarn.LoadBitsync(link); });
}

std::uint8_t TarnGetBitSyncStatus(std::int32_t card, std::int32_t link, std::int32_t* status) {
    return RunClientCall("TarnGetBitSyncStatus", card, [&](tarnclass& tarn) {
        TarnClientParams params;
        // The status is written only after a successful read, and then only as 1 or 2: a client
        // word of 0 gives 1, a word of 5 gives 2.
        if (status == nullptr || !tarn.ReadClientParams(link, params)) return false;
        *status = params.word != 0 ? 2 : 1;
        return true;
    });
}

std::uint8_t TarnSetSysParams(std::int32_t card, std::int32_t link, std::int32_t p1,
                              std::int32_t p3, std::int32_t p4, std::int32_t p5) {
    return RunClientCall("TarnSetSysParams", card,
                         [&](tarnclass& tarn) { return tarn.SetSysParams(link, p1, p3, p4, p5); });
}

// The unnamed third argument is ignored, but it holds its place in the signature so that callers'
// later arguments line up.
std::uint8_t TarnSetFrameLockState(std::int32_t card, std::int32_t link, std::int32_t,
                                   std::int32_t state, std::uint8_t flagA, std::uint8_t flagB,
                                   std::int32_t value, std::uint64_t value64) {
    return RunClientCall("TarnSetFrameLockState", card, [&](tarnclass& tarn) {
        return tarn.SetFrameLockState(link, state, flagA, flagB, value, value64);
    });
}

std::uint8_t TarnGetClientParams(std::int32_t card, std::int32_t link, std::int32_t* low32,
                                 std::uint8_t* bits32to39) {
    return RunClientCall("TarnGetClientParams", card, [&](tarnclass& tarn) {
        TarnClientParams params;
        // Both pointers are tested before the read, so the two outputs are written together or not
        // at all. A value of 0x123456789A splits into low32 0x3456789A and bits32to39 0x12; bits
        // 40-63 are dropped.
        if (low32 == nullptr || bits32to39 == nullptr || !tarn.ReadClientParams(link, params))
            return false;
        *low32 = static_cast<std::int32_t>(params.value & 0xFFFFFFFFu);
        *bits32to39 = static_cast<std::uint8_t>(params.value >> 32);
        return true;
    });
}

std::uint8_t SetTARNPCMOutput(std::int32_t card, std::int32_t, std::int32_t selector,
                              std::uint8_t value) {
    return RunTarnCommand("SetTARNPCMOutput", card, [&](daughtercardclass& daughter) {
        // A negative selector is refused before the cast, which would turn -1 into 4294967295. The
        // upper limit is left to the daughter's method.
        return selector >= 0 &&
               daughter.SetTarnPcmOutput(static_cast<std::uint32_t>(selector), value);
    });
}

std::uint8_t SetORVAInputRoutingSelection(std::int32_t card, std::int32_t, std::int32_t channel,
                                          std::int32_t input) {
    return RunTarnCommand("SetORVAInputRoutingSelection", card, [&](daughtercardclass& daughter) {
        return daughter.SetOrvaInputRouting(card, channel, input);
    });
}

}  // extern "C"
