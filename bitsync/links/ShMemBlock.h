#pragma once

// The controlling server's shared mapping "ORVANEServerMemory" (64,000
// bytes) as the shared-memory link uses it. The card driver library in the
// server process serves the other side. Little-endian, fixed offsets.

#include <cstddef>
#include <cstdint>

namespace bitsync {

inline constexpr const char* kServerMemoryName = "ORVANEServerMemory";
inline constexpr std::size_t kServerMemoryBytes = 64000;
inline constexpr const char* kToServerEventName = "toserverfromclient_event";
inline constexpr const char* kSharedMemMutexName = "TARNSharedMemMutex";
inline constexpr int kShMemLinks = 2;
inline constexpr std::size_t kSetupCopyBytes = 76;

// Request types the client writes; 0 once the server has answered.
inline constexpr std::uint32_t kRequestAnswered = 0;
inline constexpr std::uint32_t kRequestWriteByte = 8;
inline constexpr std::uint32_t kRequestReadByte = 9;
inline constexpr std::uint32_t kRequestClockCounter = 12;
inline constexpr std::uint32_t kRequestSetupCopy = 13;

// Message-slot types the server writes.
inline constexpr std::uint32_t kMessageClose = 1;
inline constexpr std::uint32_t kMessageShowParams = 2;
inline constexpr std::uint32_t kMessageNotTopMost = 3;
inline constexpr std::uint32_t kMessageForeground = 4;
inline constexpr std::uint32_t kMessageLoadBitsync = 5;
inline constexpr std::uint32_t kMessageIdle = 6;

// The window messages the listener posts to the client window.
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmTarnShowParams = 0x5401;
inline constexpr std::uint32_t kWmTarnNotTopMost = 0x5402;
inline constexpr std::uint32_t kWmTarnForeground = 0x5403;
inline constexpr std::uint32_t kWmTarnSetupCopy = 0x5404;
inline constexpr std::uint32_t kWmTarnLoadBitsync = 0x5405;

struct ShMemRequest {  // at 0: the exchange record
    std::uint32_t type;
    std::uint8_t zero;
    std::uint8_t link;
    std::uint8_t value;
    std::uint8_t reserved;
    std::uint32_t status;  // 0 = success
    std::uint32_t answer;  // read byte: its low byte; clock counter: the counter
    std::uint32_t flag;    // byte transfers: the server's result (not 0 = done); clock counter: valid
};

struct ShMemMessage {  // a server-to-client slot
    std::uint32_t type;
    std::uint32_t wParam;
    std::uint32_t lParam;
    std::uint32_t option;
};

struct ShMemSysParams {
    std::int32_t p1;
    std::uint8_t p2;
    std::uint8_t reserved0[3];
    std::int32_t p3;
    std::int32_t p4;
    std::uint8_t result;
    std::uint8_t reserved1[3];
    std::int32_t p5;
};

struct ShMemFrameLock {
    std::int32_t valueA;
    std::int32_t reserved0;
    std::int32_t flagA;
    std::int32_t flagB;
    std::int32_t valueC;
    std::int32_t reserved1;
    std::uint64_t valueD;
    std::uint8_t result;
    std::uint8_t reserved2[7];
};

struct ShMemClientParams {
    std::uint8_t bytes[12];
};

struct ShMemBlock {
    ShMemRequest request;
    std::uint8_t reserved0[0x1000 - sizeof(ShMemRequest)];
    ShMemMessage messages[kShMemLinks];
    std::uint8_t reserved1[5376 - 0x1000 - kShMemLinks * sizeof(ShMemMessage)];
    ShMemSysParams sysParams[kShMemLinks];
    std::uint8_t reserved2[9472 - 5376 - kShMemLinks * sizeof(ShMemSysParams)];
    ShMemFrameLock frameLock[kShMemLinks];
    std::uint8_t reserved3[13644 - 9472 - kShMemLinks * sizeof(ShMemFrameLock)];
    std::uint8_t setupCopy[kSetupCopyBytes];
    std::uint8_t reserved4[0x4000 - 13644 - kSetupCopyBytes];
    std::uint8_t busy;
    std::uint8_t reserved5[17664 - 0x4000 - 1];
    ShMemClientParams clientParams[kShMemLinks];
    std::uint8_t reserved6[kServerMemoryBytes - 17664 - kShMemLinks * sizeof(ShMemClientParams)];
};

static_assert(sizeof(ShMemRequest) == 20);
static_assert(offsetof(ShMemRequest, link) == 5);
static_assert(offsetof(ShMemRequest, value) == 6);
static_assert(offsetof(ShMemRequest, status) == 8);
static_assert(offsetof(ShMemRequest, answer) == 12);
static_assert(offsetof(ShMemRequest, flag) == 16);
static_assert(sizeof(ShMemMessage) == 16);
static_assert(sizeof(ShMemSysParams) == 24);
static_assert(offsetof(ShMemSysParams, p2) == 4);
static_assert(offsetof(ShMemSysParams, p3) == 8);
static_assert(offsetof(ShMemSysParams, p4) == 12);
static_assert(offsetof(ShMemSysParams, result) == 16);
static_assert(offsetof(ShMemSysParams, p5) == 20);
static_assert(sizeof(ShMemFrameLock) == 40);
static_assert(offsetof(ShMemFrameLock, flagA) == 8);
static_assert(offsetof(ShMemFrameLock, flagB) == 12);
static_assert(offsetof(ShMemFrameLock, valueC) == 16);
static_assert(offsetof(ShMemFrameLock, valueD) == 24);
static_assert(offsetof(ShMemFrameLock, result) == 32);
static_assert(sizeof(ShMemClientParams) == 12);
static_assert(offsetof(ShMemBlock, messages) == 0x1000);
static_assert(offsetof(ShMemBlock, sysParams) == 5376);
static_assert(offsetof(ShMemBlock, frameLock) == 9472);
static_assert(offsetof(ShMemBlock, setupCopy) == 13644);
static_assert(offsetof(ShMemBlock, busy) == 0x4000);
static_assert(offsetof(ShMemBlock, clientParams) == 17664);
static_assert(sizeof(ShMemBlock) == kServerMemoryBytes);

}  // namespace bitsync
