/*
 * Keeps one list of entry points from which both the typed function-pointer table and the array of
 * exported names are generated, so a pointer and its name share a position. BindCardDllTable fills
 * a CardDllTable from a loaded module; callers then hand a field and its arguments to CallSlot.
 * Binding has to come first, since a fresh table holds only null pointers. The order of the list
 * is the slot numbering: 11 general entries, 22 bit-sync entries (12-33), the same 22 with the Ch2
 * suffix (34-55), then the rest up to 96.
 */
#pragma once

// The driver library's 96 entry points as the program binds them by name.
// Slot n (1-96) is the n-th entry of ORVANE_CARD_DLL_SLOTS; a name the
// library does not export leaves its slot empty, and CallSlot turns a call
// through an empty slot into a failed call instead of a jump to address 0.

#include <array>
#include <cstdint>
#include <string_view>

#include "driver/card/ThreadStatsRecord.h"
#include "driver/exports/CardOpenRecord.h"
#include "platform/Handles.h"
#include "setup/BitsyncSetupRecord.h"
#include "setup/DecomSetupRecord.h"
#include "setup/IrigSetupRecord.h"
#include "setup/SimSetupRecord.h"
#include "setup/UserDefWaveRecord.h"
#include "setup/WendRecords.h"

namespace core::cards {

using i32 = std::int32_t;
using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

// The bit-synchronizer exports of one channel; X(name, parameters after the card).
#define ORVANE_BITSYNC_SLOTS(X, suffix)                                   \
    X(OrvaneGetBitsyncMaxInputSource##suffix, i32*)                       \
    X(OrvaneGetBitsyncStatus##suffix, i32*)                               \
    X(OrvaneLoadBitsyncSetup##suffix, setup::BitsyncSetupRecord*)         \
    X(OrvaneGetBitsyncOptions##suffix, u8*, u8*, u8*)                     \
    X(OrvaneGetBitsyncProgrammedBitRate##suffix, u32*)                    \
    X(OrvaneGetBitsyncConfidenceLevel##suffix, u32*)                      \
    X(OrvaneGetBitsyncProgrammedInputCode##suffix, u32*)                  \
    X(OrvaneGetBitsyncProgrammedOutputCode##suffix, u32*)                 \
    X(OrvaneGetBitsyncProgrammedLoopBw##suffix, u8*)                      \
    X(OrvaneGetBitSyncOperationalStatus##suffix, u8*, u8*, u8*, u8*)      \
    X(OrvaneGetLinkAnalysisOperationalStatus##suffix, u8*, u8*, u8*)      \
    X(OrvaneGetBitsyncBIT##suffix, u8*, u8*, u8*, u8*, u8*)               \
    X(OrvaneGetBitsyncLinkAnalysisBitCount##suffix, u32*)                 \
    X(OrvaneGetBitsyncLinkAnalysisErrorCount##suffix, u32*)               \
    X(OrvaneGetBitsyncOffsetFrequency##suffix, char*)                     \
    X(OrvaneGetBitsyncSignalVoltage##suffix, char*)                       \
    X(OrvaneGetBitsyncSignalVoltageWStatus##suffix, char*, u8*, u8*, u8*) \
    X(OrvaneGetBitsyncEstimatedEsNo##suffix, char*)                       \
    X(OrvaneGetBsEnableFspOption##suffix, u8*)                            \
    X(OrvaneEnableBsFspSigQualMode##suffix, u32, u32, u32, u32, u32)      \
    X(OrvaneDisableBsFspSigQualMode##suffix)                              \
    X(OrvaneGetBsFspCount##suffix, u16*)

// Every slot in slot order: X(name, return type, parameters).
#define ORVANE_CARD_DLL_SLOTS(X)                                                                 \
    X(OrvaneGetDllVersion, i32, char*)                                                           \
    X(OrvaneCountPciCards, i32, i32*, u8*)                                                       \
    X(OrvaneGetSimulateMode, i32, u8*)                                                           \
    X(OrvaneGetSharedMemOutput, i32, u8*)                                                        \
    X(OrvaneOpen, i32, driver::CardOpenRecord*)                                                  \
    X(OrvaneResetPlxChip, i32, i32)                                                              \
    X(OrvaneSetBypassDma, i32, i32, char)                                                        \
    X(OrvaneGetIfBypassDma, i32, i32, u8*)                                                       \
    X(OrvaneSetCardLedsOn, i32, i32)                                                             \
    X(OrvaneSetCardLedsOff, i32, i32)                                                            \
    X(OrvaneSetCardLedsNormal, i32, i32)                                                         \
    ORVANE_BITSYNC_SLOTS(ORVANE_CARD_SLOT_OF_CARD, )                                             \
    ORVANE_BITSYNC_SLOTS(ORVANE_CARD_SLOT_OF_CARD, Ch2)                                          \
    X(OrvaneGetWendStatus, i32, i32, setup::WendStatusRecord*)                                   \
    X(OrvaneLoadWendSetup, i32, i32, setup::WendSetupRecord*)                                    \
    X(OrvaneSendWendResetCmd, i32, i32)                                                          \
    X(OrvaneDecomStartAllInterrupts, i32)                                                        \
    X(OrvaneDecomStopAllInterrupts, i32)                                                         \
    X(OrvaneDecomEnableInterrupts, i32, i32, u8)                                                 \
    X(OrvaneDecomDisableInterrupts, i32, i32, u8)                                                \
    X(OrvaneDecomDumpLastFrameBuffers, i32, i32, u8)                                             \
    X(OrvaneDecomSetPcmInputCode, i32, i32, u8, i32)                                             \
    X(OrvaneDecomFlushFrameBuffers, i32, i32, u8)                                                \
    X(OrvaneDecomGetThreadStats, i32, i32, u8, driver::ThreadStatsRecord*)                       \
    X(OrvaneDecomGetFrameLockState, i32, i32, u8, i32*, i32*, u8*, u8*)                          \
    X(OrvaneDecomGetStatusValue, i32, i32, u8, u16*)                                             \
    X(OrvaneDecomGetClockCounter, i32, i32, u8, u32*, u8*)                                       \
    X(OrvaneDecomLoadSetupAndStart, i32, i32, u8, setup::DecomSetupRecord*)                      \
    X(OrvaneDecomBertSwitchModes, i32, i32, u8, u8)                                              \
    X(OrvaneDecomBertSelectPattern, i32, i32, u8, i32)                                           \
    X(OrvaneDecomBertSelectExtendedPattern, i32, i32, u8, i32)                                   \
    X(OrvaneDecomBertSetClockRate, i32, i32, u8, i32)                                            \
    X(OrvaneDecomBertSetOutputCode, i32, i32, u8, i32)                                           \
    X(OrvaneDecomBertSetKnownError, i32, i32, u8, u8)                                            \
    X(OrvaneDecomBertSetInputSource, i32, i32, u8, i32)                                          \
    X(OrvaneDecomBertSetPolarity, i32, i32, u8, u8, u8)                                          \
    X(OrvaneDecomBertGetBitErrorRate, i32, i32, u8, double*, u32*, u32*, u8*, u8*)               \
    X(OrvaneDecomSimValidateSetupParams, i32, i32, u8, setup::SimSetupRecord*)                   \
    X(OrvaneDecomSimGetUnderflow, i32, i32, u8)                                                  \
    X(OrvaneDecomSimResetStartData, i32, i32, u8)                                                \
    X(OrvaneDecomSimLoadSetup, i32, i32, u8, setup::SimSetupRecord*)                             \
    X(OrvaneDecomSimLoadSetup2, i32, i32, u8, setup::SimSetupRecord*, setup::UserDefWaveRecord*, \
      u8)                                                                                        \
    X(OrvaneDecomSimLoadWordValuesOnly, i32, i32, u8, setup::SimSetupRecord*)                    \
    X(OrvaneDecomSimSetPremodFilterSelection, i32, i32, u8, i32*)                                \
    X(OrvaneDecomSimSetDeviation, i32, i32, u8, i32*)                                            \
    X(OrvaneDecomIrigGetStatus, i32, i32, u8, i32*)                                              \
    X(OrvaneDecomIrigGetNowTime, i32, i32, u8, double*)                                          \
    X(OrvaneDecomIrigLoadSetup, i32, i32, u8, setup::IrigSetupRecord*)                           \
    X(OrvaneDecomIrigSeedTime, i32, i32, u8, double)                                             \
    X(OrvaneDecomIrigSeedGenTime, i32, i32, u8, double)                                          \
    X(OrvaneDecomIrigSetTrackMode, i32, i32, u8, u32)                                            \
    X(OrvaneDecomIrigSetGenTrackMode, i32, i32, u8, u32)                                         \
    X(TarnIsTarnCard, u8, i32)                                                                   \
    X(OrvaneGetRevNoAndSerNo, i32, i32, i32*, i32*)

// Adapts a bit-sync entry, which carries only a name and the parameters after the card, to
// X_CARD_SLOT, while the other entries go to the X given to the list. Code that expands
// ORVANE_CARD_DLL_SLOTS must therefore define X_CARD_SLOT as well as X at that point. This macro
// may stand below the list that mentions it, because a macro body is expanded where it is used,
// not where it is defined.
#define ORVANE_CARD_SLOT_OF_CARD(name, ...) X_CARD_SLOT(name, __VA_ARGS__)

// Each list entry becomes one pointer field, null until bound. The fields must stay plain pointers
// with nothing between them, because the slot functions find slot n by counting n - 1 pointers
// from the start of the struct; an extra member ahead of them would shift the slots away from
// their names.
struct CardDllTable {
// Puts the card in front as the first argument and fixes the result to i32. __VA_OPT__ drops the
// comma when no parameter follows: OrvaneDisableBsFspSigQualMode becomes i32 (*)(i32), while
// OrvaneGetBsFspCount becomes i32 (*)(i32, u16*).
#define X_CARD_SLOT(name, ...) i32 (*name)(i32 __VA_OPT__(, ) __VA_ARGS__) = nullptr;
// These entries spell out their whole signature, card included, so they can differ: TarnIsTarnCard
// is u8 (*)(i32) and OrvaneDecomStartAllInterrupts takes no argument. Exports are looked up by
// name alone, so nothing compares the signature with the library; a wrong type in the list would
// compile and fail only in the call.
#define X(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
    ORVANE_CARD_DLL_SLOTS(X)
#undef X
#undef X_CARD_SLOT
};

// Written by hand, not counted from the list. A new entry needs this number raised and the literal
// ranges in MakeBindingOrder extended: with 97 here and the order unchanged, the last element of
// the order would stay 0, which is no slot number.
inline constexpr int kCardDllSlots = 96;
// Ties the count to the list and rules out padding, so slot n lies at byte (n - 1) *
// sizeof(void*); with 8-byte pointers slot 34 is at 264. It does not notice two swapped entries or
// a changed parameter list.
static_assert(sizeof(CardDllTable) == kCardDllSlots * sizeof(void*));

// The exported name of slot n (1-96).
std::string_view CardDllSlotName(int slot);

// The slots in the order they are asked for: 1-33, 96, 34-95.
const std::array<int, kCardDllSlots>& CardDllBindingOrder();

// The address held in slot n (1-96), null when empty.
void* CardDllSlot(const CardDllTable& table, int slot);

// Looks every name up in the module in the binding order; a name not found
// leaves its slot empty. Returns the number of empty slots.
int BindCardDllTable(platform::Handle module, CardDllTable& table);

// Status of a call through an empty slot: not 0, so the caller takes the
// path of a failed call.
inline constexpr i32 kEmptySlotStatus = -1;

// R and P are deduced from the pointer and A from the arguments, so a caller may pass an int where
// the export takes a u8. There must be as many arguments as parameters, or the paired expansion
// below does not compile. Argument expressions are evaluated before the null test, even when the
// slot is empty.
template <class R, class... P, class... A>
R CallSlot(R (*function)(P...), A&&... args) {
    // Output parameters stay untouched on this path, so a caller that reads them regardless of the
    // status must have set them beforehand. The status takes the slot's result type: -1 as i32,
    // 255 as u8, neither of them 0.
    if (function == nullptr) return static_cast<R>(kEmptySlotStatus);
    // The casts are explicit and therefore narrow without a warning: 300 passed for a u8 parameter
    // arrives as 44.
    return function(static_cast<P>(args)...);
}

}  // namespace core::cards
