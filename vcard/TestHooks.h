#pragma once

// The stand-in kernel driver's test interface: functions that the module
// "windrvr6" exports beside ModuleEntry and DeviceIoRequest. Tests load the
// module (platform::LoadModule("windrvr6"), which also keeps it attached)
// and look each function up by the name in its comment. Card numbers count
// the virtual cards from 0 in PCI scan order.

#include <cstdint>

// Areas of a card that tests read and set.
inline constexpr int kVcardConfigSpace = 0;      // PCI configuration bytes
inline constexpr int kVcardBridgeRegisters = 1;  // the bridge's local registers (as stored)
inline constexpr int kVcardFrameMemory = 2;      // frame memory, channel c at c x 0x20000
inline constexpr int kVcardCardRegisters =
    3;  // card registers: read = last written, set = what reads answer

// Live objects, for leak checks and for waiting on a pending interrupt wait.
inline constexpr int kVcardLiveRegistrations = 0;
inline constexpr int kVcardLiveDmaLocks = 1;
inline constexpr int kVcardLivePlugIns = 2;
inline constexpr int kVcardLiveEnabledInterrupts = 3;
inline constexpr int kVcardLivePendingWaits = 4;
inline constexpr int kVcardLiveFrameThreads = 5;  // the frame generator's thread (0 or 1)

extern "C" {
// "VcardLoadCards": replaces the virtual cards by those the text describes
// (the virtual-card file format). 0 on success; -1 for a text that does not
// parse (VcardLastError says why), -2 while a card is registered or a DMA
// buffer locked.
using VcardLoadCardsFunction = int (*)(const char* text);
// "VcardLoadCardFile": as VcardLoadCards, from a file (a missing file: no cards).
using VcardLoadCardFileFunction = int (*)(const char* path);
// "VcardLastError": why the last load failed (also the attach's file), or "".
using VcardLastErrorFunction = const char* (*)();
// "VcardCardCount".
using VcardCardCountFunction = int (*)();

// "VcardInjectBlock": puts `bytes` (at most 0x20000) into the channel's frame
// window and, when the channel's interrupt is enabled (card register 13 bit
// 7) and the bridge passes interrupts (register 0x68 bits 8 and 11), raises
// the card's interrupt. 1 when an enabled kernel interrupt received it, 0
// when not, -1 for a bad card or channel.
using VcardInjectBlockFunction = int (*)(int card, int channel, const void* data,
                                         std::uint32_t bytes);
// A channel runs its format once the driver has loaded it and started the
// channel (register 8 bit 7 and register 13 bit 7, card registered); see
// vcard/README.md for what a generated block holds.
// "VcardSetBitRate": the bits per second that reach the channel (at first
// the card file's bit-rate, default 0: no signal, so blocks come only when
// free-running or injected). 1 on success, 0 for a bad card or channel. A
// running channel starts afresh.
using VcardSetBitRateFunction = int (*)(int card, int channel, std::uint32_t bitsPerSecond);
// "VcardSetFreeRunning": with 1 the channel ignores its rate and makes its
// next block whenever a wait on its card's interrupt has nothing to deliver
// (as fast as the consumer takes them). 1 on success, 0 for a bad card or channel.
using VcardSetFreeRunningFunction = int (*)(int card, int channel, int on);
// "VcardBlockCount": blocks the channel made on its own since the cards were
// loaded (blocks held for the consumer and blocks lost count too, though they
// have not reached the window); -1 for a bad card or channel.
using VcardBlockCountFunction = std::int64_t (*)(int card, int channel);
// "VcardAdvanceFrameClock": moves the clock that paces and time-tags the
// generated blocks ahead, as if the generator had been held up that long.
using VcardAdvanceFrameClockFunction = void (*)(std::uint64_t microseconds);
// "VcardSetBertCounts": the channel's clock counter (the bits counted, 24
// bits), BERT error count (20 bits) and status flags (bits 5-7), read from
// registers 5-7 and 1-3 after the next clock-counter latch. 1 on success, 0
// for a bad card or channel.
using VcardSetBertCountsFunction = int (*)(int card, int channel, std::uint32_t bits,
                                           std::uint32_t errors, std::uint8_t flags);

// "VcardCutShortWaits": the pending (or next) wait on each enabled interrupt
// of the card returns with stop state 2. Returns how many interrupts were marked.
using VcardCutShortWaitsFunction = int (*)(int card);

// "VcardFailDmaTransfers": the card's next `count` DMA starts never complete.
using VcardFailDmaTransfersFunction = int (*)(int card, int count);
// "VcardHoldDma": with `command` 1 the card's next DMA transfer, once its
// bytes are in host memory, keeps its request from returning (the driver
// has moved the block but not yet counted or announced it) until a call
// with 0 lets it go; 2 answers 1 while a transfer is held, else 0. None of
// them waits for the stand-in's lock, which the held request keeps. -1 for
// a bad card or command.
using VcardHoldDmaFunction = int (*)(int card, int command);
// "VcardSetDaughterBehaviour": how the channel's daughter card answers over
// the strobe link (vcard/DaughterResponder.h: 0 as its kind, 1 silent, 2 the
// next `parameter` status reads busy, 3 replies cut to `parameter` bytes, 4
// configuration kind byte `parameter`). 1 on success, 0 for a bad card,
// channel or behaviour.
// Also 5: status lock bits 0-1 read `parameter`; 6: EEPROM word 1 (the Pell
// FSP option word) reads `parameter`; both otherwise answer as the kind.
using VcardSetDaughterBehaviourFunction = int (*)(int card, int channel, int behaviour,
                                                  std::uint32_t parameter);
// The Tarn on a card's channel A (card file `daughter-a = tarn`); each
// answers 1 on success, 0 for a bad card, a card without a Tarn or a bad
// argument. "VcardSetTarnBehaviour": how it answers on its byte link
// (vcard/TarnResponder.h: 0 as it should, 1 silent, 2 each reply byte ready
// only after `parameter` status polls, 3 replies name command `parameter`,
// 4 never room for a byte). "VcardSetTarnStatus": locked or not, and the
// routing base value that register 0x0109 answers. "VcardTarnRouting": with
// set 1 replaces its 10 routing bytes, with 0 copies them out.
// "VcardTarnPcmOutput": selector << 8 | value of the last PCM output
// write; -1 before any (or without a Tarn).
using VcardSetTarnBehaviourFunction = int (*)(int card, int behaviour, std::uint32_t parameter);
using VcardSetTarnStatusFunction = int (*)(int card, int locked, std::uint16_t baseValue);
using VcardTarnRoutingFunction = int (*)(int card, std::uint8_t* bytes, int set);
using VcardTarnPcmOutputFunction = std::int32_t (*)(int card);
// "VcardSetWendStatus": the 15 bytes the channel's Wend demodulator answers
// to every later status request (0x20). 1 on success, 0 for a bad card or
// channel or a null pointer.
using VcardSetWendStatusFunction = int (*)(int card, int channel, const std::uint8_t* bytes);
// "VcardTraceBridgeWrites": with 1 the card starts (afresh) to record the
// writes to its bridge registers through address space 1; 0 stops and
// clears. 1 on success, 0 for a bad card.
using VcardTraceBridgeWritesFunction = int (*)(int card, int on);
// "VcardBridgeWrites": copies up to `maxEntries` recorded writes, in order,
// as three words each (offset, byte count, value); how many, -1 for a bad
// card. At most 4,096 writes are recorded.
using VcardBridgeWritesFunction = int (*)(int card, std::uint32_t* entries, int maxEntries);
// "VcardTraceCardWrites" / "VcardCardWrites": the same for the writes to the
// card's registers (address space 3; offset = channel x 64 + register).
using VcardTraceCardWritesFunction = int (*)(int card, int on);
using VcardCardWritesFunction = int (*)(int card, std::uint32_t* entries, int maxEntries);
// "VcardFailRequests": the next `count` requests with this code answer
// `status` and do nothing else.
using VcardFailRequestsFunction = void (*)(std::uint32_t code, std::uint32_t status, int count);
// "VcardSetPlugInInstalled": 0 makes the kernel plug-in missing until the
// service table (platform/ServiceTable.h) under the root records it running.
using VcardSetPlugInInstalledFunction = void (*)(int installed);
// "VcardSetPlugInVersion" (default 9), "VcardSetDriverVersion" (x 100, default 1190).
using VcardSetPlugInVersionFunction = void (*)(std::uint16_t version);
using VcardSetDriverVersionFunction = void (*)(std::uint32_t version);

// "VcardPeek" / "VcardPoke": 1, 2 or 4 bytes of an area, little-endian. 1 on
// success, 0 for a bad card, area or range.
using VcardPeekFunction = int (*)(int card, int area, std::uint32_t offset, int bytes,
                                  std::uint32_t* value);
using VcardPokeFunction = int (*)(int card, int area, std::uint32_t offset, int bytes,
                                  std::uint32_t value);

// "VcardRequestCount": requests with this code since the attach or the last
// "VcardResetRequestCounts".
using VcardRequestCountFunction = std::uint32_t (*)(std::uint32_t code);
using VcardResetRequestCountsFunction = void (*)();
// "VcardLiveCount": kVcardLive... objects now.
using VcardLiveCountFunction = std::uint32_t (*)(int kind);

// "VcardSetVirtualTime": with 1, kernel sleeps return at once and add to
// "VcardVirtualMicroseconds".
using VcardSetVirtualTimeFunction = void (*)(int on);
using VcardVirtualMicrosecondsFunction = std::uint64_t (*)();
}
