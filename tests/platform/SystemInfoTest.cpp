/*
 * Checks the readers of system, memory, processor and disk facts in two ways: against the running
 * machine, where the checks are largely relations between values, and against small files in the
 * style of /proc, /sys and /etc, where exact results can be asked for. The fixture gives each test
 * its own folder; a test writes files there and hands their paths, or the folder as a root, to the
 * reader. A missing text file shows as empty strings or zeros, while a missing folder asked for
 * its disk space gives an error number.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/SystemInfo.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Other machines' /proc and /etc files, written for one test.
class MachineFiles : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep runs in parallel out of each other's folders,
        // which matters because TearDown deletes the whole tree.
        folder_ = fs::temp_directory_path() /
                  ("orvane-sysinfo-" + std::to_string(getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on file before
        // a reader opens it. An existing file is overwritten; subfolders in the name must exist
        // already.
        std::ofstream(folder_ / name) << text;
        return folder_ / name;
    }

    fs::path folder_;
};

TEST(SystemInfo, ThisMachineIsPlausible) {
    const OsInfo os = ReadOsInfo();
    EXPECT_EQ(os.kernelName, "Linux");
    EXPECT_FALSE(os.kernelRelease.empty());
    EXPECT_GE(os.major, 3u);
    EXPECT_EQ(os.processBits, sizeof(void*) * 8);
    // A 32-bit process may run on a 64-bit system, but not the other way round.
    EXPECT_GE(os.osBits, os.processBits);
    if (fs::exists("/etc/os-release")) {
        EXPECT_FALSE(os.prettyName.empty());
    }

    const MemoryInfo memory = ReadMemoryInfo();
    EXPECT_GT(memory.totalPhysical, 0u);
    EXPECT_GT(memory.availablePhysical, 0u);
    EXPECT_GE(memory.totalPhysical, memory.availablePhysical);
    // The page file total is physical memory plus swap, so it equals physical memory on a machine
    // without swap.
    EXPECT_GE(memory.totalPageFile, memory.totalPhysical);
    EXPECT_GE(memory.totalPageFile, memory.availablePageFile);
    EXPECT_GE(memory.totalSwap, memory.freeSwap);
    EXPECT_GT(memory.availableVirtual, 0u);
    EXPECT_GE(memory.totalVirtual, memory.availableVirtual);

    const ProcessorInfo cpu = ReadProcessorInfo();
    EXPECT_GE(cpu.count, 1u);
    // The mask has 64 bits, so a machine with 128 processors online reports a count of 128 but
    // only 64 set bits.
    EXPECT_EQ(unsigned(std::popcount(cpu.activeMask)), std::min(cpu.count, 64u));
    EXPECT_GE(cpu.pageSize, 4096u);
    EXPECT_TRUE(std::has_single_bit(cpu.pageSize));
    EXPECT_FALSE(cpu.machine.empty());

    const DiskSpace disk = ReadDiskSpace(fs::temp_directory_path());
    ASSERT_TRUE(disk.ok) << disk.error;
    EXPECT_GT(disk.totalBytes, 0u);
    EXPECT_GE(disk.totalBytes, disk.freeBytes);
    // File systems can hold back blocks for the superuser, so free space may exceed what is
    // available to others.
    EXPECT_GE(disk.freeBytes, disk.availableBytes);
}

TEST(SystemInfo, DiskSpaceOfAMissingFolderIsAnError) {
    const DiskSpace disk = ReadDiskSpace("/nonexistent/orvane/folder");
    EXPECT_FALSE(disk.ok);
    EXPECT_EQ(disk.error, ENOENT);
    EXPECT_EQ(disk.totalBytes, 0u);
}

TEST_F(MachineFiles, OsReleaseValuesAreUnquoted) {
    const fs::path file = Write("os-release",
                                "# comment=ignored\n"
                                "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                "NAME='Debian \"GNU\"/Linux'\n"
                                "VERSION_ID=\"12\"\n"
                                "ID=debian\n");
    const OsInfo os = ReadOsInfo(file);
    EXPECT_EQ(os.prettyName, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(os.distributionName, "Debian \"GNU\"/Linux");
    EXPECT_EQ(os.distributionVersion, "12");

    // On file the value reads "A \"quoted\" \$name"; inside double quotes the reader must drop
    // each of these backslashes and keep the character after it.
    const fs::path escaped = Write("escaped", "PRETTY_NAME=\"A \\\"quoted\\\" \\$name\"\n");
    EXPECT_EQ(ReadOsInfo(escaped).prettyName, "A \"quoted\" $name");

    const OsInfo none = ReadOsInfo(folder_ / "missing");
    EXPECT_EQ(none.prettyName, "");
    EXPECT_EQ(none.distributionVersion, "");
    EXPECT_EQ(none.kernelName, "Linux") << "uname still answers";
}

TEST_F(MachineFiles, MemoryComesInBytes) {
    // A kB here is 1024 bytes: 8000000 kB gives 8192000000. The page file figures add swap to
    // memory, so the total is 8192000000 + 2048000000 = 10240000000 and the available part
    // 6144000000 + 1536000000 = 7680000000.
    const fs::path meminfo = Write("meminfo",
                                   "MemTotal:        8000000 kB\n"
                                   "MemFree:         1000000 kB\n"
                                   "MemAvailable:    6000000 kB\n"
                                   "SwapTotal:       2000000 kB\n"
                                   "SwapFree:        1500000 kB\n");
    const fs::path status = Write("status", "Name:\ttest\nVmSize:\t  100000 kB\n");
    const MemoryInfo m = ReadMemoryInfo(meminfo, status);
    EXPECT_EQ(m.totalPhysical, 8'192'000'000u);
    EXPECT_EQ(m.availablePhysical, 6'144'000'000u);
    EXPECT_EQ(m.totalSwap, 2'048'000'000u);
    EXPECT_EQ(m.freeSwap, 1'536'000'000u);
    EXPECT_EQ(m.totalPageFile, 10'240'000'000u);
    EXPECT_EQ(m.availablePageFile, 7'680'000'000u);
    // VmSize is what the process already uses of its address space: 100000 x 1024 = 102400000
    // bytes.
    EXPECT_EQ(m.totalVirtual - m.availableVirtual, 102'400'000u);

    // Kernels before 3.14 have no MemAvailable.
    const fs::path old = Write("old", "MemTotal: 4000 kB\nMemFree: 1000 kB\n");
    // MemFree stands in when MemAvailable is absent: 1000 x 1024 = 1024000.
    EXPECT_EQ(ReadMemoryInfo(old, status).availablePhysical, 1'024'000u);

    const MemoryInfo none = ReadMemoryInfo(folder_ / "missing", folder_ / "missing");
    EXPECT_EQ(none.totalPhysical, 0u);
    EXPECT_EQ(none.totalPageFile, 0u);
    // Without a status file nothing counts as used, so all the address space is available.
    EXPECT_EQ(none.availableVirtual, none.totalVirtual);
}

TEST_F(MachineFiles, ProcessorAsWindowsDescribesIt) {
    // Two processors that disagree on vendor and clock, so that values taken from the second block
    // would show.
    const fs::path x86 = Write("x86",
                               "processor\t: 0\n"
                               "vendor_id\t: GenuineIntel\n"
                               "cpu family\t: 6\n"
                               "model\t\t: 158\n"
                               "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
                               "stepping\t: 10\n"
                               "cpu MHz\t\t: 3192.613\n"
                               "\n"
                               "processor\t: 1\n"
                               "vendor_id\t: SomeoneElse\n"
                               "cpu MHz\t\t: 800.000\n");
    const ProcessorInfo intel = ReadProcessorInfo(x86, "x86_64");
    EXPECT_EQ(intel.architectureCode, 0);
    EXPECT_EQ(intel.processorType, 586u);
    EXPECT_EQ(intel.level, 6);
    // Model in the high byte, stepping in the low one: 158 is 0x9E and 10 is 0x0A.
    EXPECT_EQ(intel.revision, 0x9E0A);
    EXPECT_EQ(intel.vendor, "GenuineIntel") << "the first processor describes the machine";
    EXPECT_EQ(intel.modelName, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    // 3192.613 is rounded to the nearest MHz, not cut off.
    EXPECT_EQ(intel.mhz, 3193u);
    EXPECT_EQ(ReadProcessorInfo(x86, "i686").architectureCode, 0);

    const fs::path arm = Write("arm",
                               "processor\t: 0\n"
                               "BogoMIPS\t: 48.00\n"
                               "CPU implementer\t: 0x41\n"
                               "CPU part\t: 0xd08\n");
    // This text has none of the x86 fields, so they stay zero or empty; the architecture code
    // comes from the machine name alone.
    const ProcessorInfo a = ReadProcessorInfo(arm, "aarch64");
    EXPECT_EQ(a.architectureCode, 5);
    EXPECT_EQ(a.processorType, 0u);
    EXPECT_EQ(a.level, 0);
    EXPECT_EQ(a.revision, 0);
    EXPECT_EQ(a.vendor, "");
    EXPECT_EQ(a.modelName, "");
    EXPECT_EQ(a.mhz, 0u);

    EXPECT_EQ(ReadProcessorInfo(arm, "riscv64").architectureCode, 0xFFFF);
}

TEST_F(MachineFiles, ProcessorsOnlineAreCountedFromTheKernelsList) {
    // In "0-3,5,7-8" the ranges include both ends: 4 + 1 + 2 = 7 processors, and bits 0x0F + 0x20
    // + 0x180 make 0x1AF. Processors numbered 64 and up add to the count but have no bit.
    const struct {
        const char* list;
        std::uint32_t count;
        std::uint64_t mask;
    } cases[] = {
        {"0\n", 1, 0x1},
        {"0-3,5,7-8\n", 7, 0x1AF},
        {"0-127\n", 128, ~std::uint64_t{0}},
        {"64-99\n", 36, 0},  // beyond the mask, still counted
    };
    fs::create_directories(folder_ / "sys/devices/system/cpu");
    fs::create_directories(folder_ / "proc");
    Write("proc/cpuinfo", "vendor_id\t: GenuineIntel\n");
    for (const auto& c : cases) {
        Write("sys/devices/system/cpu/online", c.list);
        const ProcessorInfo cpu = ReadProcessorInfoUnder(folder_, "x86_64");
        EXPECT_EQ(cpu.count, c.count) << c.list;
        EXPECT_EQ(cpu.activeMask, c.mask) << c.list;
        EXPECT_EQ(cpu.vendor, "GenuineIntel");
    }
    // The file gives kHz, so 2400000 becomes 2400 MHz. The cpuinfo written above has no "cpu MHz"
    // line that could supply a clock.
    fs::create_directories(folder_ / "sys/devices/system/cpu/cpu0/cpufreq");
    Write("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "2400000\n");
    EXPECT_EQ(ReadProcessorInfoUnder(folder_, "aarch64").mhz, 2400u) << "the cpufreq maximum";
}

TEST_F(MachineFiles, OsFromAnotherMachinesNames) {
    const fs::path file = Write("os-release", "PRETTY_NAME=\"Other OS 1\"\n");
    // Names passed in replace those of the running kernel. The release splits into 5, 10 and 0,
    // with the tail "-9-686" ignored, and osBits follows from the machine name: 32 for i686, 64
    // for x86_64.
    const OsInfo os = ReadOsInfo(file, {"Linux", "5.10.0-9-686", "#1 SMP", "i686"});
    EXPECT_EQ(os.prettyName, "Other OS 1");
    EXPECT_EQ(os.kernelRelease, "5.10.0-9-686");
    EXPECT_EQ(os.major, 5u);
    EXPECT_EQ(os.minor, 10u);
    EXPECT_EQ(os.patch, 0u);
    EXPECT_EQ(os.osBits, 32u);
    EXPECT_EQ(ReadOsInfo(file, {"Linux", "6.1.0", "#1", "x86_64"}).osBits, 64u);
}

}  // namespace
}  // namespace platform
