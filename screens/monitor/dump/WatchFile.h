#pragma once

// The watch list file ("QUK", INI-style): section "FRAME DUMP ITEMS" with
// i_Frame and i_Word for every named item i, section "FRAME DUMP COUNT"
// with "NUMITEMS" = highest index + 1. A saved file holds exactly the list
// (it replaces the old file whole, so no item of an older list lingers); a
// file read back is untrusted: a truncated, oversized or garbage file is
// refused with its reason and the list stays as it was.

#include <cstdint>
#include <string>
#include <vector>

#include "screens/monitor/dump/WatchList.h"

namespace screens::dump {

inline constexpr char kWatchFileExtension[] = "QUK";
inline constexpr char kWatchItemsSection[] = "FRAME DUMP ITEMS";
inline constexpr char kWatchCountSection[] = "FRAME DUMP COUNT";
inline constexpr char kWatchCountKey[] = "NUMITEMS";
// 32 items take under 2 KB; anything much larger is no watch list.
inline constexpr std::uintmax_t kMaxWatchFileBytes = 64 * 1024;

// The file's text for the list.
std::string WatchFileText(const WatchList& list);
// Writes it (a Linux path); false with the reason.
bool SaveWatchFile(const std::string& path, const WatchList& list, std::string& reason);

struct SlotPlace {
    int slot = 0;
    WatchPlace place;
};

struct WatchFileContents {
    bool ok = false;
    std::string reason;            // when not ok
    std::vector<SlotPlace> items;  // those that fit the frame, in slot order
};

// Reads the file (a Linux path); items whose frame lies outside 0..frames-1
// or whose column lies beyond wordsPerFrame + 4 are left out.
WatchFileContents ReadWatchFile(const std::string& path, std::int32_t frames,
                                std::int32_t wordsPerFrame);

// Recall: the file's items replace the list, each in its slot (a place
// listed twice is kept once); a refused file changes nothing.
bool RecallWatchFile(const std::string& path, std::int32_t frames, std::int32_t wordsPerFrame,
                     WatchList& list, std::string& reason);

}  // namespace screens::dump
