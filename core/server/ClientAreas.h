#pragma once

// The Sarvex server's named objects for one client program and the layouts
// of its two mappings. The server makes them; the program opens them. Both
// sides read each other's bytes, so the layouts are packed, little-endian and
// fixed; the program and the stand-in server use these definitions alone.

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <string>

#include "common/options/ClientPrograms.h"
#include "core/cards/StatusArea.h"

namespace core::server {

// This program is always client 2 of the server.
inline constexpr int kOrvaneClientNumber = 2;
inline constexpr int kServerClients = common::options::kClientProgramKinds;
inline constexpr int kServerStreams = cards::kMaxStreams;
inline constexpr std::size_t kProjectNameBytes = 64;
// The message codes the server sends; any other value is not a message.
inline constexpr std::uint32_t kFirstServerCode = 1;
inline constexpr std::uint32_t kLastServerCode = 10;

#pragma pack(push, 1)

struct ClientProcessArea {
    std::uint32_t CreatorReserved;
    std::uint32_t ClientProcessId;  // the program's, written when it opens the mapping
    std::uint8_t Reserved8[4];
    std::int32_t Width;  // the main window's place, from the server
    std::int32_t Left;
    std::int32_t Top;
    std::uint8_t Minimised;
    std::uint8_t Reserved25[5];
    std::uint32_t MessageCode;      // 1-10, 0 none
    std::uint32_t MessageCodeCopy;  // a code counts only when both agree
    std::uint8_t PlaybackShown[kServerClients][kServerStreams];
    char ProjectSetupNames[kServerClients][kServerStreams][kProjectNameBytes];
    cards::StatusArea Status;  // this client's; its first byte is set by the program
    std::uint8_t Reserved[65'535];
};

struct ClientWriteArea {
    std::uint32_t Height;
    std::uint32_t AppState;
    std::uint8_t Playback;
    std::uint8_t Closing;  // 1 once the program is closing
    std::uint8_t Alive;    // 1 while the program's state is not closed
    std::uint32_t Heartbeat;
    std::uint32_t Acknowledged;  // messages taken
};

#pragma pack(pop)

static_assert(offsetof(ClientProcessArea, CreatorReserved) == 0);
static_assert(offsetof(ClientProcessArea, ClientProcessId) == 4);
static_assert(offsetof(ClientProcessArea, Width) == 12);
static_assert(offsetof(ClientProcessArea, Left) == 16);
static_assert(offsetof(ClientProcessArea, Top) == 20);
static_assert(offsetof(ClientProcessArea, Minimised) == 24);
static_assert(offsetof(ClientProcessArea, MessageCode) == 30);
static_assert(offsetof(ClientProcessArea, MessageCodeCopy) == 34);
static_assert(offsetof(ClientProcessArea, PlaybackShown) == 38);
static_assert(offsetof(ClientProcessArea, ProjectSetupNames) == 150);
static_assert(offsetof(ClientProcessArea, Status) == cards::kStatusAreaServerOffset);
static_assert(cards::kStatusAreaServerOffset == 7318);
static_assert(sizeof(ClientProcessArea) == 17'115'954);

// Where stream c's channel block lies in the mapping.
inline constexpr std::size_t ChannelBlockOffset(int stream) {
    return offsetof(ClientProcessArea, Status) + offsetof(cards::StatusArea, Streams) +
           static_cast<std::size_t>(stream) * sizeof(cards::StreamChannelBlock);
}
static_assert(ChannelBlockOffset(0) == 8427);
static_assert(ChannelBlockOffset(1) == 8427 + 2'130'249);
static_assert(ChannelBlockOffset(7) == 8427 + 7 * 2'130'249);
static_assert(ChannelBlockOffset(7) + sizeof(cards::StreamChannelBlock) <=
              offsetof(ClientProcessArea, Reserved));

static_assert(offsetof(ClientWriteArea, Height) == 0);
static_assert(offsetof(ClientWriteArea, AppState) == 4);
static_assert(offsetof(ClientWriteArea, Playback) == 8);
static_assert(offsetof(ClientWriteArea, Closing) == 9);
static_assert(offsetof(ClientWriteArea, Alive) == 10);
static_assert(offsetof(ClientWriteArea, Heartbeat) == 11);
static_assert(offsetof(ClientWriteArea, Acknowledged) == 15);
static_assert(sizeof(ClientWriteArea) == 19);

// The names of client n's objects (n in decimal, no padding).
std::string ClientProcessAreaName(int client);
std::string ClientWriteAreaName(int client);
std::string ServerEventName(int client);
std::string DataEventName(int client, int stream);
// Made by the server for each stream too; the program opens it but never sets it.
std::string NonSerialEventName(int client, int stream);

// The unaligned words of the areas, read and written whole by value.
inline std::uint32_t LoadWord(const void* field) {
    std::uint32_t value;
    __builtin_memcpy(&value, field, sizeof value);
    return value;
}
inline void StoreWord(void* field, std::uint32_t value) {
    __builtin_memcpy(field, &value, sizeof value);
}

// The flag bytes, which more than one thread or process reads and writes.
inline std::uint8_t LoadByte(const std::uint8_t& field) {
    return std::atomic_ref<const std::uint8_t>(field).load(std::memory_order_relaxed);
}
inline void StoreByte(std::uint8_t& field, std::uint8_t value) {
    std::atomic_ref<std::uint8_t>(field).store(value, std::memory_order_relaxed);
}

}  // namespace core::server
