#pragma once

// One decommutator channel of a card: its setup record, its 128 KB frame
// buffer and frame event, the shadows of its byte registers, its lock and
// clock state, and the small operations on its register block.
//
// Threads: the caller's thread owns the registers, the setup record and the
// lock and clock state. The card's interrupt wait thread moves blocks in
// through TransferSize, FrameBuffer, DmaReadBlock, NoteBlockMoved and
// SignalFrameEvent; what it shares with the caller's thread is atomic, and
// nothing on that path takes a lock or allocates.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "driver/units/BertState.h"
#include "driver/card/BufferFrameCounts.h"
#include "driver/card/ChannelUnits.h"
#include "driver/bridge/P9080Bridge.h"
#include "platform/Handles.h"
#include "setup/DecomSetupRecord.h"

namespace platform {
class Event;
}

namespace driver {

struct DmaRecordPair;

inline constexpr std::uint32_t kFrameBufferBytes = 0x20000;  // also each channel's frame window
inline constexpr int kChannelRegisterCount = 64;
inline constexpr int kRegisterShadowBytes = 2 * kChannelRegisterCount;

// Channel registers (add channel x 64 for the card's register offset).
inline constexpr int kRegPatternData = 1;
inline constexpr int kRegClockStatus = 4;  // read: bit 7 count ready, bit 6 overflow
inline constexpr int kRegClockLow = 5;
inline constexpr int kRegPageSelect = 6;  // a write of 1 latches the clock counter
inline constexpr int kRegClockMiddle = 6;
inline constexpr int kRegClockHigh = 7;
inline constexpr int kRegControl = 8;  // write: bit 7 run; read: lock status
inline constexpr int kRegCapability = 12;
inline constexpr int kRegBufferControl = 13;

inline constexpr std::uint8_t kControlRun = 0x80;
inline constexpr std::uint8_t kBufferInterruptEnable = 0x80;
inline constexpr std::uint8_t kBufferHold = 0x40;
inline constexpr std::uint8_t kBufferMajorFrameMode = 0x20;
inline constexpr std::uint8_t kBufferGMode = 0x10;
inline constexpr std::uint8_t kCapabilityExtendedBert = 0x40;

// The 24-bit clock counter wrapped once: the count goes on from here.
inline constexpr std::uint32_t kClockOverflowCount = 0x1000028;

// The count from the latched counter bytes and the overflow bit.
inline std::uint32_t ClockCountOf(std::uint8_t low, std::uint8_t middle, std::uint8_t high,
                                  bool overflow) {
    const std::uint32_t count =
        low | static_cast<std::uint32_t>(middle) << 8 | static_cast<std::uint32_t>(high) << 16;
    return overflow ? count + kClockOverflowCount : count;
}

// Lock states as the lock status byte gives them: 0 "VERIFY", 1 "SEARCH", 2 "LOCK".
inline constexpr int kLockVerify = 0;
inline constexpr int kLockSearch = 1;
inline constexpr int kLockLocked = 2;
const char* LockStateName(int state);  // "?" for other values

struct FrameLockState {
    std::int32_t majorFrame = kLockSearch;
    std::int32_t minorFrame = kLockSearch;
    bool clockValid = false;
    bool polarityInverted = false;
};

// The block the interrupt path moves. bytes is 0 when the setup describes
// no block that fits the buffer (no words, no frames, or too long): such a
// block is never moved, flushed or dumped.
struct BlockSize {
    std::uint32_t bytes = 0;
    std::int32_t framesPerInterrupt = 0;
};

// Counters of the frame transfer, kept per channel.
enum class TransferCount { kBlocksByDma, kBlocksByCopy, kDmaFailures, kBlocksAnnounced, kCount };

// What the interrupt path does with a block that comes while the channel is
// held: nothing for a load (whose count of frames starts again), counted
// but never moved or announced for a flush (the block the flush discards
// still shows as a gap to the reader).
enum class TransferHold : std::uint8_t { kNone, kSkip, kCount };

class decomchannelclass {
  public:
    // bridge: the card's open bridge, owned by the card object, which must
    // outlive the channel; null in simulation or when the card did not open.
    decomchannelclass(int cardIndex, int channel, P9080Bridge* bridge,
                      const CardInfoRecord& cardInfo);
    ~decomchannelclass();  // FreeBuffers
    decomchannelclass(const decomchannelclass&) = delete;
    decomchannelclass& operator=(const decomchannelclass&) = delete;

    // Start-up: state, frame buffer (the channel stays unusable when it
    // cannot be had), frame event, default setup, counters and sizes,
    // simulator and IRIG units, BERT state. Run after construction; a
    // second run starts the channel afresh.
    void Init();
    // Unlocks the DMA buffer, frees the frame buffer, closes the frame event
    // and drops the units; the channel is unusable afterwards. The interrupt
    // path must be idle.
    void FreeBuffers();

    int CardIndex() const { return cardIndex_; }
    int Channel() const { return channel_; }
    P9080Bridge* Bridge() const { return bridge_; }
    const CardInfoRecord& CardInfo() const { return cardInfo_; }
    bool Usable() const { return usable_.load(std::memory_order_acquire); }

    // ---- Registers (offset = channel x 64 + register) -------------------------
    // Writes the byte and keeps it in the written shadow; nothing in
    // simulation, without a card or for an offset outside the channel block
    // (false then). False too when the kernel driver refused the write.
    bool WriteRegister(int offset, std::uint8_t value);
    // The byte read, kept in the read shadow: a pseudo-random byte in
    // simulation, 0xFF without a card or for an offset outside the block.
    std::uint8_t ReadRegister(int offset);
    std::uint8_t WrittenShadow(int offset) const;
    // Forgets what was written to this channel's 64 registers (a complete
    // setup starts from nothing).
    void ClearWrittenShadow() {
        std::fill_n(writtenShadow_.begin() + RegisterOffset(0), kChannelRegisterCount, 0);
    }
    std::uint8_t ReadShadow(int offset) const;
    // This channel's register n as a card register offset.
    int RegisterOffset(int n) const { return channel_ * kChannelRegisterCount + n; }

    // ---- Setup ------------------------------------------------------------------
    setup::DecomSetupRecord& Setup() { return *setup_; }
    const setup::DecomSetupRecord& Setup() const { return *setup_; }
    // Checks the channel's own record against the card's limits; the reason
    // goes to `code`, a failure is logged.
    bool ValidateSetup(std::int32_t* code);
    // Subframe count, frame and block bytes from the record; a block longer
    // than the buffer is cut to the frames that fit (logged). Run before
    // every complete setup; also publishes the size the interrupt path moves.
    void CheckBufferSizes();
    // Register 13's mode bits for the record: major-frame mode with a sync
    // method, G mode.
    static std::uint8_t ModeBits(const setup::DecomSetupRecord& record);

    // ---- Interrupt enable, flush, dump --------------------------------------------
    bool EnableInterrupts();
    bool DisableInterrupts();
    bool WriteBufferControl(bool enable, bool hold, const setup::DecomSetupRecord& record);
    // Zeroes the host buffer and the card's frame window, with the
    // decommutator stopped meanwhile.
    bool FlushFrameBuffers();
    // Reads the card's last block into the frame buffer by programmed I/O;
    // interrupts stay disabled.
    bool DumpLastFrames();

    // ---- Status -------------------------------------------------------------------
    bool ReadFrameLockState();
    const FrameLockState& LockState() const { return lockState_; }
    // The lock status byte; 255 in simulation or without a card.
    bool ReadStatusValue(std::uint16_t& value);
    // The card's bit clock count. A request within 1 s of the last hardware
    // read answers that read's values and false without touching the card.
    bool ReadClockCounter(std::uint32_t& count, bool& overflow);
    // Whether the card offers the extended BERT patterns (register 12 bit 6,
    // or the marker file "AssumeHasExtendedBertPrn.txt"). Run once at creation.
    void CheckExtendedBert();
    bool HasExtendedBert() const { return extendedBert_; }
    BertState& Bert() { return bert_; }
    // The simulator and IRIG units the channel's start-up made.
    ChannelUnits& Units() { return units_; }

    // Codes last written to register 4 (page 0 from the demodulator's
    // setup, page 1 the PCM input code).
    struct InputCodes {
        std::int32_t demodInput = 0;
        std::int32_t demodOutput = 0;
        std::int32_t pcmInput = 0;
    };
    InputCodes& Codes() { return codes_; }

    // ---- Interrupt path -------------------------------------------------------------
    BlockSize TransferSize() const;
    // 131,072 bytes, fixed for the channel's life; null when unusable.
    std::uint8_t* FrameBuffer() const { return frameBuffer_.get(); }
    // The buffer's address as a handle for the open record's 32-bit word;
    // closed with the buffer, so a stale word resolves to nothing.
    platform::Handle FrameBufferHandle() const { return frameBufferHandle_; }
    // The card's frame window of this channel as mapped into the process;
    // null without a card.
    const std::uint8_t* FrameWindow() const;
    // DMA of `bytes` from the channel's frame window into `destination` on
    // the channel's own bridge DMA channel, the buffer's lock kept between
    // calls. True when moved; true at once in simulation. The caller holds
    // the transfer lock of the channel's position.
    bool DmaReadBlock(std::uint32_t bytes, void* destination);
    // A block was moved into the buffer: primes the channel and answers
    // whether the block is to be announced (the channel was primed already,
    // so the first block after an enable, disable or flush is not).
    bool NoteBlockMoved() { return primed_.exchange(true, std::memory_order_acq_rel); }
    // While held the interrupt path moves nothing into the channel's buffer,
    // so a setup load can replace the record that a transfer's shared-memory
    // write reads, and a flush can empty the buffer. Sequentially consistent
    // against the card's dispatch count (decomcardclass::LoadSetupAndStart).
    void HoldTransfers(TransferHold hold) { transfersHeld_.store(hold, std::memory_order_seq_cst); }
    TransferHold TransfersHeld() const { return transfersHeld_.load(std::memory_order_seq_cst); }
    bool Primed() const { return primed_.load(std::memory_order_acquire); }
    void SignalFrameEvent();
    // Takes back every announcement of the buffer's block: held, with no
    // transfer running, after a load or a flush.
    void ResetFrameEvent();
    platform::Handle FrameEvent() const { return frameEventHandle_; }

    // Around each block's write into the buffer (BufferFrameCounts.h):
    // begun before the buffer is touched, ended once the block is whole in
    // it, so that a reader can tell which block its copy holds.
    void BeginBlock(std::int32_t frames) { frames_.BeginBlock(static_cast<std::uint32_t>(frames)); }
    void EndBlock() { frames_.EndBlock(); }
    std::uint32_t FramesTotal() const { return frames_.Total(); }
    std::uint32_t FramesBegun() const { return frames_.Begun(); }
    // Frames total and the transfer counters back to 0 (a new setup).
    void ResetTransferCounts() {
        frames_.Reset();
        for (auto& count : transferCounts_) count.store(0, std::memory_order_relaxed);
    }
    void Count(TransferCount which) {
        transferCounts_[static_cast<int>(which)].fetch_add(1, std::memory_order_relaxed);
    }
    std::uint32_t Counted(TransferCount which) const {
        return transferCounts_[static_cast<int>(which)].load(std::memory_order_relaxed);
    }
    // The plug-in's value of the channel's last interrupt, and its lost
    // interrupts (kept here for the statistics).
    void SetPlugInValue(std::uint32_t value) {
        plugInValue_.store(value, std::memory_order_relaxed);
    }
    std::uint32_t PlugInValue() const { return plugInValue_.load(std::memory_order_relaxed); }
    void SetLostInterrupts(std::uint32_t count) {
        lostInterrupts_.store(count, std::memory_order_relaxed);
    }
    std::uint32_t LostInterrupts() const { return lostInterrupts_.load(std::memory_order_relaxed); }
    // The stream of the shared-memory output; -1 until one is assigned.
    void SetSharedMemStream(std::int32_t stream) {
        sharedMemStream_.store(stream, std::memory_order_release);
    }
    std::int32_t SharedMemStream() const {
        return sharedMemStream_.load(std::memory_order_acquire);
    }

  private:
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };

    bool HasCard() const;
    bool WriteChannelRegister(int n, std::uint8_t value) {
        return WriteRegister(RegisterOffset(n), value);
    }
    std::uint8_t ReadChannelRegister(int n) { return ReadRegister(RegisterOffset(n)); }
    void PublishBlockSize();
    // The block's bytes rounded up to whole 32-bit words (the window's
    // programmed I/O moves words); 0 when there is no block.
    std::uint32_t WindowTransferBytes() const;
    bool MoveWindow(bool read);
    void Hold(bool hold);

    std::array<std::uint8_t, kRegisterShadowBytes> writtenShadow_{};
    std::array<std::uint8_t, kRegisterShadowBytes> readShadow_{};
    P9080Bridge* bridge_;
    int cardIndex_;
    int channel_;
    CardInfoRecord cardInfo_;
    std::unique_ptr<DmaRecordPair> dma_;
    int dmaChannel_;

    std::unique_ptr<setup::DecomSetupRecord> setup_;
    std::unique_ptr<std::uint8_t, FreeDeleter> frameBuffer_;
    platform::Handle frameBufferHandle_ = platform::kInvalidHandle;
    platform::Handle frameEventHandle_ = platform::kInvalidHandle;
    std::shared_ptr<platform::Event> frameEvent_;  // the handle's object, set without a lookup
    ChannelUnits units_;
    std::atomic<std::int32_t> sharedMemStream_{-1};
    std::atomic<bool> usable_{false};
    FrameLockState lockState_;
    std::atomic<std::uint64_t> blockSize_{0};  // bytes | frames per interrupt << 32
    BufferFrameCounts frames_;
    std::array<std::atomic<std::uint32_t>, static_cast<int>(TransferCount::kCount)>
        transferCounts_{};
    std::atomic<std::uint32_t> plugInValue_{0};
    std::atomic<std::uint32_t> lostInterrupts_{0};
    std::atomic<bool> primed_{false};
    std::atomic<TransferHold> transfersHeld_{TransferHold::kNone};
    InputCodes codes_;
    std::uint32_t lastClockCount_ = 0;
    bool lastClockOverflow_ = false;
    bool clockReadOnce_ = false;
    double lastClockReadTime_ = 0.0;
    BertState bert_;
    bool extendedBert_ = false;
};

}  // namespace driver
