/*
 * Builds the text that describes the PC for the program log. ReadPcFacts gathers the facts on
 * operating system, memory and processor into one PcFacts; PcInfoEntries turns them into text
 * without reading the machine again, and LogPcInfo sends each entry to the log. The three sections
 * built from facts share Entry, which lays out a heading with its label and value lines.
 */
#include "common/pcinfo/PcInfoReport.h"

#include <array>
#include <cstdint>
#include <utility>

#include "common/NumberText.h"
#include "common/ProgramLog.h"

namespace common {
namespace {

constexpr const char* kCrLf = "\r\n";

// An entry: its heading line, then one line a label, then an empty line.
std::string Entry(const char* heading,
                  const std::vector<std::pair<const char*, std::string>>& lines) {
    std::string text = std::string(heading) + kCrLf;
    // A label brings its own padding and colon; the value follows with nothing put in between.
    for (const auto& [label, value] : lines) text += label + value + kCrLf;
    return text + kCrLf;
}

std::string Whole(int width, double value) { return FloatToText(width, 0, value); }

std::string OsEntry(const platform::OsInfo& os) {
    // An osBits of 0 counts as not known, and the width of the process stands in for it.
    const std::uint32_t bits = os.osBits != 0 ? os.osBits : os.processBits;
    // The kernel's name stands in when the system gives no readable name of its own.
    const std::string name = !os.prettyName.empty() ? os.prettyName : os.kernelName;
    return Entry(".......  O/S INFO .......",
                 {{"  O/S Bits      : ", std::to_string(bits)},
                  {"  Major Version : ", Whole(5, os.major)},
                  {"  Minor Version : ", Whole(5, os.minor)},
                  {"  O/S Name      : ", name},
                  {"  Build         : ", Whole(9, os.patch)},
                  {"  Platform ID   : ",
                   "(" + os.kernelName + ")  " + os.kernelRelease + " " + os.kernelVersion},
                  {"  Service Pack  : ", ""}});
}

// Megabytes of 1,024,000 bytes, with every digit.
std::string Megabytes(std::uint64_t bytes) {
    // The divisor is neither 1,000,000 nor 1,048,576: a block of 1,048,576 bytes comes out as
    // 1.024 MB.
    return FloatToText(40, 3, static_cast<double>(bytes) / 1024000.0) + " MB ";
}

std::string MemoryEntry(const platform::MemoryInfo& memory) {
    return Entry(".......  PC MEMORY INFO .......",
                 {{"  Memory (Total)              : ", Megabytes(memory.totalPhysical)},
                  {"  Memory (Available)          : ", Megabytes(memory.availablePhysical)},
                  {"  Page(Swap)File (Total)      : ", Megabytes(memory.totalPageFile)},
                  {"  Page(Swap)File (Available)  : ", Megabytes(memory.availablePageFile)},
                  {"  Virtual Memory (Total)      : ", Megabytes(memory.totalVirtual)},
                  {"  Virtual Memory (Available)  : ", Megabytes(memory.availableVirtual)}});
}

// The code is the index into the table, so the order of the names matters: 0 gives INTEL and 5
// gives ARM. The table has nine names, so 9 and above give UNKNOWN.
std::string ArchitectureText(std::uint16_t code) {
    static constexpr std::array kNames = {
        "PROCESSOR_ARCHITECTURE_INTEL", "PROCESSOR_ARCHITECTURE_MIPS",
        "PROCESSOR_ARCHITECTURE_ALPHA", "PROCESSOR_ARCHITECTURE_PPC",
        "PROCESSOR_ARCHITECTURE_SHX",   "PROCESSOR_ARCHITECTURE_ARM",
        "PROCESSOR_ARCHITECTURE_IA64",  "PROCESSOR_ARCHITECTURE_ALPHA64",
        "PROCESSOR_ARCHITECTURE_MSIL"};
    return code < kNames.size() ? kNames[code] : "PROCESSOR_ARCHITECTURE_UNKNOWN";
}

std::string ProcessorTypeText(std::uint32_t type) {
    static constexpr std::pair<std::uint32_t, const char*> kTypes[] = {
        {386, "Intel 386"},   {486, "Intel 486"},   {586, "Intel Pentium"}, {601, "PPC 601"},
        {603, "PPC 603"},     {604, "PPC 604"},     {620, "PPC 620"},       {860, "Intel 860"},
        {2000, "MIPS R2000"}, {3000, "MIPS R3000"}, {4000, "MIPS R4000"},   {21064, "ALPHA 21064"}};
    for (const auto& [number, text] : kTypes)
        if (number == type) return text;
    // A type not in the table gives an empty text, and the report then shows the label alone.
    return {};
}

// The mask in as many hexadecimal digits as the processors need: 2 up to
// 8 processors, 8 up to 32, else 16.
std::string MaskText(std::uint64_t mask, std::uint32_t count) {
    // The count picks the width, not the mask: 12 processors with mask FFF print as 00000FFF. The
    // casts keep the low 32 bits, which is why the last case prints the upper half separately,
    // before the lower one.
    if (count <= 8) return IntToHexText(static_cast<std::uint32_t>(mask), 2, true);
    if (count <= 32) return IntToHexText(static_cast<std::uint32_t>(mask), 8, true);
    return IntToHexText(static_cast<std::uint32_t>(mask >> 32), 8, true) +
           IntToHexText(static_cast<std::uint32_t>(mask), 8, false);
}

std::string ProcessorEntry(const platform::ProcessorInfo& cpu) {
    // The first word of the Windows description: architecture and a zero word.
    const std::string oemId = std::to_string(std::uint32_t{cpu.architectureCode});
    // The lines are built in two steps, because the level line between them is present only for
    // some processors.
    std::vector<std::pair<const char*, std::string>> lines = {
        {"  Architecture                : ", ArchitectureText(cpu.architectureCode)},
        {"  OEM ID (vendor)             : ",
         cpu.vendor.empty() ? oemId : cpu.vendor + " (" + oemId + ")"},
        {"  Active processor mask       : ", MaskText(cpu.activeMask, cpu.count)},
        {"  Number of processors        : ", std::to_string(cpu.count)},
        {"  Processor type              : ", ProcessorTypeText(cpu.processorType)}};
    if (cpu.architectureCode == 0) {
        // The revision packs two numbers, the model above the low byte and the stepping in it:
        // 0x9E0A reads as Model 158 Stepping 10.
        lines.emplace_back("  Processor level             : ",
                           "x86 Family " + std::to_string(cpu.level) + " Model " +
                               std::to_string(cpu.revision >> 8) + " Stepping " +
                               std::to_string(cpu.revision & 0xFF));
    }
    // Added at the end, after the optional level line. The page size is multiplied by 1/1024, so
    // 4096 bytes show as 4; a speed of 0 means not known.
    lines.insert(lines.end(),
                 {{"  Processor name              : ", cpu.modelName},
                  {"  Speed (registry)            : ",
                   cpu.mhz != 0 ? std::to_string(cpu.mhz) + " MHz" : "N/A"},
                  {"  Processor Revision          : ", Whole(9, cpu.revision)},
                  {"  Page size (KBytes)          : ", Whole(3, cpu.pageSize * 0.0009765625)}});
    return Entry(".......  CPU INFO .......", lines);
}

}  // namespace

PcFacts ReadPcFacts(const std::filesystem::path& root, const platform::KernelNames& names) {
    std::error_code missing;
    const std::filesystem::path etc = root / "etc/os-release";
    PcFacts facts;
    // The copy under etc is preferred, with the one under usr/lib as the fallback. Passing the
    // error code keeps exists from throwing when the path cannot be examined; it then returns
    // false and the fallback is used.
    facts.os = platform::ReadOsInfo(
        std::filesystem::exists(etc, missing) ? etc : root / "usr/lib/os-release", names);
    facts.memory = platform::ReadMemoryInfo(root / "proc/meminfo", root / "proc/self/status");
    facts.processor = platform::ReadProcessorInfoUnder(root, names.machine);
    return facts;
}

// Both overloads share one reading path; this one supplies the real root and the running kernel's
// names.
PcFacts ReadPcFacts() { return ReadPcFacts("/", platform::ReadKernelNames()); }

// The order here is the order in the log. The banners and the disk entry are fixed text that does
// not go through Entry, so no empty line follows them.
std::vector<std::string> PcInfoEntries(const PcFacts& facts) {
    return {std::string(">>>>>>>>>>>>>>>>>   PC INFO  <<<<<<<<<<<<<<<<<<<<<<") + kCrLf,
            OsEntry(facts.os),
            MemoryEntry(facts.memory),
            std::string(".......  DISK INFO .......") + kCrLf +
                " This is no longer supported by SARVEX" + kCrLf,
            ProcessorEntry(facts.processor),
            std::string(">>>>>>>>>>>>>>>>> END PC INFO <<<<<<<<<<<<<<<<<<<<<<") + kCrLf};
}

void LogPcInfo() {
    // The entries own their text, so they stay valid in the loop although the facts they came from
    // are already gone.
    for (const std::string& entry : PcInfoEntries(ReadPcFacts())) LogInfo(entry, 0, false);
}

}  // namespace common
