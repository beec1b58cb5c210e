#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/Export.h"

namespace platform {

// What the PC report describes, read from uname, /etc/os-release, /proc and
// statvfs. A fact the system cannot give reads as the neutral value: an
// empty text or 0. Windows facts with no Linux counterpart (service pack,
// product suite) are not offered at all; the report leaves them empty.
// Nothing here throws.

struct OsInfo {
    std::string kernelName;     // "Linux"
    std::string kernelRelease;  // "6.1.0-18-amd64"
    std::string kernelVersion;  // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
    std::string machine;        // "x86_64"
    // Leading numbers of the kernel release ("6.1.76-..." gives 6, 1, 76).
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::string distributionName;     // os-release NAME, "Debian GNU/Linux"
    std::string distributionVersion;  // os-release VERSION_ID, "12"
    std::string prettyName;           // os-release PRETTY_NAME, "Debian GNU/Linux 12 (bookworm)"
    std::uint32_t osBits = 0;         // 64 or 32, from the machine
    std::uint32_t processBits = 0;    // this process: 64 or 32
};

struct MemoryInfo {
    std::uint64_t totalPhysical = 0;      // MemTotal
    std::uint64_t availablePhysical = 0;  // MemAvailable (older kernels: MemFree)
    // The Windows "page file" is the commit limit, memory plus paging space:
    // here physical plus swap, total and available.
    std::uint64_t totalPageFile = 0;
    std::uint64_t availablePageFile = 0;
    std::uint64_t totalSwap = 0;
    std::uint64_t freeSwap = 0;
    // This process's address space: its RLIMIT_AS, else the 128 TiB user space
    // of 64-bit Linux (4 GiB for a 32-bit process); available = total - VmSize.
    std::uint64_t totalVirtual = 0;
    std::uint64_t availableVirtual = 0;
};

struct ProcessorInfo {
    std::uint32_t count = 0;       // processors online, all of them
    std::uint64_t activeMask = 0;  // the online processors, one bit each for numbers 0..63
    std::uint32_t pageSize = 0;    // bytes
    std::string machine;           // "x86_64"
    std::string vendor;            // "GenuineIntel"; empty where /proc/cpuinfo has none (ARM)
    std::string modelName;         // "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"; may be empty
    std::uint32_t mhz = 0;         // "cpu MHz" rounded, else the cpufreq maximum; 0 unknown
    // The same processor as Windows describes it to a 32-bit program, so the
    // report's tables apply: architecture 0 (Intel) and type 586 for the x86
    // family, 5 (ARM) for ARM, 0xFFFF otherwise with type 0; for x86, level =
    // family and revision = model << 8 | stepping, else both 0.
    std::uint16_t architectureCode = 0xFFFF;
    std::uint32_t processorType = 0;
    std::uint16_t level = 0;
    std::uint16_t revision = 0;
};

struct DiskSpace {
    bool ok = false;
    int error = 0;  // errno when not ok
    std::uint64_t totalBytes = 0;
    std::uint64_t freeBytes = 0;       // free on the file system
    std::uint64_t availableBytes = 0;  // free to this (unprivileged) user
};

// What uname says of the running kernel.
struct KernelNames {
    std::string sysname;  // "Linux"
    std::string release;
    std::string version;
    std::string machine;
};
ORVANE_PLATFORM_API KernelNames ReadKernelNames();

// The files are parameters so a test can feed other machines' contents.
ORVANE_PLATFORM_API OsInfo ReadOsInfo();  // /etc/os-release, else /usr/lib/os-release
ORVANE_PLATFORM_API OsInfo ReadOsInfo(const std::filesystem::path& osRelease);
// Another machine's os-release and uname.
ORVANE_PLATFORM_API OsInfo ReadOsInfo(const std::filesystem::path& osRelease,
                                      const KernelNames& names);
ORVANE_PLATFORM_API MemoryInfo
ReadMemoryInfo(const std::filesystem::path& meminfo = "/proc/meminfo",
               const std::filesystem::path& processStatus = "/proc/self/status");
ORVANE_PLATFORM_API ProcessorInfo ReadProcessorInfo();
// From another machine's cpuinfo and uname machine, without the cpufreq fallback.
ORVANE_PLATFORM_API ProcessorInfo ReadProcessorInfo(const std::filesystem::path& cpuinfo,
                                                    const std::string& machine);
// From the files of a machine whose /proc and /sys lie under `root` ("/" for
// this one): the processors online are counted from its list, however many.
ORVANE_PLATFORM_API ProcessorInfo ReadProcessorInfoUnder(const std::filesystem::path& root,
                                                         const std::string& machine);
ORVANE_PLATFORM_API DiskSpace ReadDiskSpace(const std::filesystem::path& folder);

}  // namespace platform
