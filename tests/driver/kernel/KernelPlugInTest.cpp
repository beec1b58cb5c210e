// The card's kernel plug-in: the whole interrupt path through it, and the
// attach's registration check with its one install.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "DriverFixture.h"
#include "driver/kernel/DriverLoader.h"
#include "driver/kernel/KernelPlugInCalls.h"
#include "driver/kernel/PlugInRegistration.h"
#include "platform/ServiceTable.h"

namespace driver::test {
namespace {

// Written by the interrupt's wait thread and polled by the test thread, hence atomic.
std::atomic<int> gInterrupts{0};
// Not atomic itself: the test may read it after it has seen gInterrupts change, and not earlier.
InterruptHandlerBlock gLastBlock{};

void CountInterrupt(P9080Bridge*, const InterruptHandlerBlock& block) {
    // The block is stored before the counter is raised. The other order would let the test see the
    // count and read a block that is still being copied.
    gLastBlock = block;
    ++gInterrupts;
}

// An interrupt of channel A travels: the card, the plug-in's records, the
// kernel interrupt, the wait thread, the handler.
TEST_F(DriverTest, InterruptThroughThePlugIn) {
    Cards("[card]\nchannels = 2\n");
    // Two bridges are in play: this one is opened minimally and carries the plug-in, while card
    // below opens the hardware with interrupts. They meet in P9080_IntEnable, which gets the
    // second bridge and the plug-in handle of the first.
    std::unique_ptr<P9080Bridge> plugInBridge;
    bool failed = true;
    ASSERT_TRUE(P9080_Minimum_Open(plugInBridge, failed));
    PlugInRecord plugIn{};
    ASSERT_TRUE(OpenKernelPlugIn(*plugInBridge, plugIn, "orvane")) << "names ignore case";
    std::unique_ptr<P9080Bridge> card;
    ASSERT_TRUE(P9080_GetJungoHandle(card, kOpenUseInterrupt, standIn_->Scan().at(0)));

    // The second channel uses the register 64 above that of the first, 13 + 64 = 77, with the same
    // 0x01.
    const ClearInterruptChannel channels[] = {{13, 0x01}, {13 + 64, 0x01}};
    ASSERT_EQ(PlugInSetClearEntries(plugIn, *card, kCardRegisterSpace, 0, 10, channels,
                                    {true, true, false, false}),
              kStatusSuccess);
    // The plug-in gets its clear entries and is armed before the interrupt is enabled, so it is
    // prepared when the first interrupt arrives.
    ASSERT_EQ(PlugInArmCard(plugIn, 0), kStatusSuccess);
    // The counter belongs to the process, not to the test, so it starts from 0 here even when the
    // test is repeated in one run.
    gInterrupts = 0;
    ASSERT_TRUE(P9080_IntEnable(*card, plugIn.plugInHandle, CountInterrupt));
    P9080_WriteRegByte(*card, kCardRegisterSpace, 13, 0x80);
    // The block is injected after the wait thread has its wait pending. Without this the test
    // would race with the start of that thread.
    ASSERT_TRUE(Eventually([this] { return standIn_->liveCount(kVcardLivePendingWaits) == 1; }));

    const std::uint8_t block[64] = {9, 8, 7};
    EXPECT_EQ(standIn_->injectBlock(0, 0, block, sizeof block), 1);
    // The handler runs on another thread, so its effect is polled for instead of being expected as
    // soon as the injection returns.
    ASSERT_TRUE(Eventually([] { return gInterrupts == 1; }));
    EXPECT_EQ(gLastBlock.interruptCount, 1u);
    EXPECT_EQ(gLastBlock.lostCount, 0u);
    EXPECT_EQ(gLastBlock.reserved, 0u);

    KernelBlock<PlugInInterruptRecords> records;
    // Reading the records does not clear them: channel A is still pending after the handler has
    // run. It takes the acknowledge below to reset both pending and channel0Ready, which the
    // second read confirms.
    ASSERT_EQ(PlugInReadInterruptRecords(plugIn, records), kStatusSuccess);
    EXPECT_EQ(records.data[0].version, 9);
    EXPECT_EQ(records.data[0].pending, 1u);
    EXPECT_EQ(records.data[0].channel0Ready, 1u);
    EXPECT_EQ(records.data[0].value, 1u);
    EXPECT_EQ(records.data[1].pending, 0u) << "channel B had nothing";
    KernelBlock<PlugInCardChannel> acknowledge;
    ASSERT_EQ(PlugInAcknowledge(plugIn, acknowledge, 0, 0), kStatusSuccess);
    ASSERT_EQ(PlugInReadInterruptRecords(plugIn, records), kStatusSuccess);
    EXPECT_EQ(records.data[0].pending, 0u);
    EXPECT_EQ(records.data[0].channel0Ready, 0u);

    // The card goes first because its interrupt was enabled with the plug-in's handle. Closing the
    // plug-in then also resets the bridge pointer and zeroes the handle.
    P9080_Close(card);
    CloseKernelPlugIn(plugInBridge, plugIn);
    EXPECT_EQ(plugInBridge, nullptr);
    EXPECT_EQ(plugIn.plugInHandle, 0u);
    EXPECT_TRUE(Logged("PCI KERNEL PLUGIN CLOSED ON DETATCH", 0));
    EXPECT_EQ(standIn_->liveCount(kVcardLivePlugIns), 0u);
}

TEST_F(DriverTest, FailedPlugInOpenIsLoggedWithItsStatus) {
    std::unique_ptr<P9080Bridge> bridge;
    bool failed = true;
    ASSERT_TRUE(P9080_Minimum_Open(bridge, failed));
    PlugInRecord plugIn{};
    // A failed plug-in open leaves the bridge with the caller, which is why the test still closes
    // it at the end.
    EXPECT_FALSE(OpenKernelPlugIn(*bridge, plugIn, "OTHER"));
    EXPECT_TRUE(Logged("OpenKernelPlugIn()'s Driver Name is: (\\\\.\\windrvr6)", 644));
    EXPECT_TRUE(
        Logged("Failed opening a handle to the Kernel PlugIn=OTHER. Error: 0x2000000B", 650));
    EXPECT_TRUE(Logged(". . . (Kernel PlugIn failure)", 652));
    P9080_Close(bridge);
}

// The state of the service table before the check runs: nothing prepared, a service that was
// created but not started, or a file that cannot be parsed.
enum class ServiceTableState { Empty, ServiceStopped, Corrupt };

struct RegistrationCase {
    const char* name;
    const char* plugInName;
    bool installed;  // with the kernel driver
    std::uint16_t version;
    ServiceTableState table;
    bool registered;
    std::uint32_t opens;  // plug-in open requests
    const char* line;

    // GoogleTest finds this by argument-dependent lookup and prints the row's name; without it a
    // failure would show the bytes of the struct.
    friend void PrintTo(const RegistrationCase& c, std::ostream* out) { *out << c.name; }
};

// The opens column follows the path taken. One request means the first try settled it, or the
// installer failed and no retry followed. Two means open, install, open again, and the last row
// shows that a second failure is final. A version of 7 against the expected 9 changes the logged
// text but still registers.
const RegistrationCase kRegistrationCases[] = {
    {"Installed", "ORVANE", true, 9, ServiceTableState::Empty, true, 1,
     "ORVANE has a valid Driver registered. Version 9"},
    {"OtherVersionOnlyWarns", "ORVANE", true, 7, ServiceTableState::Empty, true, 1,
     "ORVANE has a valid Driver registered. Version 7...WARNING DLL/DRIVER MISMATCH...NO "
     "PROMISES"},
    {"MissingIsInstalledOnce", "ORVANE", false, 9, ServiceTableState::Empty, true, 2,
     "ORVANE has a valid Driver registered. Version 9"},
    {"StoppedServiceIsStarted", "ORVANE", false, 9, ServiceTableState::ServiceStopped, true, 2,
     "ORVANE has a valid Driver registered. Version 9"},
    {"InstallerFails", "ORVANE", false, 9, ServiceTableState::Corrupt, false, 1,
     "ORVANE has NO VALID Driver registered: ORVANU.sys"},
    {"InstalledButStillMissing", "OTHER", true, 9, ServiceTableState::Empty, false, 2,
     "OTHER has NO VALID Driver registered: ORVANU.sys"},
};

class PlugInRegistrationTest : public DriverTest,
                               public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(PlugInRegistrationTest, RegisteredOrNot) {
    const RegistrationCase& c = GetParam();
    standIn_->setPlugInInstalled(c.installed ? 1 : 0);
    standIn_->setPlugInVersion(c.version);
    if (c.table == ServiceTableState::ServiceStopped) {
        // Create without start leaves the service in the table but stopped, so the check has to
        // start it. The count of 4 includes the leading kplugin.
        const char* const create[] = {"kplugin", "-name", "ORVANE", "create"};
        ASSERT_EQ(RunDriverLoader(4, create), 0);
    } else if (c.table == ServiceTableState::Corrupt) {
        // The folder must exist first, because an output stream creates a file but no folders and
        // would fail without a word.
        std::filesystem::create_directories(Path("SYSTEM"));
        std::ofstream(Path("SYSTEM/ServiceTable.txt")) << "garbage\n";
    }

    std::unique_ptr<P9080Bridge> bridge;
    PlugInRecord plugIn{};
    bool registered = false;
    // The final 9 is the version the caller expects and is the same for all rows; the rows vary
    // what the plug-in reports.
    OpenPlxLayerAndCheckDriver(bridge, c.plugInName, "ORVANU", plugIn, registered, 9);
    EXPECT_EQ(registered, c.registered);
    EXPECT_EQ(bridge != nullptr, c.registered) << "kept only when registered";
    EXPECT_EQ(plugIn.plugInHandle != 0, c.registered);
    EXPECT_EQ(standIn_->requestCount(kIoctlPlugInOpen), c.opens) << "one install at most";
    // Two dashed lines are logged whatever the outcome, so a failed check has to write the closing
    // one as well.
    EXPECT_EQ(LogCount(std::string(45, '-')), 2);
    EXPECT_TRUE(Logged(c.line, c.registered ? 0 : 255));
    // In the failing rows the bridge is null and the handle 0 by now, so the close must accept a
    // plug-in that was never kept.
    CloseKernelPlugIn(bridge, plugIn);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlugInRegistrationTest, ::testing::ValuesIn(kRegistrationCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace driver::test
