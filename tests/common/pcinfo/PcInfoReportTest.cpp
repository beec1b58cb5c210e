/*
 * Checks the PC information report against a made-up machine: small copies of the system's proc,
 * sys and etc files under a scratch root, plus kernel names passed in by hand. SetUp lays down a
 * complete machine, and a test then replaces or removes single files before calling Entries, which
 * reads the facts again and formats them as six text entries. The last test reports on the machine
 * it runs on instead, and follows the entries into the program log.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ScratchRoot.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/pcinfo/PcInfoReport.h"
#include "platform/Speaker.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// The release string supplies three numbers of the report: 6.1.76 becomes major version 6, minor
// version 1 and build 76.
const platform::KernelNames kX86 = {
    "Linux", "6.1.76-18-amd64", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)", "x86_64"};

// A machine of 128 processors and 20 TB of memory, as its files describe it.
class PcInfoReportTest : public test::ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        Put("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        // The report divides kB by 1000 to get MB, so 8000000 kB available shows as 8000.000 MB.
        // Its page file figures are memory and swap added together: 20000000000 + 2000000 kB gives
        // 20002000.000 MB.
        Put("proc/meminfo",
            "MemTotal:       20000000000 kB\n"
            "MemAvailable:   8000000 kB\n"
            "SwapTotal:      2000000 kB\n"
            "SwapFree:       1000000 kB\n");
        Put("proc/self/status", "VmSize:\t  100000 kB\n");
        // Describes one processor only. The count in the report comes from the online list below,
        // not from the number of blocks here.
        Put("proc/cpuinfo",
            "processor\t: 0\n"
            "vendor_id\t: GenuineIntel\n"
            "cpu family\t: 6\n"
            "model\t\t: 158\n"
            "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
            "stepping\t: 10\n"
            "cpu MHz\t\t: 3192.613\n");
        // The range includes both ends, so 0-127 means 128 processors.
        Put("sys/devices/system/cpu/online", "0-127\n");
    }

    // Creates the folders on the way and replaces a file that is already there, which lets a test
    // change one fact of the machine.
    void Put(const std::string& relative, const std::string& text) const {
        fs::create_directories(fs::path(Path(relative)).parent_path());
        std::ofstream(Path(relative)) << text;
    }

    std::vector<std::string> Entries(const platform::KernelNames& names = kX86) const {
        return PcInfoEntries(ReadPcFacts(root_, names));
    }
};

TEST_F(PcInfoReportTest, SixEntriesInTheirLayout) {
    const std::vector<std::string> entries = Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0], ">>>>>>>>>>>>>>>>>   PC INFO  <<<<<<<<<<<<<<<<<<<<<<\r\n");
    EXPECT_EQ(entries[1],
              ".......  O/S INFO .......\r\n"
              "  O/S Bits      : 64\r\n"
              "  Major Version : 6\r\n"
              "  Minor Version : 1\r\n"
              "  O/S Name      : Debian GNU/Linux 12 (bookworm)\r\n"
              "  Build         : 76\r\n"
              "  Platform ID   : (Linux)  6.1.76-18-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 "
              "(2024-02-01)\r\n"
              "  Service Pack  : \r\n"
              "\r\n");
    // Sizes of more than ten characters keep every digit.
    const std::string& memory = entries[2];
    // The exact comparison stops before the virtual memory lines; for those the test asks only for
    // the heading and the closing unit.
    EXPECT_EQ(memory.substr(0, memory.find("  Virtual")),
              ".......  PC MEMORY INFO .......\r\n"
              "  Memory (Total)              : 20000000.000 MB \r\n"
              "  Memory (Available)          : 8000.000 MB \r\n"
              "  Page(Swap)File (Total)      : 20002000.000 MB \r\n"
              "  Page(Swap)File (Available)  : 9000.000 MB \r\n");
    EXPECT_NE(memory.find("  Virtual Memory (Total)      : "), std::string::npos);
    EXPECT_TRUE(memory.ends_with(" MB \r\n\r\n"));
    EXPECT_EQ(entries[3],
              ".......  DISK INFO .......\r\n This is no longer supported by SARVEX\r\n");
    // The page size is that of the machine running the test, so it is worked out here: 4096 bytes
    // would give 4.
    const std::string page = std::to_string(::sysconf(_SC_PAGESIZE) / 1024);
    // Some values are derived: 3192.613 MHz rounds to 3193, and the revision is model times 256
    // plus stepping, 158 * 256 + 10 = 40458. The mask has room for 64 processors, so all its bits
    // are set while the count still says 128.
    EXPECT_EQ(entries[4],
              ".......  CPU INFO .......\r\n"
              "  Architecture                : PROCESSOR_ARCHITECTURE_INTEL\r\n"
              "  OEM ID (vendor)             : GenuineIntel (0)\r\n"
              "  Active processor mask       : 0xFFFFFFFFFFFFFFFF\r\n"
              "  Number of processors        : 128\r\n"
              "  Processor type              : Intel Pentium\r\n"
              "  Processor level             : x86 Family 6 Model 158 Stepping 10\r\n"
              "  Processor name              : Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\r\n"
              "  Speed (registry)            : 3193 MHz\r\n"
              "  Processor Revision          : 40458\r\n"
              "  Page size (KBytes)          : " +
                  page +
                  "\r\n"
                  "\r\n");
    EXPECT_EQ(entries[5], ">>>>>>>>>>>>>>>>> END PC INFO <<<<<<<<<<<<<<<<<<<<<<\r\n");
}

// The mask has one bit for each processor and is padded to a fixed width: two digits up to 8
// processors, eight digits for 9 and for 32, sixteen from 33. Nine processors give 0x1FF, written
// 0x000001FF. With 100 the mask is full, but the count is not cut.
TEST_F(PcInfoReportTest, MaskDigitsFollowTheProcessorCount) {
    const struct {
        const char* online;
        const char* mask;
        const char* count;
    } cases[] = {
        {"0-3", "0x0F", "4"},         {"0-7", "0xFF", "8"},
        {"0-8", "0x000001FF", "9"},   {"0-99", "0xFFFFFFFFFFFFFFFF", "100"},
        {"0-31", "0xFFFFFFFF", "32"}, {"0-32", "0x00000001FFFFFFFF", "33"},
    };
    for (const auto& c : cases) {
        Put("sys/devices/system/cpu/online", std::string(c.online) + "\n");
        const std::string cpu = Entries()[4];
        EXPECT_NE(cpu.find(std::string("  Active processor mask       : ") + c.mask + "\r\n"),
                  std::string::npos)
            << c.online << "\n"
            << cpu;
        EXPECT_NE(cpu.find(std::string("  Number of processors        : ") + c.count + "\r\n"),
                  std::string::npos)
            << c.online;
    }
}

TEST_F(PcInfoReportTest, OtherMachinesAndMissingFacts) {
    // A 32-bit system reports 32 bits whatever this process is.
    EXPECT_NE(Entries({"Linux", "5.10.0", "#1", "i686"})[1].find("  O/S Bits      : 32\r\n"),
              std::string::npos);

    // Without this file the system name falls back to the kernel's own name, Linux.
    fs::remove(Path("etc/os-release"));
    Put("proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 48.00\n");
    const std::vector<std::string> arm = Entries({"Linux", "6.1.0", "#1", "aarch64"});
    EXPECT_NE(arm[1].find("  O/S Name      : Linux\r\n"), std::string::npos);
    EXPECT_NE(arm[4].find(": PROCESSOR_ARCHITECTURE_ARM\r\n"), std::string::npos);
    // With no vendor in cpuinfo the architecture number stands alone; the Intel machine shows it
    // in brackets after the vendor.
    EXPECT_NE(arm[4].find("  OEM ID (vendor)             : 5\r\n"), std::string::npos);
    EXPECT_NE(arm[4].find("  Speed (registry)            : N/A\r\n"), std::string::npos);
    EXPECT_NE(arm[4].find("  Processor type              : \r\n"), std::string::npos);
    // The level line is left out altogether, while the type line stays with an empty value and the
    // speed reads N/A.
    EXPECT_EQ(arm[4].find("Processor level"), std::string::npos);

    // The replaced cpuinfo is still in place, so only the machine name differs from the ARM case.
    const std::string other = Entries({"Linux", "6.1.0", "#1", "riscv64"})[4];
    EXPECT_NE(other.find(": PROCESSOR_ARCHITECTURE_UNKNOWN\r\n"), std::string::npos);
    EXPECT_NE(other.find("  OEM ID (vendor)             : 65535\r\n"), std::string::npos);
}

TEST_F(PcInfoReportTest, ThisMachinesReportGoesToTheLogAsSixEntries) {
    // The folder has to exist before the log is opened in it.
    MakeFolder("SYSTEM/ERLOGS");
    platform::SetBeepWaiting(false);
    OpenProgramLog(false, "1.0", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    LogPcInfo();
    // Closed before the file is read back, so that the whole report is in it.
    CloseProgramLog(false);
    platform::SetBeepWaiting(true);
    const std::string log = ReadFile("SYSTEM/ERLOGS/Orvane.Log");
    // Two line breaks in a row: the entry ends with one and the log adds its own.
    const std::size_t start =
        log.find(">>>>>>>>>>>>>>>>>   PC INFO  <<<<<<<<<<<<<<<<<<<<<<\r\n\r\n");
    const std::size_t end =
        log.find(">>>>>>>>>>>>>>>>> END PC INFO <<<<<<<<<<<<<<<<<<<<<<\r\n\r\n");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(end, std::string::npos) << log;
    // In order, each an INFO line of its own, code 0.
    std::size_t previous = start;
    for (const char* heading : {".......  O/S INFO .......", ".......  PC MEMORY INFO .......",
                                ".......  DISK INFO .......", ".......  CPU INFO ......."}) {
        const std::size_t at = log.find(heading);
        ASSERT_NE(at, std::string::npos) << heading;
        EXPECT_GT(at, previous) << heading;
        // Both searches go backwards from the heading. They meet at the same place only if the
        // last line break before the heading is the one followed by the code 000000, so the
        // heading sits on a log line of its own.
        EXPECT_EQ(log.rfind("\r\n000000  ", at), log.rfind("\r\n", at - 1) - 0) << heading;
        previous = at;
    }
    EXPECT_GT(end, previous);
    EXPECT_NE(log.find("  O/S Bits      : " + std::to_string(sizeof(void*) * 8)),
              std::string::npos);
}

}  // namespace
}  // namespace common
