#pragma once

#include <array>
#include <string_view>

namespace common::options {

// What a function key does; the FKeyAry options hold indexes into it.
inline constexpr std::array<std::string_view, 11> FKeyActionNames = {
    "Not Assigned",
    "Display Archive",
    "Hardcopy",
    "Unlatch",
    "Freeze/Release",
    "Quick Menu Hide/View",
    "Event Log Hide/View",
    "Ack Audio",
    "Server Archive On/Off",
    "Server Bump Run",
    "Server Playback On/Off",
};

inline constexpr std::array<std::string_view, 2> RecordModeNames = {"None", "Main Record"};

}  // namespace common::options
