#pragma once

#include <cstddef>
#include <cstdint>

namespace setup {

// The controlling server's shared mapping "ORVANEServerMemory" (64,000
// bytes) through which a client process reaches its Tarn: the bit-sync
// library's shared-memory link writes the requests and the client
// parameters; the server side (the card driver library in the server
// process) answers the requests and writes the message slots, the system
// parameters and the frame-lock records. Little-endian, fixed offsets;
// record i belongs to link index i (0 or 1).

inline constexpr int kTarnClientLinks = 2;
inline constexpr std::size_t kTarnClientBlockBytes = 64000;
inline constexpr std::size_t kTarnSetupCopyBytes = 76;

struct TarnClientRequest {  // the exchange record, at 0
    std::uint32_t type;     // written by the client; 0 once the server has answered
    std::uint8_t zero;
    std::uint8_t link;      // the requester's link index
    std::uint8_t value;     // the byte to write
    std::uint8_t reserved;
    std::uint32_t status;  // 0 = success
    std::uint32_t answer;  // a read byte (low byte), or the clock counter
    std::uint32_t flag;    // byte transfers: the server's result; clock counter: valid
};

struct TarnClientMessage {  // a server-to-client message slot
    std::uint32_t type;     // 1 close, 5 load the bit synchronizer, 6 idle, ...
    std::uint32_t wParam;
    std::uint32_t lParam;
    std::uint32_t option;
};

struct TarnSysParamRecord {
    std::int32_t p1;
    std::uint8_t index;
    std::uint8_t reserved0[3];
    std::int32_t p3;
    std::int32_t p4;
    std::uint8_t result;
    std::uint8_t reserved1[3];
    std::int32_t p5;
};

struct TarnFrameLockRecord {
    std::int32_t valueA;
    std::int32_t reserved0;
    std::int32_t flagA;
    std::int32_t flagB;
    std::int32_t valueC;
    std::int32_t reserved1;
    std::uint64_t valueD;
    std::uint8_t filled;  // the record's result byte
    std::uint8_t reserved2[7];
};

// 12 bytes a record, packed: a 64-bit value, then a 32-bit word.
struct TarnClientParamRecord {
    std::uint8_t value[8];
    std::uint8_t word[4];
};

struct TarnClientBlock {
    TarnClientRequest request;
    std::uint8_t reserved0[0x1000 - sizeof(TarnClientRequest)];
    TarnClientMessage messages[kTarnClientLinks];
    std::uint8_t reserved1[5376 - 0x1000 - kTarnClientLinks * sizeof(TarnClientMessage)];
    TarnSysParamRecord sysParams[kTarnClientLinks];
    std::uint8_t reserved2[9472 - 5376 - kTarnClientLinks * sizeof(TarnSysParamRecord)];
    TarnFrameLockRecord frameLock[kTarnClientLinks];
    std::uint8_t reserved3[13644 - 9472 - kTarnClientLinks * sizeof(TarnFrameLockRecord)];
    std::uint8_t setupCopy[kTarnSetupCopyBytes];
    std::uint8_t reserved4[0x4000 - 13644 - kTarnSetupCopyBytes];
    std::uint8_t busy;  // 1 while a client exchange is under way
    std::uint8_t reserved5[17664 - 0x4000 - 1];
    TarnClientParamRecord clientParams[kTarnClientLinks];
    std::uint8_t reserved6[kTarnClientBlockBytes - 17664 -
                           kTarnClientLinks * sizeof(TarnClientParamRecord)];
};

static_assert(sizeof(TarnClientRequest) == 20);
static_assert(offsetof(TarnClientRequest, link) == 5);
static_assert(offsetof(TarnClientRequest, value) == 6);
static_assert(offsetof(TarnClientRequest, status) == 8);
static_assert(offsetof(TarnClientRequest, answer) == 12);
static_assert(offsetof(TarnClientRequest, flag) == 16);
static_assert(sizeof(TarnClientMessage) == 16);
static_assert(offsetof(TarnClientMessage, wParam) == 4);
static_assert(offsetof(TarnClientMessage, lParam) == 8);
static_assert(offsetof(TarnClientMessage, option) == 12);
static_assert(sizeof(TarnSysParamRecord) == 24);
static_assert(offsetof(TarnSysParamRecord, index) == 4);
static_assert(offsetof(TarnSysParamRecord, p3) == 8);
static_assert(offsetof(TarnSysParamRecord, p4) == 12);
static_assert(offsetof(TarnSysParamRecord, result) == 16);
static_assert(offsetof(TarnSysParamRecord, p5) == 20);
static_assert(sizeof(TarnFrameLockRecord) == 40);
static_assert(offsetof(TarnFrameLockRecord, flagA) == 8);
static_assert(offsetof(TarnFrameLockRecord, flagB) == 12);
static_assert(offsetof(TarnFrameLockRecord, valueC) == 16);
static_assert(offsetof(TarnFrameLockRecord, valueD) == 24);
static_assert(offsetof(TarnFrameLockRecord, filled) == 32);
static_assert(sizeof(TarnClientParamRecord) == 12);
static_assert(offsetof(TarnClientParamRecord, word) == 8);
static_assert(offsetof(TarnClientBlock, messages) == 0x1000);
static_assert(offsetof(TarnClientBlock, sysParams) == 5376);
static_assert(offsetof(TarnClientBlock, frameLock) == 9472);
static_assert(offsetof(TarnClientBlock, setupCopy) == 13644);
static_assert(offsetof(TarnClientBlock, busy) == 0x4000);
static_assert(offsetof(TarnClientBlock, clientParams) == 17664);
static_assert(sizeof(TarnClientBlock) == kTarnClientBlockBytes);

}  // namespace setup
