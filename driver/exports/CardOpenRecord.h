#pragma once

// The record OrvaneOpen fills for its caller: per card its channels,
// daughter cards and channel EEPROM values, and per channel the frame
// buffer and frame event the caller then reads and waits on. The caller
// owns the record; its layout is fixed (little-endian, 4,680 bytes) because
// the program binds it by name from another module.
//
// The two 32-bit words that carried the buffer's address and the event's
// handle hold platform handles: platform::ResolveAddress gives the buffer,
// platform::WaitForObject waits on the event.

#include <cstddef>
#include <cstdint>

namespace driver {

inline constexpr int kOpenRecordCards = 8;
inline constexpr int kOpenRecordPositions = 2;  // channel A, channel B
inline constexpr int kOpenRecordFilterWords = 16;

// Channel A fields sit at index 0, channel B at index 1 wherever the two
// have the same form.
struct CardOpenCardBlock {
    std::int32_t CardKind;                           // always 2
    std::int32_t ChannelMode[kOpenRecordPositions];  // 1 present, 0 absent
    std::uint8_t DaughterDetectedA;
    std::uint8_t Reserved13[3];
    std::int32_t DaughterModelA;  // 0 none, 1-4 Pell kinds, 5 Wend, 6 Tarnix
    std::uint8_t SpecialStatusCapableA;
    std::uint8_t Reserved21[3];
    std::int32_t HighestInputSourceA;  // 11 with a Pell bit synchronizer
    std::uint8_t ConfidenceCapableA;
    std::uint8_t DaughterDetectedB;
    std::uint8_t SpecialStatusCapableB;
    std::uint8_t ConfidenceCapableB;
    std::uint8_t Reserved32[16];
    std::int32_t DaughterModelB;
    std::int32_t HighestInputSourceB;
    std::uint8_t Reserved56[56];
    std::uint8_t ExtendedBertA;
    std::uint8_t Reserved113[3];
    // Channel EEPROM words as the card read them, for the program to interpret.
    std::uint32_t EepromWord3[kOpenRecordPositions];
    std::uint32_t EepromWord15[kOpenRecordPositions];
    std::uint8_t Reserved132[4];
    double EepromWords16To31[kOpenRecordPositions][kOpenRecordFilterWords];
    double EepromWord66[kOpenRecordPositions];
    double EepromWord152[kOpenRecordPositions];
    std::uint8_t Reserved424[80];
};

struct CardOpenChannelWords {
    std::uint32_t FrameBuffer;  // handle of the 128 KB frame buffer's address
    std::uint32_t FrameEvent;   // handle of the auto-reset frame event
    std::uint32_t BufferBytes;  // 0x20000
    std::uint32_t BlockBytes;   // the block the loaded setup makes
    std::uint32_t Word4;        // always 10
};

struct CardOpenChannelArea {
    CardOpenChannelWords Words;
    std::uint32_t Reserved[5];
};

struct CardOpenRecord {
    CardOpenCardBlock Cards[kOpenRecordCards];
    std::int32_t NumCards;  // written only when a card exists
    CardOpenChannelArea Channels[kOpenRecordCards][kOpenRecordPositions];
    std::uint8_t Reserved4676[4];
};

inline constexpr std::int32_t kOpenRecordCardKind = 2;
inline constexpr std::uint32_t kOpenRecordWord4 = 10;

static_assert(sizeof(CardOpenCardBlock) == 504);
static_assert(offsetof(CardOpenCardBlock, CardKind) == 0);
static_assert(offsetof(CardOpenCardBlock, ChannelMode) == 4);
static_assert(offsetof(CardOpenCardBlock, ChannelMode) + sizeof(std::int32_t) == 8);
static_assert(offsetof(CardOpenCardBlock, DaughterDetectedA) == 12);
static_assert(offsetof(CardOpenCardBlock, DaughterModelA) == 16);
static_assert(offsetof(CardOpenCardBlock, SpecialStatusCapableA) == 20);
static_assert(offsetof(CardOpenCardBlock, HighestInputSourceA) == 24);
static_assert(offsetof(CardOpenCardBlock, ConfidenceCapableA) == 28);
static_assert(offsetof(CardOpenCardBlock, DaughterDetectedB) == 29);
static_assert(offsetof(CardOpenCardBlock, SpecialStatusCapableB) == 30);
static_assert(offsetof(CardOpenCardBlock, ConfidenceCapableB) == 31);
static_assert(offsetof(CardOpenCardBlock, DaughterModelB) == 48);
static_assert(offsetof(CardOpenCardBlock, HighestInputSourceB) == 52);
static_assert(offsetof(CardOpenCardBlock, ExtendedBertA) == 112);
static_assert(offsetof(CardOpenCardBlock, EepromWord3) == 116);
static_assert(offsetof(CardOpenCardBlock, EepromWord3) + sizeof(std::uint32_t) == 120);
static_assert(offsetof(CardOpenCardBlock, EepromWord15) == 124);
static_assert(offsetof(CardOpenCardBlock, EepromWord15) + sizeof(std::uint32_t) == 128);
static_assert(offsetof(CardOpenCardBlock, EepromWords16To31) == 136);
static_assert(offsetof(CardOpenCardBlock, EepromWords16To31) + sizeof(double[16]) == 264);
static_assert(offsetof(CardOpenCardBlock, EepromWord66) == 392);
static_assert(offsetof(CardOpenCardBlock, EepromWord66) + sizeof(double) == 400);
static_assert(offsetof(CardOpenCardBlock, EepromWord152) == 408);
static_assert(offsetof(CardOpenCardBlock, EepromWord152) + sizeof(double) == 416);

static_assert(sizeof(CardOpenChannelWords) == 20);
static_assert(offsetof(CardOpenChannelWords, FrameBuffer) == 0);
static_assert(offsetof(CardOpenChannelWords, FrameEvent) == 4);
static_assert(offsetof(CardOpenChannelWords, BufferBytes) == 8);
static_assert(offsetof(CardOpenChannelWords, BlockBytes) == 12);
static_assert(offsetof(CardOpenChannelWords, Word4) == 16);
static_assert(sizeof(CardOpenChannelArea) == 40);

static_assert(sizeof(CardOpenRecord) == 4680);
static_assert(offsetof(CardOpenRecord, Cards) == 0);
static_assert(offsetof(CardOpenRecord, NumCards) == 4032);
static_assert(offsetof(CardOpenRecord, Channels) == 4036);
// Card i's channel area at 4036 + 80 i: channel A words 0-4, channel B words 10-14.
static_assert(sizeof(CardOpenRecord::Channels[0]) == 80);

}  // namespace driver
