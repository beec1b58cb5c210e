#pragma once

// What the library does when a process loads and frees it: the mode
// markers, the simulated or real cards, the stream numbers, the card report,
// and the tear-down in reverse.

#include <cstdint>
#include <string>

#include "driver/card/SharedMemOutput.h"

namespace driver {

// The library's own name: the base name of its entry "Orvane_Dll.dll".
inline constexpr const char* kLibraryName = "Orvane_Dll";

// Marker files (system paths under the root folder). Only their presence
// counts, except the simulation file's card count.
inline constexpr const char* kHardwareConfigFolder = "\\SYSTEM\\HARDWARECONFIGURATION\\";
std::string SimulationFilePath();  // folder + "Orvane_Dll" + "." + "SIM"
std::string DebugMarkerPath();     // folder + "debugorva.txt"
inline constexpr const char* kSharedMemMarkerPath = "\\EnableOrvaneSharedMemMode.txt";
inline constexpr const char* kDmaOffMarkerPath = "\\ForceOrvaneDMAModeOff.txt";

inline constexpr const char* kSimulationSection = "SIMULATED STREAM INFO";
inline constexpr const char* kSimulatedCardCountKey = "NumSimulatedCards";
inline constexpr std::int32_t kMaxSimulatedCardCount = 16;
inline constexpr int kMaxStreams = 8;

// Process attach: the library log, the kernel driver, then AttachCards when
// the driver opened. False (the load fails) when it did not.
bool AttachLibrary();
// Process detach: closes the API, DetachCards, the driver handle and the log.
void DetachLibrary();

void AttachCards();
void DetachCards();

// The count of the simulation file, 0..16; 0 when the file, section or key
// is missing or unreadable.
std::int32_t ReadSimulatedCardCount(const std::string& simulationFile);

// Counts the real cards into gNumCards and the card information table, each
// card's mode byte into modes (nonzero: two channels); sets gNeedsReboot
// and tells the operator when a card is in DOS mode.
void CheckCardsForDosMode(std::uint8_t* modes);

// Numbers the present channels 0..7 in card order, channel A before B, and
// makes the shared-memory output of each numbered stream in that mode.
void NumberStreams();

// The names the attach gives the stream outputs ("DATA ORVN SHARED MEMORY"
// and "DATA ORVN SHARED EVENT" + n); tests give their own so that parallel
// runs do not meet.
void SetStreamOutputNames(const SharedMemNames& names);

void LogCardReport();

// Shuts every card down (which joins its interrupt thread), then frees the
// stream outputs and the card objects: nothing is freed while a thread can
// still reach it.
void TearDownCardsAndOutputs();

}  // namespace driver
