// The kernel driver device: its path and shared handle, the version check
// of the attach, the operating-system kind and the status texts.
#include <gtest/gtest.h>

#include <string>

#include "DriverFixture.h"
#include "driver/kernel/DriverStatusText.h"
#include "driver/kernel/KernelDriver.h"
#include "driver/kernel/WindowsVersion.h"

namespace driver::test {
namespace {

struct VersionCase {
    const char* name;
    std::uint32_t version;
    bool failRequest;
    const char* line;
};

class OpenJungoDriverTest : public DriverTest, public ::testing::WithParamInterface<VersionCase> {};

// The path lines, then the version between two lines of arrows with the
// version number as code; a refused version request still counts as loaded.
TEST_P(OpenJungoDriverTest, LogsThePathAndTheVersion) {
    const VersionCase& c = GetParam();
    standIn_->setDriverVersion(c.version);
    if (c.failRequest) standIn_->failRequests(kIoctlVersion, kStatusInvalidParameter, 1);
    // Setting a name other than the built-in one lets the test tell the two path lines apart: the
    // default line shows other, while the line for the driver in use still shows windrvr6.
    SetDriverDeviceName("other");

    ASSERT_TRUE(OpenJungoDriver());
    const std::string arrows(55, '>');
    const std::vector<LogEntry> log = Log();
    // Five entries are compared, counted from the end of the log. The size check must stop the
    // test first, because size() is unsigned and log.size() - 5 would wrap around on a shorter
    // log.
    ASSERT_GE(log.size(), 7u);
    const std::vector<LogEntry> expected = {
        {161028, "OpenJungoDriver says default driver is: \\\\.\\other"},
        {161028, "OpenJungoDriver says driver being used is: \\\\.\\windrvr6"},
        {1, arrows},
        {c.failRequest ? 0 : static_cast<std::int32_t>(c.version), c.line},
        {1, arrows}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Indexing from the end ignores whatever was logged earlier. With 7 entries, i from 0 to 4
        // reads entries 2 to 6.
        EXPECT_EQ(log[log.size() - 5 + i].code, expected[i].code) << i;
        EXPECT_EQ(log[log.size() - 5 + i].text, expected[i].text) << i;
    }
}

// The number holds the major version in hundreds and the minor in the rest: 1190 is 11 and 90. The
// minor part is printed without padding, so 1105 is 11 and 5 and reads 11.5, not 11.05.
const VersionCase kVersionCases[] = {
    {"TwoDecimals", 1190, false, "WINDRIVER Version 11.90"},
    {"NoLeadingZero", 1105, false, "WINDRIVER Version 11.5"},
    {"RefusedRequest", 1190, true, "WINDRIVER Version 0.0"},
};

INSTANTIATE_TEST_SUITE_P(Versions, OpenJungoDriverTest, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The steps build on each other: a second open must return the first handle, a release by a user
// must leave it open, and CloseDriverHandle alone ends it. The last open is checked just for
// validity, since a new handle may have any value.
TEST_F(DriverTest, OneSharedDeviceHandleUntilClosed) {
    const platform::Handle first = OpenDriverDevice();
    ASSERT_NE(first, platform::kInvalidHandle);
    EXPECT_EQ(OpenDriverDevice(), first);
    // Passing false says the caller does not own the handle, so this call has to leave the shared
    // device open for the others.
    CloseHandleIfOwned(first, false);
    EXPECT_EQ(OpenDriverDevice(), first) << "users never close it";
    EXPECT_TRUE(CloseDriverHandle());
    EXPECT_EQ(platform::ResolveHandle(first), nullptr);
    EXPECT_NE(OpenDriverDevice(), platform::kInvalidHandle) << "opened again after the close";
}

TEST_F(DriverTest, WithoutTheDriverModuleTheDriverIsNotLoaded) {
    SetDriverDeviceName("nosuchdriver");
    EXPECT_FALSE(IsDriverLoaded());
    EXPECT_EQ(OpenDriverDevice(), platform::kInvalidHandle);
    DriverVersionRecord record{};
    // The 7 is there to be overwritten. A record that began at 0 would pass even if the failed
    // query left it untouched.
    record.version = 7;
    EXPECT_EQ(GetDriverVersionRecord(&record)->version, 0u) << "zeroed by the query";
}

TEST(DriverDeviceNameTest, NameIsPrefixedAndCut) {
    EXPECT_EQ(SetDriverDeviceName(), "\\\\.\\windrvr6");
    const std::string longName(200, 'n');
    const std::string path = SetDriverDeviceName(longName);
    // The path is cut to 127 characters, prefix included: 4 for the prefix and 123 of the 200 name
    // characters.
    EXPECT_EQ(path.size(), 127u);
    EXPECT_EQ(path, "\\\\.\\" + longName.substr(0, 123));
    // The device name outlives the call that sets it, so the default is put back here; otherwise
    // later users in this process would open the long path.
    EXPECT_EQ(SetDriverDeviceName(kDefaultDriverName), "\\\\.\\windrvr6");
}

// The family is looked at as well as the major version: major 6 gives 4 for NT but 1 for platform
// id 0. Within NT, majors 4, 5 and 6 give 2, 3 and 4, and 10 shares the value 1 with the other
// families.
TEST(OsKindTest, KindsByFamilyAndMajorVersion) {
    struct Case {
        WindowsVersion version;
        int kind;
    };
    const Case cases[] = {{{kPlatformWin32Nt, 4, 0}, 2},       {{kPlatformWin32Nt, 5, 1}, 3},
                          {{kPlatformWin32Nt, 6, 1}, 4},       {{kPlatformWin32Nt, 10, 0}, 1},
                          {{kPlatformWin32Windows, 4, 10}, 1}, {{0, 6, 0}, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(OsKindOf(c.version), c.kind) << c.version.platformId << " " << c.version.major;
    EXPECT_EQ(GetOsKind(), 1) << "this system is NT 10.0";
}

TEST(DriverStatusTextTest, TextsOfKnownAndUnknownCodes) {
    // The texts are compared character for character, so their spelling is part of the
    // expectation. 0x20000009 lies between known codes of the same range and shows that a gap gets
    // the fallback text too.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x00000000, "Success"},
        {0xFFFFFFFF, "Invalid WinDriver handle"},
        {0x20000015, "Timeout expired"},
        {0x20000023, "Driver not installed"},
        {0xC0000011,
         "HC status: The host controller has set the Transaction Error (XactErr) bit in the "
         "transfer descriptor's status field"},
        {0x80000400,
         "USBD: Attempted to close enpoint/interface/configuration with outstanding transfer"},
        {0xC0050000,
         "USBD: The packet was not sent because the client submitted it too late to transmit"},
        {0x20000009, "Unrecognized error code"},
        {0x12345678, "Unrecognized error code"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(DriverStatusText(code), text) << std::hex << code;
}

}  // namespace
}  // namespace driver::test
