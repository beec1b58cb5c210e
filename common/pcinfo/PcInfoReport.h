#pragma once

// The description of the PC that the program writes into its log once a run:
// a start banner, the operating system, the memory, the disk, the processor
// and an end banner, six INFO entries of several CR LF lines each.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/SystemInfo.h"

namespace common {

struct PcFacts {
    platform::OsInfo os;
    platform::MemoryInfo memory;
    platform::ProcessorInfo processor;
};

// The facts of a machine whose /etc, /proc and /sys lie under `root`, with
// what its uname says.
PcFacts ReadPcFacts(const std::filesystem::path& root, const platform::KernelNames& names);
// This machine.
PcFacts ReadPcFacts();

// The six entries, each ending in CR LF.
std::vector<std::string> PcInfoEntries(const PcFacts& facts);

// Writes the entries of this machine to the program log (code 0, no box).
void LogPcInfo();

}  // namespace common
