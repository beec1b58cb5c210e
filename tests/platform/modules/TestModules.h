#pragma once

// What the test modules export, shared by the modules and the tests that
// load them (the tests look the functions up by name).

#include <cstdint>

#include "platform/Handles.h"

// Orvane_TestMod: counts its entry calls and trades handles with its loader.
using TestModEntryCountFunction = int (*)(int reason);  // "TestModEntryCount"
using TestModMakeHandleFunction = platform::Handle (*)();  // "TestModMakeHandle"
using TestModResolveFunction = void* (*)(platform::Handle);  // "TestModResolve"
using TestModMakeEventFunction = platform::Handle (*)();  // "TestModMakeEvent": auto-reset, clear
using TestModSetEventFunction = int (*)(platform::Handle);  // "TestModSetEvent"
using TestModWaitFunction = platform::WaitResult (*)(platform::Handle, std::uint32_t);  // "TestModWait"
// "TestModMarker": an exported int whose address TestModMakeHandle registers.

// Orvane_TestRefuse: refuses to attach; "TestRefuseEntryCount" as above.

// Orvane_TestPlain: no entry of its own, but uses Orvane_TestMod, which has.
using TestPlainSeenAttachesFunction = int (*)();  // "TestPlainSeenAttaches"

// Orvane_TestDevice: a device module without an entry.
inline constexpr std::uint32_t kTestDeviceEcho = 0x00222000;      // out := in
inline constexpr std::uint32_t kTestDeviceIdentity = 0x00222004;  // out := kTestDeviceId
inline constexpr std::uint32_t kTestDeviceId = 0x0500B00B;

#define TEST_MODULE_API extern "C" ORVANE_MODULE_EXPORT
