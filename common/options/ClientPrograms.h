#pragma once

// The kinds of client program of the Sarvex system, in their fixed order.
// The short names are keys in users' options files (a count per kind and
// the per-card settings' prefix), so they never change once released; a new
// kind goes at the end.

#include <array>
#include <string_view>

namespace common::options {

inline constexpr std::array<std::string_view, 14> ClientProgramShortNames = {
    "PcmDecom",   "PcmSimulator", "BitSync",   "Receiver",   "TimeCode",    "Mil1553", "Arinc429",
    "Ch10Record", "AnalogIn",     "AnalogOut", "DiscreteIo", "NetworkData", "Video",   "Audio",
};

inline constexpr int kClientProgramKinds = static_cast<int>(ClientProgramShortNames.size());

}  // namespace common::options
