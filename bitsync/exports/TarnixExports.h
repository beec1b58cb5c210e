/*
 * Lets a host program connect to the cards, list the names of settings, send settings and fetch
 * results. The usual path is a loader to make a link, then a setter or reader that fills the
 * card's cache, then getters that each take one value from it. The cache lives in this process,
 * while the mutex reaches across processes. All functions have C linkage, so hosts bind to the
 * exact names, odd spellings included, and no parameter types are checked at link time. Renaming a
 * function or reordering its arguments therefore breaks hosts already built.
 */
#pragma once

// The exported interface of the dual bit-sync library. Plain C functions: 1
// for success and 0 for failure unless they return a value; the channel (0 or
// 1, 2 where allowed) first and the card index (0-7) last. Every call but the
// loaders, the name tables, the mutex pair, TarnGetePCM_InputCode and
// TarnDupSetup holds the system-wide mutex "TarnixDLLMutex" (1000 ms wait).
// A card index outside 0-7, a mutex that cannot be had, or an argument outside
// its range answers the call's failure value and touches nothing. Getters
// answer from what the last read or set left in the card's cache.

#include <cstdint>

#include "platform/Export.h"

extern "C" {

// ---- Loaders --------------------------------------------------------------------
ORVANE_MODULE_EXPORT std::int32_t TarnLoadORVADriver(std::uint32_t driverModule, std::int32_t card);
// PCI links are kept one for each card index. Making another for the same index retires the first,
// which stays alive until the unload because a card may still point to it.
ORVANE_MODULE_EXPORT std::uint32_t TarnLoadPciComm(const char* driverFileName, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnLoadOrvaneDLL();
// There is no card argument because the library keeps a single COM-port link, and it serves card
// 0.
ORVANE_MODULE_EXPORT std::int32_t TarnLoadSerialComm(void* serialSettings);
// The single shared-memory link also serves card 0. When a new one is kept, the old one's listener
// is stopped first, or both would wait on the same events.
ORVANE_MODULE_EXPORT std::int32_t TarnLoadShMem(std::uint32_t window, std::int32_t link);

// ---- Version, mutex, name tables --------------------------------------------------
ORVANE_MODULE_EXPORT std::int32_t TarnGetDllVersion(char* text);
// Each wait that answers 1 needs its own release: after two waits on one thread, one release still
// leaves the mutex held. Other callers' exports give up after 1000 ms and return their failure
// value, so a longer hold makes them fail.
ORVANE_MODULE_EXPORT std::int32_t TarnWaitforMutex(std::int32_t milliseconds);
// Call it on the thread that did the wait, since a thread owns the mutex. The answer is 1 whatever
// happened, so it does not prove that the mutex was released.
ORVANE_MODULE_EXPORT std::int32_t TarnReleserMutex();
// The counts need no card, link or mutex, so a host can fill its lists before any loader runs.
// Valid rows run from 0 to the count less one.
ORVANE_MODULE_EXPORT std::int32_t TarnNumInputSources();
ORVANE_MODULE_EXPORT std::int32_t TarnNumClockPhase();
ORVANE_MODULE_EXPORT std::int32_t TarnNumTapeClockPhase();
ORVANE_MODULE_EXPORT std::int32_t TarnNumLoopBandWidths();
ORVANE_MODULE_EXPORT std::int32_t TarnNumPCMOutputs();
ORVANE_MODULE_EXPORT std::int32_t TarnNumTapeOutputs();
ORVANE_MODULE_EXPORT std::int32_t TarnNumOutputsDisabling();
// TarnEnumBertPatterns stops at this same count, so the two stay in step when the constant behind
// them changes.
ORVANE_MODULE_EXPORT std::int32_t TarnNumBertPatterns();
ORVANE_MODULE_EXPORT std::int32_t TarnNumBertForceErrors();
// Past a table's end (or for a null row) the name is empty, never null.
ORVANE_MODULE_EXPORT const char* TarnEnumInputSources(const std::int32_t* row);
ORVANE_MODULE_EXPORT const char* TarnEnumLoopBandWidths(const std::int32_t* row);
// One table of codes names PCM inputs, PCM outputs and tape outputs, so row 3 has the same name in
// all three lists.
ORVANE_MODULE_EXPORT const char* TarnEnumPCMInputs(const std::int32_t* row);
ORVANE_MODULE_EXPORT const char* TarnEnumPCMOutputs(const std::int32_t* row);
ORVANE_MODULE_EXPORT const char* TarnEnumTapeOutputs(const std::int32_t* row);
ORVANE_MODULE_EXPORT const char* TarnEnumOutputsDisabling(const std::int32_t* row);
// Names come from a table of their own, and TarnEnumTapeClockPhase answers from it too.
ORVANE_MODULE_EXPORT const char* TarnEnumClockPhase(const std::int32_t* row);
ORVANE_MODULE_EXPORT const char* TarnEnumTapeClockPhase(const std::int32_t* row);
ORVANE_MODULE_EXPORT const char* TarnEnumBertPatterns(const std::int32_t* row);
ORVANE_MODULE_EXPORT const char* TarnEnumBertForceErrors(const std::int32_t* row);

// ---- Setters: a whole channel setup sent, the value cached either way --------------
ORVANE_MODULE_EXPORT std::int32_t TarnSetBitRateAndBitDM_AndRRC_FilterBeta(
    std::int32_t channel, std::uint32_t bitRate, std::int32_t method, std::int32_t beta,
    std::int32_t card);
// When the send fails, the value is cached all the same. The getter then shows what was asked for,
// which need not be what the card uses, so check the return value.
ORVANE_MODULE_EXPORT std::int32_t TarnSetBitDecisionMethod(std::int32_t channel,
                                                           std::int32_t method, std::int32_t card);
// Changing these with the two single setters would send the whole setup twice, the first time with
// one new value and one old.
ORVANE_MODULE_EXPORT std::int32_t TarnSetBitDecisionAndFilterBeta(std::int32_t channel,
                                                                  std::int32_t method,
                                                                  std::int32_t beta,
                                                                  std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetRRC_FilterBeta(std::int32_t channel, std::int32_t beta,
                                                        std::int32_t card);
// The row is passed by value here, while TarnEnumLoopBandWidths wants a pointer to it.
ORVANE_MODULE_EXPORT std::int32_t TarnSetLoopBandWidth(std::int32_t channel, std::int32_t row,
                                                       std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetPCM_InputCode(std::int32_t channel, std::int32_t row,
                                                       std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetPCM_OututCode(std::int32_t channel, std::int32_t row,
                                                       std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetTape_OututCode(std::int32_t channel, std::int32_t row,
                                                        std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetOutClockPhase(std::int32_t channel, std::int32_t phase,
                                                       std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetInputSelection(std::int32_t channel, std::int32_t row,
                                                        std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetInputImpedance(std::int32_t channel,
                                                        std::int32_t impedance, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetBertPattern(std::int32_t channel, std::int32_t row,
                                                     std::int32_t card);
// TarnEnumBertForceErrors names 0 "Disabled" and 1 "Enabled".
ORVANE_MODULE_EXPORT std::int32_t TarnSetBertForceErrors(std::int32_t channel, std::int32_t flag,
                                                         std::int32_t card);
// Pattern and length are set by separate calls, each sending the whole setup, so between the two
// the new pattern goes out with the old length.
ORVANE_MODULE_EXPORT std::int32_t TarnSetBertUserPattern(std::int32_t channel,
                                                         std::uint32_t pattern, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetBertUserPatternLength(std::int32_t channel,
                                                               std::int32_t length,
                                                               std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetRxBertEnable(std::int32_t channel, std::int32_t flag,
                                                      std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnSetTapeClockPhase(std::int32_t channel, std::int32_t phase,
                                                        std::int32_t card);

// ---- Other commands ---------------------------------------------------------------
ORVANE_MODULE_EXPORT std::int32_t TarnSetPCM_EncoderOverride(std::int32_t channel,
                                                             std::int32_t mode, std::int32_t value,
                                                             std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TARNSetORVA_InputRoutingSelection(std::int32_t channel,
                                                                    std::int32_t selection,
                                                                    std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TARNWriteFPGA_GPIO_ORVA_SimRoutedToSE1andSE2(
    std::int32_t channel, std::int32_t on, std::int32_t card);

// ---- Readers ----------------------------------------------------------------------
ORVANE_MODULE_EXPORT std::int32_t TarnReadPingStatus(std::int32_t ignored, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnReadGeneralStatus(std::int32_t ignored, std::int32_t card);
// Since the cache belongs to this process, a setup changed by another process shows up only after
// a read.
ORVANE_MODULE_EXPORT std::int32_t TarnReadCurrentSetup(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnRead_rxBertStatus(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnReadExtendedStatus(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnReadSymbolRate(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnReadFPGA_FirmwareVersionDate(std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnReadIdentityValues(std::int32_t card);

// ---- Getters ----------------------------------------------------------------------
ORVANE_MODULE_EXPORT std::int32_t TarnGetBitRate(std::int32_t channel, std::int32_t card);
// Without the mutex this getter does not wait for a call in progress. Hold TarnWaitforMutex around
// it when its value must agree with those of other getters.
ORVANE_MODULE_EXPORT std::int32_t TarnGetePCM_InputCode(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetPCM_OutputCode(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetPCM_TapeOutputCode(std::int32_t channel,
                                                            std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetPCM_OutClockPhase(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetPCM_TapeOutClockPhase(std::int32_t channel,
                                                               std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetLoopBandWidth(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetBitDecisionMethod(std::int32_t channel,
                                                           std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetRRC_FilterBeta(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetStateBitDecisionMethod(std::int32_t channel,
                                                                std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetInputSelection(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetInputImpedance(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetBertPattern(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetRxBertEnable(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetBertForceErrors(std::int32_t channel, std::int32_t card);
// Unsigned, so a pattern with the top bit set, such as 0x80000000, does not turn into a negative
// number.
ORVANE_MODULE_EXPORT std::uint32_t TarnGetBertUserPattern(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::uint32_t TarnGetBertUserPatternLength(std::int32_t channel,
                                                                std::int32_t card);
// The error and bit counts come from two calls, and a read by another thread between them can mix
// two readings. For an error ratio, hold TarnWaitforMutex across both; it is recursive, so the
// getters can still take it.
ORVANE_MODULE_EXPORT std::int64_t TarnGet_rxBertErrorCount(std::int32_t channel,
                                                           std::int32_t card);
ORVANE_MODULE_EXPORT std::int64_t TarnGet_rxBertBitCount(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetThreshold(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetPLL_Lock(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetSignalQuality(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetFSP_Enabled(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetLA_Enabled(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetGetLA_Enabled(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetLA_Locked(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetVoltageBad(std::int32_t channel, std::int32_t card);
// Returns a double, as does TarnGetPeakToPeakVoltage. A host that binds by name must declare that
// type, since the exported symbol does not carry it.
ORVANE_MODULE_EXPORT double TarnGetEsN0(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT double TarnGetPeakToPeakVoltage(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetTransitionDensity(std::int32_t channel,
                                                           std::int32_t card);
// The 64-bit value goes out through softBits, which leaves the return value free to report
// failure; TarnGetSoftBitValues has only its return value for both.
ORVANE_MODULE_EXPORT std::int32_t TarnBorGetSoftBitValues(std::int32_t channel,
                                                          std::uint64_t* softBits,
                                                          std::int32_t card);
ORVANE_MODULE_EXPORT std::uint64_t TarnGetSoftBitValues(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::uint32_t TarnGetSymbolRate(std::int32_t channel, std::int32_t card);
ORVANE_MODULE_EXPORT std::uint32_t TarnGetDSP_FW(std::int32_t card);
ORVANE_MODULE_EXPORT std::uint32_t TarnGetFPGA_FirmwareVersionDate(std::int32_t card);
ORVANE_MODULE_EXPORT std::uint32_t TarnGetFPGA_FW(std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetEnableCombiner(std::int32_t ignored, std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetEnabledFeaturesRead(std::int32_t ignored,
                                                             std::int32_t card);
ORVANE_MODULE_EXPORT std::uint32_t TarnMaxBitRate(std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetBS2Enabled(std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetCOMB_FeatureEnabled(std::int32_t ignored,
                                                             std::int32_t card);
ORVANE_MODULE_EXPORT std::int32_t TarnGetBS1_FeatureEnabled(std::int32_t channel,
                                                            std::int32_t card);

// ---- Pass-through to the link (real values on the shared-memory link only) ---------
ORVANE_MODULE_EXPORT std::int32_t TarnGetDecomGetFrameLockState(
    std::int32_t card, std::int32_t link, std::int32_t* valueA, std::int32_t* valueB,
    std::int32_t* flagA, std::int32_t* flagB, std::int32_t* valueC, std::uint64_t* valueD);
// The card comes first here too, but there is no link argument.
ORVANE_MODULE_EXPORT std::int32_t TarnGetDecomGetClockCounter(std::int32_t card,
                                                              std::int32_t flag,
                                                              std::int32_t* counter,
                                                              std::int32_t* valid);
// The link comes first and the card last, with five 32-bit results between them.
ORVANE_MODULE_EXPORT std::int32_t TarnGetSysParams(std::int32_t link, std::int32_t* p1,
                                                   std::int32_t* p2, std::int32_t* p3,
                                                   std::int32_t* p4, std::int32_t* p5,
                                                   std::int32_t card);
// Takes neither a card nor the mutex. The setup pointer is untyped, so the compiler cannot check
// what a host passes.
ORVANE_MODULE_EXPORT std::int32_t TarnDupSetup(std::uint32_t event, const void* setup);

}  // extern "C"
