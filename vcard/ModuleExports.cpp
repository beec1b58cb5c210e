// The module "windrvr6": its entry, its request function and its test interface.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Device.h"
#include "platform/Module.h"
#include "vcard/CardFile.h"
#include "vcard/StandInDriver.h"
#include "vcard/TestHooks.h"

namespace vcard {
namespace {

// Made at attach and gone at detach. Requests and test calls only come while
// the module is attached (a device or a load holds it), so no lock guards the pointer.
std::unique_ptr<StandInDriver> gDriver;

// Guards gLastError, not gDriver.
std::mutex gErrorMutex;
std::string gLastError;

// Called for successful loads too, so the text describes the latest load and not the latest
// failure.
void SetLastError(const std::string& error) {
    std::lock_guard lock(gErrorMutex);
    gLastError = error;
}

// Returns 0 when the cards were replaced, -1 when the description failed or no driver is attached,
// and -2 when the driver turned the replacement down. The error text is set before these checks,
// so a -2 leaves only what the parse result carried.
int LoadCards(const CardFileResult& result) {
    SetLastError(result.error);
    if (!result.ok || !gDriver) return -1;
    return gDriver->ReplaceCards(result.cards) ? 0 : -2;
}

}  // namespace
}  // namespace vcard

using vcard::gDriver;

// Any reason other than detach builds a driver. A card file that fails does not fail the attach:
// the driver starts without cards, the error stays readable through VcardLastError, and the load
// hooks can bring cards in later.
extern "C" ORVANE_MODULE_EXPORT int ModuleEntry(int reason) {
    if (reason == platform::kModuleDetach) {
        gDriver.reset();
        return 1;
    }
    const std::string path = vcard::CardFilePath();
    vcard::CardFileResult cards = vcard::ReadCardFile(path);
    vcard::SetLastError(cards.error);
    if (!cards.ok)
        std::fprintf(stderr, "windrvr6 stand-in: %s; serving no virtual cards\n",
                     cards.error.c_str());
    // The new driver is fully built before the assignment destroys one that was already there.
    gDriver = std::make_unique<vcard::StandInDriver>(
        cards.ok ? cards.cards : std::vector<vcard::CardDescription>{});
    return 1;
}

// The request's record is its input buffer, filled in place; the output
// buffer takes the 4-byte status.
extern "C" ORVANE_MODULE_EXPORT int DeviceIoRequest(std::uint32_t code, const void* in,
                                                    std::uint32_t inSize, void* out,
                                                    std::uint32_t outSize,
                                                    std::uint32_t* bytesReturned) {
    *bytesReturned = 0;
    // Starts as an error, so a request that leaves it untouched does not read as a success. The
    // output buffer is checked before the request runs: without room for the status, the request
    // has no effect.
    std::uint32_t status = driver::kStatusError;
    if (!gDriver || out == nullptr || outSize < sizeof status ||
        !gDriver->Request(code, const_cast<void*>(in), inSize, status))
        return 0;
    *static_cast<std::uint32_t*>(out) = status;
    *bytesReturned = sizeof status;
    // Says only that a status was delivered; whether the request itself succeeded is in that
    // status.
    return 1;
}

// C linkage keeps the names unmangled, so tests can look the hooks up by name. The hooks test
// gDriver before using it; without a driver they return 0 or -1, or simply do nothing.
#define VCARD_HOOK extern "C" ORVANE_MODULE_EXPORT

// A null text goes to the parser as an empty string, so it takes the same path as any other text.
VCARD_HOOK int VcardLoadCards(const char* text) {
    return vcard::LoadCards(vcard::ParseCardText(text != nullptr ? text : ""));
}

VCARD_HOOK int VcardLoadCardFile(const char* path) {
    return vcard::LoadCards(vcard::ReadCardFile(path != nullptr ? path : ""));
}

// The pointer leads into gLastError itself and the lock ends with the call, so the text holds only
// until the next load or attach; a caller that needs it longer must copy it at once.
VCARD_HOOK const char* VcardLastError() {
    std::lock_guard lock(vcard::gErrorMutex);
    return vcard::gLastError.c_str();
}

VCARD_HOOK int VcardCardCount() { return gDriver ? gDriver->CardCount() : 0; }

// -1 stands for a missing driver; any other result is passed on from InjectBlock unchanged.
VCARD_HOOK int VcardInjectBlock(int card, int channel, const void* data, std::uint32_t bytes) {
    return gDriver ? gDriver->InjectBlock(card, channel, data, bytes) : -1;
}

// 0 covers both a missing driver and a refusal by it, as in the other hooks that return 1 or 0.
VCARD_HOOK int VcardSetBitRate(int card, int channel, std::uint32_t bitsPerSecond) {
    return gDriver && gDriver->SetBitRate(card, channel, bitsPerSecond) ? 1 : 0;
}

VCARD_HOOK int VcardSetBertCounts(int card, int channel, std::uint32_t bits,
                                  std::uint32_t errors, std::uint8_t flags) {
    return gDriver && gDriver->SetBertCounts(card, channel, bits, errors, flags) ? 1 : 0;
}

VCARD_HOOK int VcardSetFreeRunning(int card, int channel, int on) {
    return gDriver && gDriver->SetFreeRunning(card, channel, on != 0) ? 1 : 0;
}

// -1 keeps a missing driver apart from a channel that has counted no blocks.
VCARD_HOOK std::int64_t VcardBlockCount(int card, int channel) {
    return gDriver ? gDriver->BlockCount(card, channel) : -1;
}

VCARD_HOOK void VcardAdvanceFrameClock(std::uint64_t microseconds) {
    if (gDriver) gDriver->AdvanceFrameClock(microseconds);
}

// 0 can mean that no wait was cut short or that there is no driver.
VCARD_HOOK int VcardCutShortWaits(int card) { return gDriver ? gDriver->CutShortWaits(card) : 0; }

VCARD_HOOK int VcardFailDmaTransfers(int card, int count) {
    return gDriver && gDriver->FailDmaTransfers(card, count) ? 1 : 0;
}

VCARD_HOOK int VcardHoldDma(int card, int command) {
    return gDriver ? gDriver->HoldDma(card, command) : -1;
}

// `behaviour` is handed on as a plain number, so judging its range is left to the driver.
VCARD_HOOK int VcardSetDaughterBehaviour(int card, int channel, int behaviour,
                                         std::uint32_t parameter) {
    return gDriver && gDriver->SetDaughterBehaviour(card, channel, behaviour, parameter) ? 1 : 0;
}

VCARD_HOOK int VcardSetTarnBehaviour(int card, int behaviour, std::uint32_t parameter) {
    // The number is checked before the cast below. The check relies on Answering and Deaf being
    // the lowest and highest values; a behaviour added outside them would be refused here.
    if (!gDriver || behaviour < static_cast<int>(vcard::TarnBehaviour::Answering) ||
        behaviour > static_cast<int>(vcard::TarnBehaviour::Deaf))
        return 0;
    return gDriver->WithTarn(card, [&](vcard::TarnResponder& tarn) {
        tarn.SetBehaviour(static_cast<vcard::TarnBehaviour>(behaviour), parameter);
    }) ? 1 : 0;
}

VCARD_HOOK int VcardSetTarnStatus(int card, int locked, std::uint16_t baseValue) {
    // Both values are set inside one WithTarn call, so a card it does not accept gets neither.
    return gDriver && gDriver->WithTarn(card, [&](vcard::TarnResponder& tarn) {
        tarn.SetLocked(locked != 0);
        tarn.SetBaseValue(baseValue);
    }) ? 1 : 0;
}

// A nonzero `set` copies the caller's bytes into the routing, zero copies the routing out. No
// length is passed, so `bytes` must span the whole routing in both directions.
VCARD_HOOK int VcardTarnRouting(int card, std::uint8_t* bytes, int set) {
    if (!gDriver || bytes == nullptr) return 0;
    return gDriver->WithTarn(card, [&](vcard::TarnResponder& tarn) {
        auto& routing = tarn.Routing();
        if (set != 0)
            std::copy(bytes, bytes + routing.size(), routing.begin());
        else
            std::copy(routing.begin(), routing.end(), bytes);
    }) ? 1 : 0;
}

VCARD_HOOK std::int32_t VcardTarnPcmOutput(int card) {
    // Stays -1 when there is no driver or when WithTarn does not run the function.
    std::int32_t output = -1;
    if (gDriver)
        gDriver->WithTarn(card, [&](vcard::TarnResponder& tarn) { output = tarn.PcmOutput(); });
    return output;
}

VCARD_HOOK int VcardSetWendStatus(int card, int channel, const std::uint8_t* bytes) {
    return gDriver && bytes != nullptr && gDriver->SetWendStatus(card, channel, bytes) ? 1 : 0;
}

VCARD_HOOK int VcardTraceBridgeWrites(int card, int on) {
    return gDriver && gDriver->TraceBridgeWrites(card, on != 0) ? 1 : 0;
}

VCARD_HOOK int VcardBridgeWrites(int card, std::uint32_t* entries, int maxEntries) {
    // A null buffer is accepted with a maximum of 0, so a caller can ask without taking entries.
    if (!gDriver || (entries == nullptr && maxEntries > 0)) return -1;
    return gDriver->BridgeWrites(card, entries, maxEntries);
}

// Uses the driver's general write trace, narrowed to the card's register space; the bridge has
// driver calls of its own.
VCARD_HOOK int VcardTraceCardWrites(int card, int on) {
    return gDriver && gDriver->TraceWrites(card, vcard::kCardRegisterSpace, on != 0) ? 1 : 0;
}

VCARD_HOOK int VcardCardWrites(int card, std::uint32_t* entries, int maxEntries) {
    if (!gDriver || (entries == nullptr && maxEntries > 0)) return -1;
    return gDriver->Writes(card, vcard::kCardRegisterSpace, entries, maxEntries);
}

VCARD_HOOK void VcardFailRequests(std::uint32_t code, std::uint32_t status, int count) {
    if (gDriver) gDriver->FailRequests(code, status, count);
}

VCARD_HOOK void VcardSetPlugInInstalled(int installed) {
    if (gDriver) gDriver->SetPlugInInstalled(installed != 0);
}

VCARD_HOOK void VcardSetPlugInVersion(std::uint16_t version) {
    if (gDriver) gDriver->SetPlugInVersion(version);
}

VCARD_HOOK void VcardSetDriverVersion(std::uint32_t version) {
    if (gDriver) gDriver->SetDriverVersion(version);
}

VCARD_HOOK int VcardPeek(int card, int area, std::uint32_t offset, int bytes,
                         std::uint32_t* value) {
    // Read into a local first, so the caller's value stays as it was when the access fails.
    std::uint32_t read = 0;
    if (!gDriver || value == nullptr ||
        !gDriver->AccessArea(card, area, offset, bytes, false, read))
        return 0;
    *value = read;
    return 1;
}

VCARD_HOOK int VcardPoke(int card, int area, std::uint32_t offset, int bytes, std::uint32_t value) {
    // AccessArea takes the value by reference, as the read in VcardPeek shows; here that is the
    // hook's own copy, so the caller sees no change.
    return gDriver && gDriver->AccessArea(card, area, offset, bytes, true, value) ? 1 : 0;
}

VCARD_HOOK std::uint32_t VcardRequestCount(std::uint32_t code) {
    return gDriver ? gDriver->RequestCount(code) : 0;
}

VCARD_HOOK void VcardResetRequestCounts() {
    if (gDriver) gDriver->ResetRequestCounts();
}

VCARD_HOOK std::uint32_t VcardLiveCount(int kind) {
    // Narrowed to 32 bits for the hook's fixed return type.
    return gDriver ? static_cast<std::uint32_t>(gDriver->LiveCount(kind)) : 0;
}

VCARD_HOOK void VcardSetVirtualTime(int on) {
    if (gDriver) gDriver->SetVirtualTime(on != 0);
}

VCARD_HOOK std::uint64_t VcardVirtualMicroseconds() {
    // 0 is also what a missing driver gives, so it does not prove that the clock stands at zero.
    return gDriver ? gDriver->VirtualMicroseconds() : 0;
}
