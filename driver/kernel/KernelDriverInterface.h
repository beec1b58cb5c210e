#pragma once

// The interface between the driver library and the kernel driver device
// "\\.\windrvr6" with its kernel plug-in: request codes, status codes and the
// records the requests carry. Both sides include this header; nothing else
// belongs here.
//
// Calling convention of every request: the input buffer is the request's
// record, which the kernel driver reads and fills in place (as a kernel
// driver writes into its caller's buffer); the output buffer is a 4-byte
// status word, preset to kStatusError by the caller. A request that the
// device refuses outright (unknown code, record too short) fails as a call.
//
// Every field is 32 bits wide unless stated, little-endian. Words that held
// addresses on the 32-bit system hold platform handles (platform/Handles.h),
// resolved with platform::ResolveAddress: user-mode addresses of a card's
// memory spaces, buffers handed to the kernel driver, the plug-in's name and
// its message data. Kernel addresses, ports and physical (bus) addresses are
// the kernel driver's own 32-bit numbers; only the kernel driver interprets
// them.

#include <cstddef>
#include <cstdint>

namespace driver {

// ---- Request codes -------------------------------------------------------

inline constexpr std::uint32_t kIoctlVersion = 0x95382443;
inline constexpr std::uint32_t kIoctlInterruptEnable = 0x953826DB;
inline constexpr std::uint32_t kIoctlInterruptDisable = 0x953826EF;
inline constexpr std::uint32_t kIoctlInterruptWait = 0x953826E7;
inline constexpr std::uint32_t kIoctlPciScan = 0x9538268F;
inline constexpr std::uint32_t kIoctlCardInfo = 0x9538243F;
inline constexpr std::uint32_t kIoctlCardRegister = 0x95382767;
inline constexpr std::uint32_t kIoctlCardUnregister = 0x953824AF;
inline constexpr std::uint32_t kIoctlPciConfig = 0x9538246B;
inline constexpr std::uint32_t kIoctlTransfer = 0x95382633;
inline constexpr std::uint32_t kIoctlDmaLock = 0x953826FB;
inline constexpr std::uint32_t kIoctlDmaUnlock = 0x9538240B;
inline constexpr std::uint32_t kIoctlDmaSyncCpu = 0x9538267F;
inline constexpr std::uint32_t kIoctlDmaSyncIo = 0x95382683;
inline constexpr std::uint32_t kIoctlPlugInOpen = 0x9538246F;
inline constexpr std::uint32_t kIoctlPlugInClose = 0x95382473;
inline constexpr std::uint32_t kIoctlPlugInCall = 0x95382477;
inline constexpr std::uint32_t kIoctlSleep = 0x9538249F;

// ---- Status codes the kernel driver answers with ---------------------------

inline constexpr std::uint32_t kStatusSuccess = 0x00000000;
inline constexpr std::uint32_t kStatusInvalidDriverHandle = 0xFFFFFFFF;
inline constexpr std::uint32_t kStatusError = 0x20000000;  // the caller's preset
inline constexpr std::uint32_t kStatusInvalidHandle = 0x20000001;
inline constexpr std::uint32_t kStatusInsufficientResources = 0x20000005;
inline constexpr std::uint32_t kStatusKernelPlugInFailure = 0x2000000B;
inline constexpr std::uint32_t kStatusInterruptNotEnabled = 0x2000000D;
inline constexpr std::uint32_t kStatusDeviceNotFound = 0x2000000F;
inline constexpr std::uint32_t kStatusOperationAlreadyDone = 0x20000011;
inline constexpr std::uint32_t kStatusInvalidParameter = 0x2000001B;

// ---- Version request ------------------------------------------------------

struct DriverVersionRecord {
    std::uint32_t version;  // version number x 100 (1190 reads as 11.90)
    char description[128];  // the kernel driver's own text
};

// ---- Interrupts -------------------------------------------------------------

// Stop states of an interrupt wait.
inline constexpr std::uint32_t kStopStateInterrupt = 0;  // any value but the two below
inline constexpr std::uint32_t kStopStateDisabled = 1;
inline constexpr std::uint32_t kStopStateCutShort = 2;

// Exchanged by pointer for enable, wait and disable. The kernel driver finds
// the interrupt by `interruptHandle`, never by the record's address: the
// disable request carries a copy.
struct InterruptRecord {
    std::uint32_t interruptHandle;  // from the card registration; kept by enable
    std::uint32_t reserved0[3];
    std::uint32_t plugInHandle;  // the open plug-in that handles the interrupt, or 0
    std::uint32_t reserved1[4];
    std::uint32_t interruptCount;  // filled by a wait: interrupts since the enable
    std::uint32_t lostCount;       // filled by a wait: interrupts missed since the previous wait
    std::uint32_t stopState;       // filled by a wait: kStopState...
    std::uint32_t reserved2[2];
};

// ---- PCI cards --------------------------------------------------------------

struct PciLocation {
    std::uint32_t bus;
    std::uint32_t slot;
    std::uint32_t function;
};

inline constexpr std::uint32_t kItemNone = 0;
inline constexpr std::uint32_t kItemInterrupt = 1;
inline constexpr std::uint32_t kItemMemory = 2;
inline constexpr std::uint32_t kItemIo = 3;

// One resource of a card.
struct CardResourceItem {
    std::uint32_t type;  // kItem...
    std::uint32_t notSharable;
    std::uint32_t reserved0[2];
    std::uint32_t base;           // physical base, port, or interrupt number
    std::uint32_t size;           // bytes (0 for the interrupt)
    std::uint32_t kernelAddress;  // memory: kernel address; interrupt: interrupt handle
    std::uint32_t userAddress;    // memory: handle of the user-mode address
    std::uint32_t reserved1[2];
};

inline constexpr std::size_t kMaxCardItems = 20;

struct CardResourceList {
    std::uint32_t itemCount;
    CardResourceItem items[kMaxCardItems];
};

// Card information request: the location in, the resource list out.
struct CardInfoRequestRecord {
    PciLocation location;
    CardResourceList card;
};

// Card registration: the resource list in (as the card information gave it),
// addresses, interrupt handle and card handle out. Unregistration takes the
// same record and reads only the card handle.
struct CardRegistrationRecord {
    CardResourceList card;
    std::uint32_t checkOnly;   // 0 here
    std::uint32_t cardHandle;  // 0: the card was not registered
    std::uint32_t options;
    char name[32];
    char description[100];
};

inline constexpr std::size_t kMaxScannedCards = 100;

struct PciIdentity {
    std::uint32_t vendor;
    std::uint32_t device;
};

// PCI scan: the identities in, the cards found out, in bus order.
struct PciScanRecord {
    PciIdentity search;  // 0 in a field matches any value
    std::uint32_t cardCount;
    PciIdentity ids[kMaxScannedCards];
    PciLocation locations[kMaxScannedCards];
    std::uint32_t options;
};

struct PciConfigRecord {
    PciLocation location;
    std::uint32_t data;  // handle of the caller's buffer
    std::uint32_t offset;
    std::uint32_t byteCount;
    std::uint32_t read;  // 1 read, 0 write
    std::uint32_t bytesTransferred;
};

// ---- Port and memory transfers ------------------------------------------------

inline constexpr std::uint32_t kReadByte = 20;
inline constexpr std::uint32_t kReadWord = 21;
inline constexpr std::uint32_t kReadDword = 22;
inline constexpr std::uint32_t kWriteByte = 23;
inline constexpr std::uint32_t kWriteWord = 24;
inline constexpr std::uint32_t kWriteDword = 25;
inline constexpr std::uint32_t kReadStringBytes = 40;
inline constexpr std::uint32_t kReadStringWords = 41;
inline constexpr std::uint32_t kReadStringDwords = 42;
inline constexpr std::uint32_t kWriteStringBytes = 43;
inline constexpr std::uint32_t kWriteStringWords = 44;
inline constexpr std::uint32_t kWriteStringDwords = 45;

// A single command moves one value, held in `data` itself (a read fills it);
// a string command moves `byteCount` bytes between the place and the buffer
// whose handle is in `data`, advancing the address when `autoIncrement` is 1.
struct TransferRecord {
    std::uint32_t address;  // port, or kernel address, plus offset
    std::uint32_t command;
    std::uint32_t byteCount;
    std::uint32_t autoIncrement;
    std::uint32_t options;
    std::uint32_t reserved0;
    std::uint32_t data;
    std::uint32_t reserved1;
};

// ---- DMA ----------------------------------------------------------------------

inline constexpr std::uint32_t kDmaKernelBuffer = 0x01;  // the kernel driver allocates the buffer
inline constexpr std::uint32_t kDmaFromDevice = 0x20;
inline constexpr std::uint32_t kDmaToDevice = 0x40;

struct DmaPage {
    std::uint64_t physicalAddress;  // a 32-bit bus address
    std::uint32_t length;
    std::uint32_t reserved;
};

inline constexpr std::size_t kDmaRecordPages = 256;

// DMA lock: buffer, size, options and card handle in; DMA handle and page
// list out. With kDmaKernelBuffer the kernel driver allocates the buffer and
// returns its handle in `userAddress`. A record for more pages is longer by
// 16 bytes a page (DmaRecordBytes); the request's input size says how many
// pages fit. Unlock and both syncs read only `dmaHandle`.
struct DmaRecord {
    std::uint32_t dmaHandle;
    std::uint32_t userAddress;  // handle of the buffer
    std::uint32_t kernelAddress;
    std::uint32_t byteCount;
    std::uint32_t options;
    std::uint32_t pageCount;
    std::uint32_t cardHandle;
    std::uint32_t reserved;
    DmaPage pages[kDmaRecordPages];
};

constexpr std::size_t DmaRecordBytes(std::size_t pages) {
    return offsetof(DmaRecord, pages) + pages * sizeof(DmaPage);
}

// ---- Kernel sleep -------------------------------------------------------------

struct SleepRecord {
    std::uint32_t microseconds;
    std::uint32_t options;  // 1
};

// ---- Kernel plug-in -----------------------------------------------------------

struct PlugInRecord {
    std::uint32_t plugInHandle;  // filled by the open
    std::uint32_t name;          // handle of the plug-in's zero-terminated name
    std::uint32_t reserved[2];
};

struct PlugInCallRecord {
    std::uint32_t plugInHandle;
    std::uint32_t message;
    std::uint32_t data;  // handle of the message's data block
    std::uint32_t result;
};

inline constexpr std::uint32_t kPlugInReadInterruptRecords = 20;
inline constexpr std::uint32_t kPlugInSetClearEntries = 30;
inline constexpr std::uint32_t kPlugInAcknowledge = 60;
inline constexpr std::uint32_t kPlugInArmCard = 70;

inline constexpr std::size_t kPlugInInterruptRecordCount = 16;  // index = card x 2 + channel

// Message 20 fills 16 of these.
struct PlugInInterruptRecord {
    std::uint8_t reserved0[6];
    std::uint16_t version;  // first record: the plug-in's version
    std::uint32_t reserved1[2];
    std::uint32_t value;    // copied into the channel's interrupt block
    std::uint32_t pending;  // non-zero: the channel has an interrupt to handle
    std::uint32_t reserved2[11];
    std::uint32_t channel0Ready;  // channel 0's record: a block of frames is ready
    std::uint32_t channel1Ready;  // channel 1's record: a block of frames is ready
};

// Message 30, once per channel entry.
struct PlugInClearEntry {
    std::uint32_t cardIndex;
    std::uint32_t entryFlag;  // 0 for the first entry, 1 after
    std::uint32_t spaceUsed;  // address space 3
    std::uint32_t spaceIsMemory;
    std::uint32_t spaceAddress;  // kernel address (memory) or port (I/O)
    std::uint8_t clearRegister;  // offset of the channel's clear-interrupt register
    std::uint8_t reserved0[7];
    std::uint8_t clearValue;
    std::uint8_t interruptNumber;  // low byte of the card's interrupt number
    std::uint8_t reserved1[2];
    std::uint32_t driverHandle;
    std::uint32_t reserved2[2];
    std::uint32_t channel0Mode1;
    std::uint32_t channel1Mode1;
    std::uint32_t channel0Mode2;
    std::uint32_t channel1Mode2;
};

// Messages 60 (acknowledge {card, channel}) and 70 (arm {card, 0}).
struct PlugInCardChannel {
    std::uint32_t cardIndex;
    std::uint32_t channel;
};

// ---- Layout checks ------------------------------------------------------------

static_assert(sizeof(DriverVersionRecord) == 132);

static_assert(sizeof(InterruptRecord) == 56);
static_assert(offsetof(InterruptRecord, interruptHandle) == 0);
static_assert(offsetof(InterruptRecord, plugInHandle) == 16);
static_assert(offsetof(InterruptRecord, interruptCount) == 36);
static_assert(offsetof(InterruptRecord, lostCount) == 40);
static_assert(offsetof(InterruptRecord, stopState) == 44);

static_assert(sizeof(PciLocation) == 12);
static_assert(sizeof(CardResourceItem) == 40);
static_assert(offsetof(CardResourceItem, type) == 0);
static_assert(offsetof(CardResourceItem, notSharable) == 4);
static_assert(offsetof(CardResourceItem, base) == 16);
static_assert(offsetof(CardResourceItem, size) == 20);
static_assert(offsetof(CardResourceItem, kernelAddress) == 24);
static_assert(offsetof(CardResourceItem, userAddress) == 28);
static_assert(sizeof(CardResourceList) == 804);
static_assert(offsetof(CardResourceList, items) == 4);

static_assert(sizeof(CardInfoRequestRecord) == 816);
static_assert(offsetof(CardInfoRequestRecord, card) == 12);

static_assert(sizeof(CardRegistrationRecord) == 948);
static_assert(offsetof(CardRegistrationRecord, card) == 0);
static_assert(offsetof(CardRegistrationRecord, checkOnly) == 804);
static_assert(offsetof(CardRegistrationRecord, cardHandle) == 808);

static_assert(sizeof(PciScanRecord) == 2016);
static_assert(offsetof(PciScanRecord, search) == 0);
static_assert(offsetof(PciScanRecord, search.device) == 4);
static_assert(offsetof(PciScanRecord, cardCount) == 8);
static_assert(offsetof(PciScanRecord, ids) == 12);
static_assert(offsetof(PciScanRecord, locations) == 812);

static_assert(sizeof(PciConfigRecord) == 32);
static_assert(offsetof(PciConfigRecord, data) == 12);
static_assert(offsetof(PciConfigRecord, offset) == 16);
static_assert(offsetof(PciConfigRecord, byteCount) == 20);
static_assert(offsetof(PciConfigRecord, read) == 24);

static_assert(sizeof(TransferRecord) == 32);
static_assert(offsetof(TransferRecord, address) == 0);
static_assert(offsetof(TransferRecord, command) == 4);
static_assert(offsetof(TransferRecord, byteCount) == 8);
static_assert(offsetof(TransferRecord, autoIncrement) == 12);
static_assert(offsetof(TransferRecord, options) == 16);
static_assert(offsetof(TransferRecord, data) == 24);

static_assert(sizeof(DmaPage) == 16);
static_assert(sizeof(DmaRecord) == 4128);
static_assert(offsetof(DmaRecord, dmaHandle) == 0);
static_assert(offsetof(DmaRecord, userAddress) == 4);
static_assert(offsetof(DmaRecord, byteCount) == 12);
static_assert(offsetof(DmaRecord, options) == 16);
static_assert(offsetof(DmaRecord, pageCount) == 20);
static_assert(offsetof(DmaRecord, cardHandle) == 24);
static_assert(offsetof(DmaRecord, pages) == 32);
static_assert(DmaRecordBytes(kDmaRecordPages) == sizeof(DmaRecord));

static_assert(sizeof(SleepRecord) == 8);
static_assert(offsetof(SleepRecord, options) == 4);

static_assert(sizeof(PlugInRecord) == 16);
static_assert(offsetof(PlugInRecord, name) == 4);

static_assert(sizeof(PlugInCallRecord) == 16);
static_assert(offsetof(PlugInCallRecord, message) == 4);
static_assert(offsetof(PlugInCallRecord, data) == 8);
static_assert(offsetof(PlugInCallRecord, result) == 12);

static_assert(sizeof(PlugInInterruptRecord) == 76);
static_assert(offsetof(PlugInInterruptRecord, version) == 6);
static_assert(offsetof(PlugInInterruptRecord, value) == 16);
static_assert(offsetof(PlugInInterruptRecord, pending) == 20);
static_assert(offsetof(PlugInInterruptRecord, channel0Ready) == 68);
static_assert(offsetof(PlugInInterruptRecord, channel1Ready) == 72);
static_assert(sizeof(PlugInInterruptRecord) * kPlugInInterruptRecordCount == 1216);

static_assert(sizeof(PlugInClearEntry) == 60);
static_assert(offsetof(PlugInClearEntry, entryFlag) == 4);
static_assert(offsetof(PlugInClearEntry, spaceUsed) == 8);
static_assert(offsetof(PlugInClearEntry, spaceIsMemory) == 12);
static_assert(offsetof(PlugInClearEntry, spaceAddress) == 16);
static_assert(offsetof(PlugInClearEntry, clearRegister) == 20);
static_assert(offsetof(PlugInClearEntry, clearValue) == 28);
static_assert(offsetof(PlugInClearEntry, interruptNumber) == 29);
static_assert(offsetof(PlugInClearEntry, driverHandle) == 32);
static_assert(offsetof(PlugInClearEntry, channel0Mode1) == 44);
static_assert(offsetof(PlugInClearEntry, channel1Mode1) == 48);
static_assert(offsetof(PlugInClearEntry, channel0Mode2) == 52);
static_assert(offsetof(PlugInClearEntry, channel1Mode2) == 56);

static_assert(sizeof(PlugInCardChannel) == 8);

}  // namespace driver
