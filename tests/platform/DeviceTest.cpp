/*
 * Sends requests through device handles to a test module and checks how long that module stays
 * loaded. OpenDevice takes a Windows device path, loads the module it names and returns a handle;
 * DeviceIoControl passes a request to the module's own function. A handle and a resolved device
 * object each keep the module loaded, and the last to go frees it, which the tests watch with a
 * ModulePin. Each test must also end with as many open handles as it began with.
 */
#include "platform/Device.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ModulePin.h"
#include "modules/TestModules.h"
#include "platform/Module.h"

namespace platform {
namespace {

// Unescaped, this is the Windows device form: two backslashes, a dot, a backslash, then the name
// of the module to load.
constexpr char kTestDevicePath[] = "\\\\.\\Orvane_TestDevice";

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { handlesBefore_ = OpenHandleCount(); }
    // A handle that a test forgets to close fails that test here and does not disturb a later one.
    void TearDown() override { EXPECT_EQ(OpenHandleCount(), handlesBefore_); }

private:
    std::size_t handlesBefore_ = 0;
};

TEST_F(DeviceTest, RequestsReachTheDeviceModule) {
    const Handle device = OpenDevice(kTestDevicePath);
    ASSERT_NE(device, kInvalidHandle) << ModuleErrorText();
    ASSERT_TRUE(ResolveHandle(device));
    EXPECT_EQ(ResolveHandle(device)->Kind(), ObjectKind::Device);

    const char in[] = "frame";
    std::array<char, 16> out{};
    // An odd starting value, so that the check fails if the call never writes the count.
    std::uint32_t returned = 99;
    EXPECT_TRUE(DeviceIoControl(device, kTestDeviceEcho, in, sizeof in, out.data(), out.size(),
                                &returned));
    // The size is 6, not 5: the terminating null travels with the text.
    EXPECT_EQ(returned, sizeof in);
    EXPECT_STREQ(out.data(), "frame");

    std::uint32_t id = 0;
    EXPECT_TRUE(DeviceIoControl(device, kTestDeviceIdentity, nullptr, 0, &id, sizeof id, &returned));
    EXPECT_EQ(id, kTestDeviceId);
    EXPECT_EQ(returned, sizeof id);

    // The module's refusal comes back as false.
    std::uint16_t tooSmall = 0;
    // Two bytes of room for a four-byte id, which the module has to refuse.
    EXPECT_FALSE(DeviceIoControl(device, kTestDeviceIdentity, nullptr, 0, &tooSmall,
                                 sizeof tooSmall, &returned));
    EXPECT_FALSE(DeviceIoControl(device, 0x1234, nullptr, 0, nullptr, 0, &returned));
    // No count wanted: the module still gets somewhere to write it.
    EXPECT_TRUE(DeviceIoControl(device, kTestDeviceIdentity, nullptr, 0, &id, sizeof id, nullptr));

    EXPECT_TRUE(CloseHandle(device));
    EXPECT_FALSE(DeviceIoControl(device, kTestDeviceIdentity, nullptr, 0, &id, sizeof id,
                                 &returned));
}

TEST_F(DeviceTest, ModuleStaysLoadedUntilItsLastDeviceCloses) {
    ModulePin pin("Orvane_TestDevice");
    ASSERT_TRUE(pin.Valid());
    const Handle first = OpenDevice(kTestDevicePath);
    // The name differs only in case and still finds the same module, but each open gives a handle
    // of its own.
    const Handle second = OpenDevice("\\\\.\\ORVANE_TESTDEVICE");
    ASSERT_NE(first, kInvalidHandle);
    ASSERT_NE(second, kInvalidHandle);
    EXPECT_NE(first, second);

    EXPECT_TRUE(CloseHandle(first));
    std::uint32_t id = 0;
    std::uint32_t returned = 0;
    EXPECT_TRUE(DeviceIoControl(second, kTestDeviceIdentity, nullptr, 0, &id, sizeof id, &returned));
    EXPECT_EQ(id, kTestDeviceId);

    EXPECT_TRUE(CloseHandle(second));
    // The pin's own hold has to go first, or the module would stay mapped on its account.
    pin.Release();
    EXPECT_FALSE(pin.Mapped()) << "closing the last device frees the module";
}

TEST_F(DeviceTest, AResolvedDeviceKeepsItsModuleUntilLetGo) {
    ModulePin pin("Orvane_TestDevice");
    ASSERT_TRUE(pin.Valid());
    const Handle device = OpenDevice(kTestDevicePath);
    ASSERT_NE(device, kInvalidHandle);
    // This reference stands apart from the handle. Once the handle is closed, a request through it
    // fails, while one made on the object still reaches the module.
    auto kept = ResolveHandleAs<DeviceObject>(device);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(CloseHandle(device));

    std::uint32_t id = 0;
    EXPECT_FALSE(DeviceIoControl(device, kTestDeviceIdentity, nullptr, 0, &id, sizeof id, nullptr));
    EXPECT_TRUE(kept->Request(kTestDeviceIdentity, nullptr, 0, &id, sizeof id, nullptr));
    EXPECT_EQ(id, kTestDeviceId);

    kept.reset();
    pin.Release();
    EXPECT_FALSE(pin.Mapped()) << "the last holder frees the module";
}

TEST_F(DeviceTest, DoesNotOpenWithoutAModuleOrItsRequestFunction) {
    EXPECT_EQ(OpenDevice("\\\\.\\Orvane_NoSuchDriver"), kInvalidHandle);

    // A module without the request function is loaded, found wanting and freed.
    ModulePin pin("Orvane_TestMod");
    // The pin keeps the module loaded, so this function can still be called after the failed open.
    // Differences are compared because earlier loads may already have been counted.
    auto count = pin.Function<TestModEntryCountFunction>("TestModEntryCount");
    const int attaches = count(kModuleAttach);
    const int detaches = count(kModuleDetach);
    EXPECT_EQ(OpenDevice("\\\\.\\Orvane_TestMod"), kInvalidHandle);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "\"DeviceIoRequest\"", ModuleErrorText());
    EXPECT_EQ(count(kModuleAttach) - attaches, 1);
    EXPECT_EQ(count(kModuleDetach) - detaches, 1);
}

TEST_F(DeviceTest, RequestsOnOtherHandlesFail) {
    // An open handle, but of a module and not of a device: being open is not enough for a request.
    const Handle module = LoadModule("Orvane_TestDevice");
    ASSERT_NE(module, kInvalidHandle);
    std::uint32_t id = 0;
    std::uint32_t returned = 0;
    for (Handle handle : {module, kInvalidHandle, Handle{0}}) {
        EXPECT_FALSE(DeviceIoControl(handle, kTestDeviceIdentity, nullptr, 0, &id, sizeof id,
                                     &returned));
    }
    // None of the three refused requests may have written to the output buffer.
    EXPECT_EQ(id, 0u);
    EXPECT_TRUE(FreeModule(module));
}

}  // namespace
}  // namespace platform
