/*
 * Turns kernel text files and system calls into plain structs about the operating system, memory,
 * processors and disk space. The file readers share one path: ReadFields splits lines into a map,
 * Field looks up a key and trims its value, and LeadingNumber or Unquote converts it. A missing
 * file or key therefore ends as an empty string or 0, not as an error; only ReadDiskSpace reports
 * failure. Nothing is cached, so each call reads the system again.
 */
#include "platform/SystemInfo.h"

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {
namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Reads a number at the start of `text` (C syntax, whatever the locale); 0 if none.
template <class T>
T LeadingNumber(const std::string& text) {
    T value{};
    const std::string t = Trim(text);
    // Leaves the value at 0 when the text starts with no number or one too large for T; what
    // follows the number, such as " kB", is ignored.
    std::from_chars(t.data(), t.data() + t.size(), value);
    return value;
}

// An os-release value: shell-like, with optional single or double quotes.
std::string Unquote(const std::string& raw) {
    const std::string v = Trim(raw);
    // Quotes come off only as a matching pair; a lone quote character is returned as it is.
    if (v.size() < 2 || (v.front() != '"' && v.front() != '\'') || v.back() != v.front()) return v;
    const std::string inner = v.substr(1, v.size() - 2);
    if (v.front() == '\'') return inner;
    std::string out;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // Within double quotes a backslash gives way to the character after it, so \$ becomes $;
        // one at the very end stays.
        if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
        out += inner[i];
    }
    return out;
}

// "key<sep>value" lines; the first occurrence of a key wins (cpuinfo repeats
// its block for every processor).
std::map<std::string, std::string> ReadFields(const std::filesystem::path& file, char separator) {
    std::map<std::string, std::string> fields;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first separator only, so A=b=c gives key A and value b=c.
        const auto at = line.find(separator);
        if (at == std::string::npos || Trim(line).starts_with('#')) continue;
        fields.emplace(Trim(line.substr(0, at)), line.substr(at + 1));
    }
    return fields;
}

std::string Field(const std::map<std::string, std::string>& fields, const std::string& key) {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string{} : Trim(it->second);
}

bool IsX86(const std::string& machine) {
    // Besides the 64-bit names this accepts i386, i486, i586 and i686 by leaving the second
    // character free.
    return machine == "x86_64" || machine == "amd64" ||
           (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86");
}

// A processor list such as "0-3,5,7-8": the bit mask of its numbers below
// 64, and how many numbers it holds in all.
struct CpuList {
    std::uint64_t mask = 0;
    std::uint32_t count = 0;
};

CpuList ParseCpuList(const std::string& list) {
    CpuList cpus;
    std::stringstream in(list);
    std::string range;
    while (std::getline(in, range, ',')) {
        if (Trim(range).empty()) continue;
        const auto dash = range.find('-');
        const unsigned first = LeadingNumber<unsigned>(range.substr(0, dash));
        const unsigned last =
            dash == std::string::npos ? first : LeadingNumber<unsigned>(range.substr(dash + 1));
        // A reversed range is skipped, since the unsigned subtraction below would wrap.
        if (last < first) continue;
        cpus.count += last - first + 1;
        // Numbers from 64 up are counted but get no bit, as the shift would be undefined.
        // "0-3,5,7-8" gives count 7 and mask 0x1AF.
        for (unsigned cpu = first; cpu <= last && cpu < 64; ++cpu)
            cpus.mask |= std::uint64_t{1} << cpu;
    }
    return cpus;
}

std::string ReadLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return Trim(line);
}

}  // namespace

OsInfo ReadOsInfo() {
    const std::filesystem::path etc = "/etc/os-release";
    // With an error code, exists returns false instead of throwing, and the second path is used.
    std::error_code ec;
    return ReadOsInfo(std::filesystem::exists(etc, ec) ? etc : "/usr/lib/os-release");
}

KernelNames ReadKernelNames() {
    KernelNames names;
    utsname uts{};
    if (uname(&uts) == 0) {
        names.sysname = uts.sysname;
        names.release = uts.release;
        names.version = uts.version;
        names.machine = uts.machine;
    }
    return names;
}

OsInfo ReadOsInfo(const std::filesystem::path& osRelease) {
    return ReadOsInfo(osRelease, ReadKernelNames());
}

OsInfo ReadOsInfo(const std::filesystem::path& osRelease, const KernelNames& names) {
    OsInfo info;
    info.kernelName = names.sysname;
    info.kernelRelease = names.release;
    info.kernelVersion = names.version;
    info.machine = names.machine;
    std::uint32_t* parts[] = {&info.major, &info.minor, &info.patch};
    std::size_t at = 0;
    // Each part must end in a dot for the next to be read. "6.8.0-45" gives 6, 8 and 0; "6.1-rc2"
    // stops after the 1, leaving patch at its default.
    for (std::uint32_t* part : parts) {
        const char* begin = info.kernelRelease.data() + at;
        const char* end = info.kernelRelease.data() + info.kernelRelease.size();
        const auto [next, error] = std::from_chars(begin, end, *part);
        if (error != std::errc{} || next == end || *next != '.') break;
        at = static_cast<std::size_t>(next - info.kernelRelease.data()) + 1;
    }
    const auto release = ReadFields(osRelease, '=');
    info.distributionName = Unquote(Field(release, "NAME"));
    info.distributionVersion = Unquote(Field(release, "VERSION_ID"));
    info.prettyName = Unquote(Field(release, "PRETTY_NAME"));
    // s390x is a 64-bit machine without "64" in its name. An empty name leaves osBits at its
    // default.
    if (!info.machine.empty())
        info.osBits =
            info.machine.find("64") != std::string::npos || info.machine == "s390x" ? 64 : 32;
    // The width of this build, which can be 32 on a 64-bit system.
    info.processBits = sizeof(void*) * 8;
    return info;
}

MemoryInfo ReadMemoryInfo(const std::filesystem::path& meminfo,
                          const std::filesystem::path& processStatus) {
    MemoryInfo info;
    const auto fields = ReadFields(meminfo, ':');
    auto kib = [&fields](const char* key) {
        return LeadingNumber<std::uint64_t>(Field(fields, key)) * 1024;
    };
    info.totalPhysical = kib("MemTotal");
    // Tests for the key, not the value, so a reported 0 is kept and MemFree serves only where the
    // kernel gives no MemAvailable.
    info.availablePhysical = fields.count("MemAvailable") ? kib("MemAvailable") : kib("MemFree");
    info.totalSwap = kib("SwapTotal");
    info.freeSwap = kib("SwapFree");
    info.totalPageFile = info.totalPhysical + info.totalSwap;
    info.availablePageFile = info.availablePhysical + info.freeSwap;

    // The address-space limit of the process, if set, is its total; otherwise 2^47 bytes for
    // 64-bit pointers and 2^32 for 32-bit ones.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        info.totalVirtual = limit.rlim_cur;
    } else {
        info.totalVirtual = sizeof(void*) == 8 ? std::uint64_t{1} << 47 : std::uint64_t{1} << 32;
    }
    const std::uint64_t used =
        LeadingNumber<std::uint64_t>(Field(ReadFields(processStatus, ':'), "VmSize")) * 1024;
    // Usage can exceed a limit lowered later, and the unsigned difference would then wrap.
    info.availableVirtual = used < info.totalVirtual ? info.totalVirtual - used : 0;
    return info;
}

namespace {

// `onlineList` names the kernel's list of the processors online.
ProcessorInfo ReadProcessorFiles(const std::filesystem::path& cpuinfo, const std::string& machine,
                                 const std::filesystem::path& onlineList) {
    ProcessorInfo info;
    // The list is preferred because it shows gaps: "0,2" gives mask 5, whereas the fallback below
    // assumes numbering from 0 and would give 3.
    const CpuList online = ParseCpuList(ReadLine(onlineList));
    if (online.count > 0) {
        info.count = online.count;
        info.activeMask = online.mask;
    } else {
        const long processors = sysconf(_SC_NPROCESSORS_ONLN);
        info.count = processors > 0 ? static_cast<std::uint32_t>(processors) : 1;
        // Shifting a 64-bit value by 64 is undefined, so 64 or more processors get the full mask
        // directly; 4 give 0xF.
        info.activeMask =
            info.count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << info.count) - 1;
    }
    const long page = sysconf(_SC_PAGESIZE);
    info.pageSize = page > 0 ? static_cast<std::uint32_t>(page) : 0;
    info.machine = machine;

    const auto fields = ReadFields(cpuinfo, ':');
    info.vendor = Field(fields, "vendor_id");
    info.modelName = Field(fields, "model name");
    if (info.modelName.empty()) info.modelName = Field(fields, "Processor");  // older ARM kernels
    // Rounds to the nearest, so 2399.998 becomes 2400. Without the field this is 0, which
    // ReadProcessorInfoUnder takes as its cue to look elsewhere.
    info.mhz =
        static_cast<std::uint32_t>(std::lround(LeadingNumber<double>(Field(fields, "cpu MHz"))));

    if (IsX86(machine)) {
        info.architectureCode = 0;
        info.processorType = 586;
        info.level = LeadingNumber<std::uint16_t>(Field(fields, "cpu family"));
        const auto model = LeadingNumber<std::uint16_t>(Field(fields, "model"));
        const auto stepping = LeadingNumber<std::uint16_t>(Field(fields, "stepping"));
        // Model goes in the high byte and stepping in the low one: model 158 with stepping 10
        // gives 0x9E0A.
        info.revision = static_cast<std::uint16_t>((model & 0xFF) << 8 | (stepping & 0xFF));
    } else if (machine.starts_with("arm") || machine == "aarch64") {
        info.architectureCode = 5;
    }
    return info;
}

}  // namespace

ProcessorInfo ReadProcessorInfo(const std::filesystem::path& cpuinfo, const std::string& machine) {
    // Only cpuinfo is replaceable here; the online list is still the running system's.
    return ReadProcessorFiles(cpuinfo, machine, "/sys/devices/system/cpu/online");
}

ProcessorInfo ReadProcessorInfoUnder(const std::filesystem::path& root,
                                     const std::string& machine) {
    // Appended without a leading slash, because joining an absolute path would discard root.
    const std::filesystem::path cpu = root / "sys/devices/system/cpu";
    ProcessorInfo info = ReadProcessorFiles(root / "proc/cpuinfo", machine, cpu / "online");
    if (info.mhz == 0) {
        const auto khz =
            LeadingNumber<std::uint64_t>(ReadLine(cpu / "cpu0/cpufreq/cpuinfo_max_freq"));
        // Converts kHz to the nearest MHz: 2399999 gives 2400, and an unreadable file still gives
        // 0.
        info.mhz = static_cast<std::uint32_t>((khz + 500) / 1000);
    }
    return info;
}

ProcessorInfo ReadProcessorInfo() { return ReadProcessorInfoUnder("/", ReadKernelNames().machine); }

DiskSpace ReadDiskSpace(const std::filesystem::path& folder) {
    DiskSpace space;
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0) {
        space.error = errno;
        return space;
    }
    // The block counts are in units of f_frsize; f_bsize stands in when that is 0.
    const std::uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    space.ok = true;
    // Widened before multiplying, so large disks don't overflow where the count type is 32 bits.
    space.totalBytes = std::uint64_t{fs.f_blocks} * unit;
    space.freeBytes = std::uint64_t{fs.f_bfree} * unit;
    // Leaves out blocks reserved for privileged users, which freeBytes includes.
    space.availableBytes = std::uint64_t{fs.f_bavail} * unit;
    return space;
}

}  // namespace platform
