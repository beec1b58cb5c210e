/*
 * Describes a library's functions once, in a single macro list, and derives from it the table of
 * function pointers, the number of entries and, in the source file, the names and their lookups.
 * The order of use is to load the module, fill a table with BindBitsyncDllTable, then call through
 * the table's members with CallTarn. An entry is added or removed in the list alone, plus the
 * expected count in the assertion below it. Each list line gives the table member first and the
 * exported name second; the two differ only where one export fills two members.
 */
#pragma once

// The dual bit-sync library's entry points as the program binds them by
// name: 99 entries, 98 names ("TarnGetFSP_Enabled" is asked for twice). Each
// entry has the type of the library's own declaration, so the two cannot
// drift apart. A name the library does not export leaves its entry empty,
// and CallTarn turns a call through an empty entry into the call's failure
// value (0, 0.0 or a null name) instead of a jump to address 0.
//
// Three exports are not asked for: TarnGetGetLA_Enabled (a second name of
// TarnGetLA_Enabled) and the two stubs TarnSetTapeClockPhase and
// TarnGetPCM_TapeOutClockPhase, which do nothing.

#include <array>
#include <cstdint>

#include "bitsync/exports/TarnixExports.h"
#include "platform/Handles.h"

// Every entry in binding order: X(member, exported name).
#define ORVANE_TARN_DLL_ENTRIES(X)                                                                \
    X(TarnLoadORVADriver, TarnLoadORVADriver)                                                     \
    X(TarnLoadPciComm, TarnLoadPciComm)                                                           \
    X(TarnLoadOrvaneDLL, TarnLoadOrvaneDLL)                                                       \
    X(TarnLoadSerialComm, TarnLoadSerialComm)                                                     \
    X(TarnLoadShMem, TarnLoadShMem)                                                               \
    X(TarnGetDllVersion, TarnGetDllVersion)                                                       \
    X(TarnWaitforMutex, TarnWaitforMutex)                                                         \
    X(TarnReleserMutex, TarnReleserMutex)                                                         \
    X(TarnNumInputSources, TarnNumInputSources)                                                   \
    X(TarnNumClockPhase, TarnNumClockPhase)                                                       \
    X(TarnNumTapeClockPhase, TarnNumTapeClockPhase)                                               \
    X(TarnNumLoopBandWidths, TarnNumLoopBandWidths)                                               \
    X(TarnNumPCMOutputs, TarnNumPCMOutputs)                                                       \
    X(TarnNumTapeOutputs, TarnNumTapeOutputs)                                                     \
    X(TarnNumOutputsDisabling, TarnNumOutputsDisabling)                                           \
    X(TarnNumBertPatterns, TarnNumBertPatterns)                                                   \
    X(TarnNumBertForceErrors, TarnNumBertForceErrors)                                             \
    X(TarnEnumInputSources, TarnEnumInputSources)                                                 \
    X(TarnEnumLoopBandWidths, TarnEnumLoopBandWidths)                                             \
    X(TarnEnumPCMInputs, TarnEnumPCMInputs)                                                       \
    X(TarnEnumPCMOutputs, TarnEnumPCMOutputs)                                                     \
    X(TarnEnumTapeOutputs, TarnEnumTapeOutputs)                                                   \
    X(TarnEnumOutputsDisabling, TarnEnumOutputsDisabling)                                         \
    X(TarnEnumClockPhase, TarnEnumClockPhase)                                                     \
    X(TarnEnumTapeClockPhase, TarnEnumTapeClockPhase)                                             \
    X(TarnEnumBertPatterns, TarnEnumBertPatterns)                                                 \
    X(TarnEnumBertForceErrors, TarnEnumBertForceErrors)                                           \
    X(TarnSetBitRateAndBitDM_AndRRC_FilterBeta, TarnSetBitRateAndBitDM_AndRRC_FilterBeta)         \
    X(TarnSetBitDecisionMethod, TarnSetBitDecisionMethod)                                         \
    X(TarnSetBitDecisionAndFilterBeta, TarnSetBitDecisionAndFilterBeta)                           \
    X(TarnSetRRC_FilterBeta, TarnSetRRC_FilterBeta)                                               \
    X(TarnSetLoopBandWidth, TarnSetLoopBandWidth)                                                 \
    X(TarnSetPCM_InputCode, TarnSetPCM_InputCode)                                                 \
    X(TarnSetPCM_OututCode, TarnSetPCM_OututCode)                                                 \
    X(TarnSetTape_OututCode, TarnSetTape_OututCode)                                               \
    X(TarnSetOutClockPhase, TarnSetOutClockPhase)                                                 \
    X(TarnSetInputSelection, TarnSetInputSelection)                                               \
    X(TarnSetInputImpedance, TarnSetInputImpedance)                                               \
    X(TarnSetBertPattern, TarnSetBertPattern)                                                     \
    X(TarnSetBertForceErrors, TarnSetBertForceErrors)                                             \
    X(TarnSetBertUserPattern, TarnSetBertUserPattern)                                             \
    X(TarnSetBertUserPatternLength, TarnSetBertUserPatternLength)                                 \
    X(TarnSetRxBertEnable, TarnSetRxBertEnable)                                                   \
    X(TarnSetPCM_EncoderOverride, TarnSetPCM_EncoderOverride)                                     \
    X(TARNSetORVA_InputRoutingSelection, TARNSetORVA_InputRoutingSelection)                       \
    X(TARNWriteFPGA_GPIO_ORVA_SimRoutedToSE1andSE2, TARNWriteFPGA_GPIO_ORVA_SimRoutedToSE1andSE2) \
    X(TarnReadPingStatus, TarnReadPingStatus)                                                     \
    X(TarnReadGeneralStatus, TarnReadGeneralStatus)                                               \
    X(TarnReadCurrentSetup, TarnReadCurrentSetup)                                                 \
    X(TarnRead_rxBertStatus, TarnRead_rxBertStatus)                                               \
    X(TarnReadExtendedStatus, TarnReadExtendedStatus)                                             \
    X(TarnReadSymbolRate, TarnReadSymbolRate)                                                     \
    X(TarnReadFPGA_FirmwareVersionDate, TarnReadFPGA_FirmwareVersionDate)                         \
    X(TarnReadIdentityValues, TarnReadIdentityValues)                                             \
    X(TarnGetBitRate, TarnGetBitRate)                                                             \
    X(TarnGetePCM_InputCode, TarnGetePCM_InputCode)                                               \
    X(TarnGetPCM_OutputCode, TarnGetPCM_OutputCode)                                               \
    X(TarnGetPCM_TapeOutputCode, TarnGetPCM_TapeOutputCode)                                       \
    X(TarnGetPCM_OutClockPhase, TarnGetPCM_OutClockPhase)                                         \
    X(TarnGetLoopBandWidth, TarnGetLoopBandWidth)                                                 \
    X(TarnGetBitDecisionMethod, TarnGetBitDecisionMethod)                                         \
    X(TarnGetRRC_FilterBeta, TarnGetRRC_FilterBeta)                                               \
    X(TarnGetStateBitDecisionMethod, TarnGetStateBitDecisionMethod)                               \
    X(TarnGetInputSelection, TarnGetInputSelection)                                               \
    X(TarnGetInputImpedance, TarnGetInputImpedance)                                               \
    X(TarnGetBertPattern, TarnGetBertPattern)                                                     \
    X(TarnGetRxBertEnable, TarnGetRxBertEnable)                                                   \
    X(TarnGetBertForceErrors, TarnGetBertForceErrors)                                             \
    X(TarnGetBertUserPattern, TarnGetBertUserPattern)                                             \
    X(TarnGetBertUserPatternLength, TarnGetBertUserPatternLength)                                 \
    X(TarnGet_rxBertErrorCount, TarnGet_rxBertErrorCount)                                         \
    X(TarnGet_rxBertBitCount, TarnGet_rxBertBitCount)                                             \
    X(TarnGetThreshold, TarnGetThreshold)                                                         \
    X(TarnGetPLL_Lock, TarnGetPLL_Lock)                                                           \
    X(TarnGetSignalQuality, TarnGetSignalQuality)                                                 \
    X(TarnGetFSP_Enabled, TarnGetFSP_Enabled)                                                     \
    X(TarnGetFSP_EnabledAgain, TarnGetFSP_Enabled)                                                \
    X(TarnGetLA_Enabled, TarnGetLA_Enabled)                                                       \
    X(TarnGetLA_Locked, TarnGetLA_Locked)                                                         \
    X(TarnGetVoltageBad, TarnGetVoltageBad)                                                       \
    X(TarnGetEsN0, TarnGetEsN0)                                                                   \
    X(TarnGetPeakToPeakVoltage, TarnGetPeakToPeakVoltage)                                         \
    X(TarnGetTransitionDensity, TarnGetTransitionDensity)                                         \
    X(TarnBorGetSoftBitValues, TarnBorGetSoftBitValues)                                           \
    X(TarnGetSoftBitValues, TarnGetSoftBitValues)                                                 \
    X(TarnGetSymbolRate, TarnGetSymbolRate)                                                       \
    X(TarnGetDSP_FW, TarnGetDSP_FW)                                                               \
    X(TarnGetFPGA_FirmwareVersionDate, TarnGetFPGA_FirmwareVersionDate)                           \
    X(TarnGetFPGA_FW, TarnGetFPGA_FW)                                                             \
    X(TarnGetEnableCombiner, TarnGetEnableCombiner)                                               \
    X(TarnGetEnabledFeaturesRead, TarnGetEnabledFeaturesRead)                                     \
    X(TarnMaxBitRate, TarnMaxBitRate)                                                             \
    X(TarnGetBS2Enabled, TarnGetBS2Enabled)                                                       \
    X(TarnGetCOMB_FeatureEnabled, TarnGetCOMB_FeatureEnabled)                                     \
    X(TarnGetBS1_FeatureEnabled, TarnGetBS1_FeatureEnabled)                                       \
    X(TarnGetDecomGetFrameLockState, TarnGetDecomGetFrameLockState)                               \
    X(TarnGetDecomGetClockCounter, TarnGetDecomGetClockCounter)                                   \
    X(TarnGetSysParams, TarnGetSysParams)                                                         \
    X(TarnDupSetup, TarnDupSetup)

namespace core::cards {

// One pointer per list entry, null until BindBitsyncDllTable has run, so a fresh table can already
// be used through CallTarn and answers with failure values. The table does not keep the module's
// handle: whoever loaded the module must keep it loaded for as long as the pointers are called,
// because unloading leaves them pointing at code that is gone. Binding again overwrites every
// entry, and a name not found in the new module becomes null even if it was bound before.
struct BitsyncDllTable {
// `decltype` only looks at the declaration and does not evaluate the expression, so this line
// needs the library's header but creates no link-time reference to the function. The leading `::`
// is needed because most members are named like their function. Without it, the type of
// TarnGetFSP_EnabledAgain would be taken from the member TarnGetFSP_Enabled declared just before
// it, and not from the exported function. It also means that each listed function has to be
// declared in the global namespace.
#define ORVANE_TARN_ENTRY_MEMBER(member, name) decltype(&::name) member = nullptr;
    // Member names must be unique within the struct, which is why the second request for
    // TarnGetFSP_Enabled has a member name of its own. After binding, both members hold the result
    // of the same lookup. Reordering the list moves the members and the names together, since both
    // come from it; code that uses a fixed index into kBitsyncDllNames would then see another
    // name.
    ORVANE_TARN_DLL_ENTRIES(ORVANE_TARN_ENTRY_MEMBER)
#undef ORVANE_TARN_ENTRY_MEMBER
};

// Each list entry turns into "+1" and both arguments are ignored, so an export that is listed
// twice counts twice. The plus sign belongs to the macro's text because the list puts no separator
// between its entries.
#define ORVANE_TARN_ENTRY_COUNT(member, name) +1
// Expands to "0 +1 +1 ..." with one "+1" per entry; a list of three entries would give 3. The
// leading 0 keeps the expression valid even for an empty list. As a compile-time constant it sets
// the size of kBitsyncDllNames, so the array and the table have the same number of entries. It is
// also the value BindBitsyncDllTable returns when every name was found, so a smaller result tells
// how many entries stayed null.
inline constexpr int kBitsyncDllEntries = 0 ORVANE_TARN_DLL_ENTRIES(ORVANE_TARN_ENTRY_COUNT);
#undef ORVANE_TARN_ENTRY_COUNT
// Stops the build when an entry is added or dropped without this number being changed too. It
// checks only how many entries there are: a wrong name in the list passes here if a function of
// that name is declared, and shows at run time as an entry that was not bound or that calls
// another function.
static_assert(kBitsyncDllEntries == 99);

// The exported names in binding order, one per entry.
extern const std::array<const char*, kBitsyncDllEntries> kBitsyncDllNames;

// Looks the names up in the module; returns how many entries were bound.
int BindBitsyncDllTable(platform::Handle module, BitsyncDllTable& table);

// The parameter types P come from the function pointer and the argument types A from the call,
// deduced apart, so a caller may pass a plain int where the library takes a narrower type. The
// number of arguments must still match, because both packs are expanded together; a wrong count
// does not compile. The explicit cast also silences narrowing: an int of 300 for an 8-bit unsigned
// parameter arrives as 44 (300 - 256), without a warning. Callers therefore have to keep values
// within the parameter's range themselves.
template <class R, class... P, class... A>
R CallTarn(R (*function)(P...), A&&... args) {
    // The arguments have been evaluated by now, but the call is skipped and variables passed by
    // address keep their old contents. The value returned looks the same as a real 0 from the
    // library, so a caller that must tell the two apart has to test the table's member for null
    // first. Callers should also give output variables a start value before the call.
    if (function == nullptr) return R{};
    return function(static_cast<P>(args)...);
}

}  // namespace core::cards
