// The bit-sync library loaded by name, driving the stand-in's Tarn over its
// other two links: a serial port (a pseudo-terminal) and a controlling
// server's shared memory (a fake server process).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "bitsync/links/PtyTarn.h"
#include "bitsync/links/SerialSettings.h"
#include "platform/Module.h"
#include "support/ChildProcess.h"

namespace {

using LoadSerial = std::int32_t (*)(void*);
using LoadShMem = std::int32_t (*)(std::uint32_t, std::int32_t);
using ChannelCall = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t);
using ChannelGet = std::int32_t (*)(std::int32_t, std::int32_t);
using ClockCounter = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t*, std::int32_t*);

// Each test loads the library afresh and picks one link for it. The fixture owns the handle: a
// test that unloads the library itself must set the handle back to invalid.
class TarnixLinksLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tarnix_ = platform::LoadModule("Tarnix_V732.dll");
        ASSERT_NE(tarnix_, platform::kInvalidHandle) << platform::ModuleErrorText();
    }
    void TearDown() override {
        // TearDown runs even when SetUp's assertion failed, so the handle may still be invalid
        // here.
        if (tarnix_ != platform::kInvalidHandle) platform::FreeModule(tarnix_);
    }

    template <class F>
    F Tarnix(const char* name) const {
        auto f = reinterpret_cast<F>(platform::GetModuleSymbol(tarnix_, name));
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    // A channel set up, read back into a fresh cache, and a status read.
    void DriveChannel() {
        ASSERT_EQ(Tarnix<ChannelCall>("TarnSetBertPattern")(1, 9, 0), 1);
        ASSERT_EQ(Tarnix<ChannelCall>("TarnSetPCM_OututCode")(1, 40, 0), 1);
        // Placed between setters and getters, this read makes the 9 and 40 below evidence of a
        // trip over the link. The setters take the value in the middle; the getters repeat the two
        // arguments around it.
        ASSERT_EQ(Tarnix<ChannelGet>("TarnReadCurrentSetup")(1, 0), 1);
        EXPECT_EQ(Tarnix<ChannelGet>("TarnGetBertPattern")(1, 0), 9);
        EXPECT_EQ(Tarnix<ChannelGet>("TarnGetPCM_OutputCode")(1, 0), 40);
        EXPECT_EQ(Tarnix<ChannelGet>("TarnReadGeneralStatus")(0, 0), 1);
        EXPECT_EQ(Tarnix<ChannelGet>("TarnGetThreshold")(0, 0), 1);
    }

    platform::Handle tarnix_ = platform::kInvalidHandle;
};

TEST_F(TarnixLinksLibraryTest, OverASerialPort) {
    bitsync::test::PtyTarn pty;
    ASSERT_FALSE(pty.Path().empty());
    ::setenv("ORVANE_COM6", pty.Path().c_str(), 1);
    bitsync::SerialSettings settings{};
    // The port name matches the end of the variable set above, ORVANE_COM6, which holds the
    // pseudo-terminal's path.
    std::strcpy(settings.portName, "COM6");
    settings.baudRate = 38400;
    settings.byteSize = 8;
    ASSERT_EQ(Tarnix<LoadSerial>("TarnLoadSerialComm")(&settings), 1);
    // A fatal failure inside returns only from DriveChannel, so the unload and the unsetenv below
    // still run.
    DriveChannel();
    // TearDown would be too late: pty is destroyed when the test body ends, before TearDown runs.
    platform::FreeModule(tarnix_);  // the port closes with the library
    // Keeps TearDown from freeing the same handle twice.
    tarnix_ = platform::kInvalidHandle;
    ::unsetenv("ORVANE_COM6");
}

TEST_F(TarnixLinksLibraryTest, OverTheServersSharedMemory) {
    ::test::ChildProcess server("tarn_peer", {"server"}, {}, {true, true});
    // Waits for the server's word before the library is told to use the shared memory.
    ASSERT_EQ(server.ReadLine(), "ready");
    ASSERT_EQ(Tarnix<LoadShMem>("TarnLoadShMem")(0, 0), 1);
    DriveChannel();
    std::int32_t counter = 0, valid = 0;
    EXPECT_EQ(Tarnix<ClockCounter>("TarnGetDecomGetClockCounter")(0, 0, &counter, &valid), 1);
    EXPECT_EQ(counter, 12345);
}

}  // namespace
