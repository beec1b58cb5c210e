// The channel's block size and the two operations that move whole blocks
// through the card's frame window by programmed I/O: flush and dump.
#include <cstring>
#include <string>

#include "driver/library/DebugLog.h"
#include "driver/card/DecomChannel.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/NumberTexts.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

constexpr std::int32_t kSetupErrorLogCode = 1;
constexpr int kPioWidth32 = 2;

std::string Number(std::int64_t value, int digits) {
    return FormatNumber(static_cast<double>(value), digits, 0);
}

}  // namespace

// Corrects the setup record in place so that a block fits the frame buffer, then publishes the
// size. Each oversize case is logged and also turns major frame mode off. With 100 words per
// frame, a frame takes (100 + 5) * 2 = 210 bytes, and 10 frames per interrupt make a 2100-byte
// block.
void decomchannelclass::CheckBufferSizes() {
    setup::DecomSetupRecord& record = *setup_;
    if (record.eSyncMethod != 0) {
        // Both ends count: frames 0 to 31 give 32 subframes. A reversed range comes out below 1
        // and is stored as 1.
        const std::int32_t count = record.LastFrame - record.FirstFrame + 1;
        record.NumSubframes = static_cast<std::uint32_t>(count < 1 ? 1 : count);
    } else {
        // The signed view also catches a negative count stored in the unsigned field, not just 0.
        if (static_cast<std::int32_t>(record.NumSubframes) < 1) record.NumSubframes = 1;
        record.bMajorFrameModeEnable = 0;
    }

    // 64-bit: the largest frame times the largest frame count passes 2^31.
    const std::int64_t frameBytes = (static_cast<std::int64_t>(record.WordsPerFrame) + 5) * 2;
    const std::int64_t blockBytes = frameBytes * record.FramesPerInterrupt;
    const std::string card = "DECOM SETUP ERROR for card " + Number(cardIndex_ + 1, 2) +
                             (channel_ == 1 ? "(daughter card)" : "");
    if (frameBytes > static_cast<std::int64_t>(kFrameBufferBytes)) {
        WriteLogText(card +
                         " .. TRIED TO SET BUFF SIZE LARGER THAN ALLOWED FOR MINOR FRAME.  "
                         "Resetting the buffer bytes to " +
                         Number(kFrameBufferBytes, 12) +
                         ".  Also Setting the Frames Per Interrupt to 1 and NOT MajorFrame mode.",
                     kSetupErrorLogCode);
        record.bMajorFrameModeEnable = 0;
        record.FramesPerInterrupt = 1;
    } else if (blockBytes > static_cast<std::int64_t>(kFrameBufferBytes)) {
        // Rounds down to whole frames. The branch above has ruled out a single frame larger than
        // the buffer, so at least one fits.
        const std::int64_t fitting = kFrameBufferBytes / frameBytes;
        WriteLogText(card +
                         " .. TRIED TO SET BUFF SIZE LARGER THAN ALLOWED FOR MAJOR FRAME.  "
                         "Resetting the buffer bytes to " +
                         Number(fitting * frameBytes, 12) +
                         ".  Also Setting the Frames Per Interrupt to " + Number(fitting, 3) +
                         " and NOT MajorFrame mode.",
                     kSetupErrorLogCode);
        record.bMajorFrameModeEnable = 0;
        record.FramesPerInterrupt = static_cast<std::int16_t>(fitting);
    }
    record.WdArrayLength = record.WordsPerFrame;
    // Comes last, once the frame count has its final value.
    PublishBlockSize();
}

std::uint32_t decomchannelclass::WindowTransferBytes() const {
    const std::uint32_t bytes = TransferSize().bytes;
    // Rounds up to whole 32-bit words: 210 bytes become 212.
    return (bytes + 3) / 4 * 4;  // stays within the window: it is a whole number of words
}

bool decomchannelclass::MoveWindow(bool read) {
    const std::uint32_t bytes = WindowTransferBytes();
    if (bytes == 0 || !frameBuffer_ || !HasCard()) return false;
    // Each channel's window starts one full buffer size after the previous channel's, whatever the
    // current block size.
    return P9080_ReadWriteBlock(*bridge_, kFrameMemorySpace,
                                static_cast<std::uint32_t>(channel_) * kFrameBufferBytes, read,
                                frameBuffer_.get(), bytes, kPioWidth32);
}

// The card keeps its frame memory still while held.
void decomchannelclass::Hold(bool hold) {
    if (gSimulateMode.load()) return;
    WriteBufferControl(false, hold, *setup_);
    platform::Sleep(0);
}

// Stops the channel, writes zeros through the window both while held and after release, then sets
// it running again. The results of the moves are ignored, so true means only that the channel was
// usable.
bool decomchannelclass::FlushFrameBuffers() {
    if (!Usable()) return false;
    DisableInterrupts();
    // Built from the written shadow because reading this register returns lock status, not the
    // control bits.
    WriteChannelRegister(
        kRegControl,
        static_cast<std::uint8_t>(WrittenShadow(RegisterOffset(kRegControl)) & ~kControlRun));
    if (frameBuffer_) std::memset(frameBuffer_.get(), 0, WindowTransferBytes());
    Hold(true);
    MoveWindow(false);
    Hold(false);
    MoveWindow(false);
    WriteChannelRegister(
        kRegControl,
        static_cast<std::uint8_t>(WrittenShadow(RegisterOffset(kRegControl)) | kControlRun));
    // The next block only primes the channel and is not announced.
    primed_.store(false, std::memory_order_release);
    return true;
}

// Reads the card's window into the frame buffer. Interrupts stay disabled on return, and true does
// not prove that data was moved.
bool decomchannelclass::DumpLastFrames() {
    if (!Usable()) return false;
    DisableInterrupts();
    Hold(true);
    MoveWindow(true);
    if (!gSimulateMode.load()) WriteBufferControl(false, false, *setup_);
    return true;
}

}  // namespace driver
