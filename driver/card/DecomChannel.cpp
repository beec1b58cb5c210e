/*
 * Runs one decommutator channel from start-up to teardown: its buffer and event, its byte
 * registers, its interrupt enable and the block reads of the interrupt path. Init has to run
 * before the channel is usable, and FreeBuffers undoes it, both at destruction and at the start of
 * another Init. Register traffic goes through WriteRegister and ReadRegister, which deal with
 * simulation and a missing card and keep the shadows. The setup record determines the block size,
 * which reaches the interrupt thread as a single atomic word, so that thread need not read the
 * record for it.
 */
#include "driver/card/DecomChannel.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "common/NumberOps.h"
#include "driver/library/DebugLog.h"
#include "driver/format/DecomSetupValidation.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/NumberTexts.h"
#include "driver/bridge/P9080Dma.h"
#include "platform/Event.h"

namespace driver {

namespace {

constexpr std::int32_t kRegisterWriteLogCode = 5;
constexpr std::int32_t kMemoryLogCode = 255;
constexpr std::int32_t kDmaWidth32 = 2;
// The card kind the channel's own record is checked against.
constexpr std::int32_t kChannelValidationKind = 2;
// Page-aligned, so a block spans the fewest pages a DMA lock must take.
constexpr std::size_t kFrameBufferAlignment = 4096;

}  // namespace

const char* LockStateName(int state) {
    switch (state) {
        case kLockVerify:
            return "VERIFY";
        case kLockSearch:
            return "SEARCH";
        case kLockLocked:
            return "LOCK";
        default:
            return "?";
    }
}

// The buffer comes from std::aligned_alloc, so it must go back through std::free and not delete.
void decomchannelclass::FreeDeleter::operator()(std::uint8_t* p) const { std::free(p); }

// Allocates only the setup record; the buffer, event and units wait for Init. Any channel other
// than 0 becomes 1, which keeps register offsets within the 128-byte shadows. dmaChannel_ copies
// channel_, so channel_ must stay declared before it in the class.
decomchannelclass::decomchannelclass(int cardIndex, int channel, P9080Bridge* bridge,
                                     const CardInfoRecord& cardInfo)
    : bridge_(bridge),
      cardIndex_(cardIndex),
      channel_(channel == 0 ? 0 : 1),
      cardInfo_(cardInfo),
      dmaChannel_(channel_),
      setup_(std::make_unique<setup::DecomSetupRecord>()) {}

decomchannelclass::~decomchannelclass() { FreeBuffers(); }

void decomchannelclass::Init() {
    FreeBuffers();  // a second start-up keeps no buffer or event of the first
    usable_.store(true, std::memory_order_release);
    lockState_ = FrameLockState{};
    codes_ = InputCodes{};
    sharedMemStream_.store(-1, std::memory_order_release);

    // std::aligned_alloc wants a size that is a multiple of the alignment: 131,072 is 32 pages of
    // 4096. Keep that true if either constant changes.
    frameBuffer_.reset(
        static_cast<std::uint8_t*>(std::aligned_alloc(kFrameBufferAlignment, kFrameBufferBytes)));
    if (!frameBuffer_) {
        WriteLogText("Not enough memory to start up the Data Buffer for the decom", kMemoryLogCode);
        // Only the usable flag is taken back; the rest of start-up still runs, so the event,
        // default setup and units exist even without a buffer.
        usable_.store(false, std::memory_order_release);
    } else {
        // The allocation is uninitialised, and a reader could otherwise see stray bytes before the
        // first block arrives.
        std::memset(frameBuffer_.get(), 0, kFrameBufferBytes);
        frameBufferHandle_ = platform::RegisterAddress(frameBuffer_.get());
    }

    frameEventHandle_ = platform::CreateEventHandle(false, false);
    frameEvent_ = platform::ResolveHandleAs<platform::Event>(frameEventHandle_);

    // The defaults come first because PublishBlockSize works out its lengths from this record and
    // writes them back into it, and the simulator is then made from the result.
    setup::SetDecomSetupDefaults(*setup_);
    frames_.Reset();
    for (auto& count : transferCounts_) count.store(0, std::memory_order_relaxed);
    PublishBlockSize();

    const ChannelUnitSite site{cardIndex_, channel_, bridge_};
    units_.simulator = MakeChannelSimulator(site, *setup_);
    units_.irig = MakeChannelIrig(site);
    bert_ = BertState{};
}

void decomchannelclass::FreeBuffers() {
    // Cleared first, so that EnableInterrupts and DisableInterrupts refuse the channel while its
    // parts are taken down.
    usable_.store(false, std::memory_order_release);
    // The DMA lock refers to the buffer's pages, so it is released before the buffer is freed.
    if (dma_ && bridge_ != nullptr && !gSimulateMode.load()) UnlockDmaBuffers(*bridge_, dma_);
    dma_.reset();
    // Closed before the memory goes, so the handle cannot resolve to a freed address. Resetting it
    // to kInvalidHandle makes a repeated call harmless, as when the destructor follows an explicit
    // FreeBuffers.
    if (frameBufferHandle_ != platform::kInvalidHandle) {
        platform::CloseHandle(frameBufferHandle_);
        frameBufferHandle_ = platform::kInvalidHandle;
    }
    frameBuffer_.reset();
    frameEvent_.reset();
    if (frameEventHandle_ != platform::kInvalidHandle) {
        platform::CloseHandle(frameEventHandle_);
        frameEventHandle_ = platform::kInvalidHandle;
    }
    units_ = ChannelUnits{};
}

bool decomchannelclass::HasCard() const { return bridge_ != nullptr && !gSimulateMode.load(); }

// ---- Registers ------------------------------------------------------------------

bool decomchannelclass::WriteRegister(int offset, std::uint8_t value) {
    // A write turned away here leaves the shadow as it was.
    if (!HasCard() || offset < 0 || offset >= kRegisterShadowBytes) return false;
    const bool written =
        P9080_WriteRegByte(*bridge_, kCardRegisterSpace, static_cast<std::uint32_t>(offset), value);
    // Kept whether or not the driver accepted the write, so the shadow holds the value last sent;
    // only the return value tells of a refusal.
    writtenShadow_[static_cast<std::size_t>(offset)] = value;
    if (gDebugLogging.load()) {
        WriteLogText("      Register Write ---  Reg : " +
                         FormatHex(static_cast<std::uint32_t>(offset), 2, true) +
                         " , Data : " + FormatHex(value, 2, true),
                     kRegisterWriteLogCode);
    }
    return written;
}

std::uint8_t decomchannelclass::ReadRegister(int offset) {
    // Checked before anything else, because the offset also indexes the shadow below.
    if (offset < 0 || offset >= kRegisterShadowBytes) return 0xFF;
    std::uint8_t value = 0xFF;
    if (gSimulateMode.load()) {
        value = static_cast<std::uint8_t>(common::RandomMasked(0xFF));
    } else if (bridge_ != nullptr) {
        value = P9080_ReadRegByte(*bridge_, kCardRegisterSpace, static_cast<std::uint32_t>(offset));
    }
    readShadow_[static_cast<std::size_t>(offset)] = value;
    return value;
}

// An offset out of range gives 0, the same answer as a register not written since construction or
// ClearWrittenShadow.
std::uint8_t decomchannelclass::WrittenShadow(int offset) const {
    return offset >= 0 && offset < kRegisterShadowBytes
               ? writtenShadow_[static_cast<std::size_t>(offset)]
               : 0;
}

std::uint8_t decomchannelclass::ReadShadow(int offset) const {
    return offset >= 0 && offset < kRegisterShadowBytes
               ? readShadow_[static_cast<std::size_t>(offset)]
               : 0;
}

// ---- Setup ------------------------------------------------------------------------

bool decomchannelclass::ValidateSetup(std::int32_t* code) {
    std::int32_t reason = 0;
    std::string text;
    const bool valid =
        ValidateDecomSetupDriver(kChannelValidationKind, setup_.get(), &reason, text);
    // Filled in on success as well as on failure; the caller may pass null.
    if (code != nullptr) *code = reason;
    if (!valid) WriteLogText("Invalid Decom Setup -> " + text, cardIndex_ + 1);
    return valid;
}

std::uint8_t decomchannelclass::ModeBits(const setup::DecomSetupRecord& record) {
    std::uint8_t bits = 0;
    // The major-frame flag counts only together with a sync method. With both set and G mode on,
    // the result is 0x20 | 0x10 = 0x30.
    if (record.bMajorFrameModeEnable != 0 && record.eSyncMethod != 0) bits |= kBufferMajorFrameMode;
    if (record.bGMode != 0) bits |= kBufferGMode;
    return bits;
}

// ---- Interrupt enable -------------------------------------------------------------

bool decomchannelclass::WriteBufferControl(bool enable, bool hold,
                                           const setup::DecomSetupRecord& record) {
    // The register is written whole, so the mode bits must be supplied each time or an enable
    // would drop them. Major-frame mode with interrupts enabled gives 0x20 | 0x80 = 0xA0, and a
    // hold makes it 0xE0.
    const std::uint8_t value = static_cast<std::uint8_t>(
        ModeBits(record) | (enable ? kBufferInterruptEnable : 0) | (hold ? kBufferHold : 0));
    return WriteChannelRegister(kRegBufferControl, value);
}

bool decomchannelclass::EnableInterrupts() {
    if (!Usable()) return false;
    // Cleared before the card may interrupt, so the enable's first block is never announced.
    primed_.store(false, std::memory_order_release);
    if (gSimulateMode.load()) return true;
    return WriteBufferControl(true, false, *setup_);
}

bool decomchannelclass::DisableInterrupts() {
    if (!Usable()) return false;
    bool done = false;
    if (HasCard()) {
        // This write already clears enable and hold; the read-back and masked write after it clear
        // the enable bit in whatever the register then reports, and only that last write decides
        // the result.
        WriteBufferControl(false, false, *setup_);
        const std::uint8_t current = ReadChannelRegister(kRegBufferControl);
        done = WriteChannelRegister(kRegBufferControl,
                                    static_cast<std::uint8_t>(current & ~kBufferInterruptEnable));
    }
    // Also done without a card, where the method still returns false. The next block moved will
    // prime the channel and not be announced.
    primed_.store(false, std::memory_order_release);
    return done;
}

// ---- Interrupt path ------------------------------------------------------------------

BlockSize decomchannelclass::TransferSize() const {
    // One load yields both halves, so the byte count and the frame count come from the same setup.
    const std::uint64_t packed = blockSize_.load(std::memory_order_acquire);
    return BlockSize{static_cast<std::uint32_t>(packed),
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(packed >> 32))};
}

void decomchannelclass::PublishBlockSize() {
    setup::DecomSetupRecord& record = *setup_;
    // Each frame takes five words beyond its data, at two bytes a word: 100 words make 210 bytes,
    // and 10 such frames a block of 2100. The 64-bit type keeps a large product from wrapping at
    // 32 bits before it is compared with the buffer size.
    const std::int64_t frameBytes = (static_cast<std::int64_t>(record.WordsPerFrame) + 5) * 2;
    const std::int64_t blockBytes = frameBytes * record.FramesPerInterrupt;
    const bool movable = record.WordsPerFrame > 0 && record.FramesPerInterrupt > 0 &&
                         blockBytes <= static_cast<std::int64_t>(kFrameBufferBytes);
    record.FrameLength = record.WordsPerFrame > 0 ? static_cast<std::uint32_t>(frameBytes) : 0;
    // A block that does not fit gets length 0, though FrameLength keeps its value: 1000 frames of
    // 210 bytes exceed 131,072, so nothing is to be moved.
    record.BlockLength = movable ? static_cast<std::uint32_t>(blockBytes) : 0;
    const std::uint64_t frames =
        movable ? static_cast<std::uint32_t>(static_cast<std::int32_t>(record.FramesPerInterrupt))
                : 0;
    // Bytes go in the low half and frames in the high half, as TransferSize unpacks them. The
    // release store pairs with its acquire load.
    blockSize_.store(record.BlockLength | frames << 32, std::memory_order_release);
}

const std::uint8_t* decomchannelclass::FrameWindow() const {
    if (bridge_ == nullptr) return nullptr;
    const AddressSpaceEntry& frames = bridge_->spaces[kFrameMemorySpace];
    const std::uint32_t offset = static_cast<std::uint32_t>(channel_) * kFrameBufferBytes;
    // The mapping must cover the channel's whole window, not just its start: channel 1 needs
    // 0x40000 mapped bytes.
    if (frames.user == nullptr || frames.bytes < offset + kFrameBufferBytes) return nullptr;
    return frames.user + offset;
}

bool decomchannelclass::DmaReadBlock(std::uint32_t bytes, void* destination) {
    // Reports success without touching the destination, so the buffer keeps whatever it held.
    if (gSimulateMode.load()) return true;
    if (bridge_ == nullptr || destination == nullptr || bytes > kFrameBufferBytes) return false;
    // The card-side address of the window: 0 for channel 0, 0x20000 for channel 1.
    const std::uint32_t local = static_cast<std::uint32_t>(channel_) * kFrameBufferBytes;
    return P9080_DMA_CreateReadWriteBlock(*bridge_, dma_, local, destination, bytes, true,
                                          kDmaWidth32, dmaChannel_, kDmaWaitYielding, false,
                                          dmaChannel_) == 1;
}

void decomchannelclass::SignalFrameEvent() {
    // There is no event before Init or after FreeBuffers, and signalling then does nothing.
    if (frameEvent_) frameEvent_->Set();
}

void decomchannelclass::ResetFrameEvent() {
    if (frameEvent_) frameEvent_->Reset();
}

}  // namespace driver
