// The real driver library loaded and freed by a process of its own: the
// attach answers the load, writes its log, and the free leaves no thread.
// Without the kernel driver the load is refused, in simulation mode too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace driver::test {
namespace {

namespace fs = std::filesystem;

// This and the next constant are exit codes of attach_probe as Wait returns them. They have to
// agree with what the probe itself returns.
constexpr int kLoaded = 0;
constexpr int kRefused = 3;

class AttachProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, not a string literal, because mkdtemp replaces the six X characters in
        // place.
        char pattern[] = "/tmp/orvane-attach-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        scratch_ = pattern;
        // Both folders are made before any test body runs: Write creates no folders, and its
        // stream would silently write nothing into a missing one.
        fs::create_directories(Root() / "SYSTEM" / "ERLOGS");
        fs::create_directories(Root() / "SYSTEM" / "HARDWARECONFIGURATION");
    }
    // Removes the root and, where a test made one, the bin folder with its copies, since both lie
    // under scratch_.
    void TearDown() override { fs::remove_all(scratch_); }

    fs::path Root() const { return scratch_ / "root"; }

    void Write(const std::string& relative, const std::string& text) const {
        std::ofstream(Root() / relative, std::ios::binary) << text;
    }

    // A missing log reads as an empty string, so a load that wrote nothing shows up as texts not
    // found. Binary mode keeps the carriage returns the tests search for.
    std::string LibraryLog() const {
        std::ifstream in(Root() / "SYSTEM" / "ERLOGS" / "Orvane_Dll.Log", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs the probe from the build folder, or from a folder holding the
    // probe, the platform and the driver library but no kernel driver.
    int RunProbe(bool withKernelDriver) const {
        std::string program = "attach_probe";
        if (!withKernelDriver) {
            const fs::path bin = scratch_ / "bin";
            fs::create_directories(bin);
            // The kernel driver is left out of the copies, which is the whole difference between
            // the two ways to run the probe.
            for (const char* file : {"attach_probe", "liborvane_platform.so", "libOrvane_V732.so"})
                fs::copy_file(fs::path(::test::ExecutableFolder()) / file, bin / file);
            // The copy is named relative to the executable folder, so both branches hand over a
            // program name with the same base.
            program = fs::relative(bin / "attach_probe", ::test::ExecutableFolder()).string();
        }
        ::test::ChildProcess probe(program, {Root().string()});
        // Not fatal, so Wait is still reached and its result also goes to the caller's comparison.
        EXPECT_TRUE(probe.Started());
        return probe.Wait(60000);
    }

    fs::path scratch_;
};

TEST_F(AttachProcessTest, LoadAttachesAndFreeDetaches) {
    const struct {
        const char* name;
        const char* file;
        const char* text;
        const char* cardsLine;
        bool simulation;
    } cases[] = {
        {"simulated cards", "SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM",
         "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=3\r\n", "  Total Orvane Cards 3", true},
        {"virtual cards", "SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
         "[card]\nchannels = 2\n[card]\n", "  Total Orvane Cards 2", false},
        {"no cards", "unrelated.txt", "", "  Total Orvane Cards 0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go before each case. A simulation file left by the first case would keep the
        // next ones in simulation mode.
        fs::remove(Root() / "SYSTEM" / "HARDWARECONFIGURATION" / "Orvane_Dll.SIM");
        fs::remove(Root() / "SYSTEM" / "HARDWARECONFIGURATION" / "VirtualCards.txt");
        Write(c.file, c.text);
        EXPECT_EQ(RunProbe(true), kLoaded) << "loaded, and no thread outlived the free";
        const std::string log = LibraryLog();
        EXPECT_NE(log.find("OpenJungoDriver() succeeded.\r\n"), std::string::npos);
        // Comparing the search result with the flag checks presence and absence alike. The log
        // file is not removed between cases, so the hardware cases pass only if each load starts
        // the log afresh.
        EXPECT_EQ(log.find("SIMULATION MODE ->") != std::string::npos, c.simulation);
        EXPECT_NE(log.find(std::string(c.cardsLine) + "\r\n"), std::string::npos);
        const std::size_t detached = log.find("DllDetatch Success\r\n");
        EXPECT_NE(detached, std::string::npos);
        EXPECT_LT(detached, log.find("DLL END")) << "the log closes after the detach";
    }
}

TEST_F(AttachProcessTest, LoadIsRefusedWithoutTheKernelDriver) {
    // Hardware comes first because the simulation file, once written, stays in place for the rest
    // of the test.
    for (const bool simulation : {false, true}) {
        SCOPED_TRACE(simulation ? "simulation" : "hardware");
        if (simulation)
            Write("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM",
                  "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=2\r\n");
        // The copies of the previous round must go, since copy_file reports an error when the
        // target already exists.
        fs::remove_all(scratch_ / "bin");
        EXPECT_EQ(RunProbe(false), kRefused);
        const std::string log = LibraryLog();
        EXPECT_NE(log.find("OpenJungoDriver() failed.\r\n"), std::string::npos);
        // The refusal comes before the mode is announced, so even with a simulation file present
        // neither the mode line nor a card total may appear.
        EXPECT_EQ(log.find("SIMULATION MODE"), std::string::npos) << "no attach of cards";
        EXPECT_EQ(log.find("Total Orvane Cards"), std::string::npos);
        EXPECT_NE(log.find("DLL END"), std::string::npos) << "the log is closed";
    }
}

}  // namespace
}  // namespace driver::test
