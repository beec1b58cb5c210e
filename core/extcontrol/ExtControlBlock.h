#pragma once

// The block an external controller shares with the program: it writes a
// stream number, a command and, for the write commands, setup records, sets
// the event, and reads the program's acknowledgement back. Other programs
// map it by name, so its size and every offset are fixed; integers are
// little-endian.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "setup/BitsyncSetupRecord.h"
#include "setup/DecomSetupRecord.h"
#include "setup/IrigSetupRecord.h"
#include "setup/WendRecords.h"

namespace core::extcontrol {

inline constexpr const char* kExtControlMemoryName = "ORVANE EXT CONT SHARED MEMORY";
inline constexpr const char* kExtControlEventName = "ORVANE EXT CONT SHARED EVENT";

inline constexpr std::size_t kExtControlReservedBytes = 2052;

// Every member is 4-byte aligned and lies where the next would fall, so the
// record has no padding (the checks below hold it so).
struct ExtControlBlock {
    std::int32_t Stream;  // 0-7
    std::int32_t Cmd;     // 1-16
    std::int32_t CmdAck;  // written by the program
    setup::DecomSetupRecord Decom;
    setup::BitsyncSetupRecord Bitsync;
    setup::IrigSetupRecord Irig;
    setup::WendSetupRecord Wend;
    std::uint8_t Reserved[kExtControlReservedBytes];
};

static_assert(sizeof(ExtControlBlock) == 264'528);
static_assert(offsetof(ExtControlBlock, Stream) == 0);
static_assert(offsetof(ExtControlBlock, Cmd) == 4);
static_assert(offsetof(ExtControlBlock, CmdAck) == 8);
static_assert(offsetof(ExtControlBlock, Decom) == 12);
static_assert(sizeof(setup::DecomSetupRecord) == 262'368);
static_assert(offsetof(ExtControlBlock, Bitsync) == 262'380);
static_assert(offsetof(ExtControlBlock, Irig) == 262'416);
static_assert(offsetof(ExtControlBlock, Wend) == 262'436);
static_assert(offsetof(ExtControlBlock, Reserved) == 262'476);

// The commands and acknowledgements.
enum ExtControlCmd : std::int32_t {
    kCmdLoadDecom = 1,
    kCmdLoadBitsync = 2,
    kCmdLoadIrig = 3,
    kCmdLoadWend = 4,
    kCmdLoadAll = 5,
    kCmdFlushAndStart = 6,
    kCmdDumpBuffers = 7,
    kCmdStart = 8,
    kCmdReadDecom = 9,
    kCmdReadBitsync = 10,
    kCmdReadIrig = 11,
    kCmdReadWend = 12,
    kCmdWriteDecom = 13,
    kCmdWriteBitsync = 14,
    kCmdWriteIrig = 15,
    kCmdWriteWend = 16,
};

inline constexpr std::int32_t kFirstCmd = kCmdLoadDecom;
inline constexpr std::int32_t kLastCmd = kCmdWriteWend;

enum ExtControlAck : std::int32_t {
    kAckAccepted = 1,
    kAckProjectLoaded = 2,
    kAckStreamInBertMode = 2,  // refused for now, as with a project loaded
    kAckBadCommand = 3,        // outside 1-16, or the stream lacks the device it needs
    kAckBadStream = 4,
    kAckInvalidSetup = 5,
};

// The three numbers as the other side left them, each read once, and the
// acknowledgement stored last, after any record a command copies into the
// block: the side that sees it sees the record too.
inline std::int32_t ReadField(const std::int32_t& field) {
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(field))
        .load(std::memory_order_acquire);
}

inline void WriteField(std::int32_t& field, std::int32_t value) {
    std::atomic_ref<std::int32_t>(field).store(value, std::memory_order_release);
}

}  // namespace core::extcontrol
