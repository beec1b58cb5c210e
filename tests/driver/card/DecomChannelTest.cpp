// A decommutator channel against a virtual card: start-up, register writes,
// the interrupt enable and disable sequences, the primed flag, flush, dump
// and the DMA read of its frame window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "DecomChannelFixture.h"
#include "platform/Event.h"
#include "platform/Handles.h"

namespace driver::test {
namespace {

// This comes to 522 bytes, which is not a multiple of four; the flush test relies on that to show
// the rounding to whole 32-bit words.
constexpr std::uint32_t kDefaultBlock = (256 + 5) * 2;  // one frame of the default setup

// Writes a repeatable pattern. The step of 7 alone would repeat every 256 bytes, so i / 253 shifts
// it: with seed 3, byte 0 is 3 and byte 256 is 4. Data copied from a place 256 bytes off therefore
// does not compare equal.
void Fill(std::uint8_t* bytes, std::size_t count, std::uint8_t seed) {
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 253);
}

TEST_F(DecomChannelTest, StartsUsableWithItsBufferEventAndDefaultSetup) {
    decomchannelclass& channel = Make(1);
    EXPECT_TRUE(channel.Usable());
    ASSERT_NE(channel.FrameBuffer(), nullptr);
    // The buffer has to start on a 4096-byte boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(channel.FrameBuffer()) % 4096, 0u);
    // A timeout of 0 polls the event without blocking.
    EXPECT_EQ(platform::WaitForObject(channel.FrameEvent(), 0), platform::WaitResult::Timeout)
        << "not signalled at start";

    channel.SignalFrameEvent();
    EXPECT_EQ(platform::WaitForObject(channel.FrameEvent(), 0), platform::WaitResult::Signalled);
    EXPECT_EQ(platform::WaitForObject(channel.FrameEvent(), 0), platform::WaitResult::Timeout)
        << "auto-reset: one wait takes it";

    EXPECT_EQ(channel.Setup().WordsPerFrame, 256);
    EXPECT_EQ(channel.Setup().FrameLength, kDefaultBlock);
    EXPECT_EQ(channel.Setup().BlockLength, kDefaultBlock);
    EXPECT_EQ(channel.TransferSize().bytes, kDefaultBlock);
    EXPECT_EQ(channel.TransferSize().framesPerInterrupt, 1);
    EXPECT_EQ(channel.LockState().majorFrame, kLockSearch);
    EXPECT_EQ(channel.LockState().minorFrame, kLockSearch);
    EXPECT_FALSE(channel.LockState().clockValid);
    EXPECT_EQ(channel.SharedMemStream(), -1);
    EXPECT_EQ(channel.FramesTotal(), 0u);
    EXPECT_FALSE(channel.Primed());
    EXPECT_EQ(channel.FrameWindow(), Window(1));
}

TEST_F(DecomChannelTest, FreedChannelRefusesEverything) {
    decomchannelclass& channel = Make(0);
    const std::size_t handles = platform::OpenHandleCount();
    // The handle is saved before the release so that the test can show afterwards that it no
    // longer resolves to the freed memory.
    const platform::Handle buffer = channel.FrameBufferHandle();
    channel.FreeBuffers();
    EXPECT_EQ(platform::OpenHandleCount(), handles - 2)
        << "the frame event and the buffer's address handle are closed";
    EXPECT_FALSE(channel.Usable());
    EXPECT_EQ(channel.FrameBuffer(), nullptr);
    EXPECT_EQ(platform::ResolveAddress(buffer), nullptr);
    std::uint16_t status = 0;
    std::uint32_t count = 0;
    bool overflow = true;
    EXPECT_FALSE(channel.EnableInterrupts());
    EXPECT_FALSE(channel.DisableInterrupts());
    EXPECT_FALSE(channel.FlushFrameBuffers());
    EXPECT_FALSE(channel.DumpLastFrames());
    EXPECT_FALSE(channel.ReadFrameLockState());
    EXPECT_FALSE(channel.ReadStatusValue(status));
    EXPECT_FALSE(channel.ReadClockCounter(count, overflow));
    EXPECT_FALSE(overflow) << "outputs are cleared first";
    channel.FreeBuffers();  // a second time does nothing

    channel.Init();
    EXPECT_TRUE(channel.Usable()) << "a new start-up";
    EXPECT_EQ(platform::OpenHandleCount(), handles);
    // Init on a channel that is already running has to release the event and the address handle
    // first; otherwise the count would grow with each call.
    channel.Init();
    EXPECT_EQ(platform::OpenHandleCount(), handles) << "nothing of the first start-up is kept";
}

TEST_F(DecomChannelTest, RegisterWritesReachTheCardShadowAndLog) {
    gDebugLogging = true;
    decomchannelclass& channel = Make(1);
    // Channel 1's registers start at 64, and the log shows the absolute number: 64 + 11 is 75, or
    // 0x4B.
    EXPECT_TRUE(channel.WriteRegister(64 + 11, 0xA5));
    EXPECT_EQ(Written(1, 11), 0xA5u);
    EXPECT_EQ(channel.WrittenShadow(64 + 11), 0xA5);
    EXPECT_TRUE(Logged("      Register Write ---  Reg : 0x4B , Data : 0xA5", 5));

    Answer(1, 12, 0x3C);
    EXPECT_EQ(channel.ReadRegister(64 + 12), 0x3C);
    EXPECT_EQ(channel.ReadShadow(64 + 12), 0x3C);

    // Outside the channel block nothing is touched.
    EXPECT_FALSE(channel.WriteRegister(128, 1));
    EXPECT_FALSE(channel.WriteRegister(-1, 1));
    EXPECT_EQ(channel.ReadRegister(200), 0xFF);
    EXPECT_EQ(channel.WrittenShadow(128), 0);
}

TEST_F(DecomChannelTest, WithoutACardOrInSimulationNothingIsWritten) {
    // The first pass has no card at all; the second has a card but runs in simulation. Both leave
    // the card alone, but they differ in what they report: enable and DMA read succeed in
    // simulation and fail without a card.
    for (const bool simulate : {false, true}) {
        // The channel has to be made outside simulation, so the flag left by an earlier pass is
        // cleared before Make and set to the pass's value after it.
        gSimulateMode = false;
        decomchannelclass& channel = Make(0, /*withCard=*/simulate);
        gSimulateMode = simulate;
        standIn_->resetRequestCounts();
        EXPECT_FALSE(channel.WriteRegister(11, 0x42)) << simulate;
        EXPECT_EQ(channel.WrittenShadow(11), 0) << "the shadow is left alone";
        if (!simulate) {
            EXPECT_EQ(channel.ReadRegister(8), 0xFF) << "no card reads all ones";
        }
        std::uint16_t status = 0;
        EXPECT_TRUE(channel.ReadStatusValue(status));
        EXPECT_EQ(status, 255);
        EXPECT_EQ(channel.EnableInterrupts(), simulate) << "enabling a missing card fails";
        EXPECT_FALSE(channel.DisableInterrupts());
        EXPECT_TRUE(channel.DmaReadBlock(kDefaultBlock, channel.FrameBuffer()) == simulate);
        EXPECT_EQ(standIn_->requestCount(kIoctlTransfer), 0u) << simulate;
        // The channel is released while this pass's mode is still in force, before the next pass
        // changes the flag.
        channel_.reset();
    }
}

// One row of the buffer-control table. The writes are listed as register=data in hex, in the order
// they are made; 4D is register 0D of channel 1, 64 higher.
struct BufferControlCase {
    int channel;
    bool majorFrameMode;
    std::uint32_t syncMethod;
    bool gMode;
    const char* reg;
    std::vector<std::string> enable;   // register writes of the enable
    std::vector<std::string> disable;  // and of the disable that follows
};

TEST_F(DecomChannelTest, EnableAndDisableWriteTheBufferControlWithTheModeBits) {
    // Bit 7 (80) is the enable, bit 5 (20) major-frame mode and bit 4 (10) follows bGMode. The
    // last row gives 80 + 20 + 10 = B0, and its disable drops bit 7 and leaves 30. Major-frame
    // mode needs a sync method as well, so the third row gives 90 and not B0.
    const BufferControlCase cases[] = {
        {0, false, 0, false, "0D", {"0D=80"}, {"0D=00", "0D=00"}},
        {1, true, 1, false, "4D", {"4D=A0"}, {"4D=20", "4D=20"}},
        {0, true, 0, true, "0D", {"0D=90"}, {"0D=10", "0D=10"}},  // no sync method: no major mode
        {1, true, 3, true, "4D", {"4D=B0"}, {"4D=30", "4D=30"}},
    };
    gDebugLogging = true;
    for (const BufferControlCase& c : cases) {
        decomchannelclass& channel = Make(c.channel);
        channel.Setup().bMajorFrameModeEnable = c.majorFrameMode;
        channel.Setup().eSyncMethod = c.syncMethod;
        channel.Setup().bGMode = c.gMode;
        // The list of writes also holds those of start-up and earlier rows, so each comparison
        // covers just the part after a remembered length.
        const std::size_t before = RegisterWrites().size();
        ASSERT_TRUE(channel.EnableInterrupts());
        std::vector<std::string> writes = RegisterWrites();
        EXPECT_EQ(std::vector<std::string>(writes.begin() + before, writes.end()), c.enable)
            << c.reg;
        EXPECT_EQ(Written(c.channel, kRegBufferControl) & 0x80, 0x80u)
            << "the card sees the enable";

        ASSERT_TRUE(channel.DisableInterrupts());
        // At this point writes still holds the copy taken before the disable, so its size marks
        // where the disable's writes begin. It has to be read before the next line replaces the
        // copy.
        const std::size_t afterEnable = writes.size();
        writes = RegisterWrites();
        EXPECT_EQ(std::vector<std::string>(writes.begin() + afterEnable, writes.end()), c.disable)
            << c.reg;
        EXPECT_EQ(Written(c.channel, kRegBufferControl) & 0x80, 0u);
    }
}

// The disable's second write is what the card reads back with bit 7 cleared.
TEST_F(DecomChannelTest, DisableReadsTheBufferControlBackBeforeItsSecondWrite) {
    decomchannelclass& channel = Make(0);
    // Setting bGMode leaves 0x10 in the register after the disable; with 0 the shadows could not
    // be told from ones that were never filled.
    channel.Setup().bGMode = 1;
    standIn_->resetRequestCounts();
    ASSERT_TRUE(channel.DisableInterrupts());
    EXPECT_EQ(standIn_->requestCount(kIoctlTransfer), 3u) << "write, read back, write";
    EXPECT_EQ(channel.ReadShadow(kRegBufferControl), 0x10);
    EXPECT_EQ(channel.WrittenShadow(kRegBufferControl), 0x10);
}

TEST_F(DecomChannelTest, EnableDisableAndFlushEachClearThePrimedFlag) {
    decomchannelclass& channel = Make(0);
    const std::pair<const char*, std::function<bool()>> operations[] = {
        {"enable", [&] { return channel.EnableInterrupts(); }},
        {"disable", [&] { return channel.DisableInterrupts(); }},
        {"flush", [&] { return channel.FlushFrameBuffers(); }},
    };
    // NoteBlockMoved returns whether the flag was already set and then sets it, so a block is
    // announced from the second one on. Each operation has to bring the channel back to the state
    // before the first block.
    for (const auto& [name, operation] : operations) {
        EXPECT_FALSE(channel.NoteBlockMoved()) << name << ": the first block is not announced";
        EXPECT_TRUE(channel.NoteBlockMoved()) << name << ": the second is";
        ASSERT_TRUE(operation()) << name;
        EXPECT_FALSE(channel.Primed()) << name;
        EXPECT_FALSE(channel.NoteBlockMoved()) << name << ": not announced after it either";
        // The check just above set the flag again. This disable clears it, so the next operation
        // starts unprimed, and it also turns off what the enable turned on.
        ASSERT_TRUE(channel.DisableInterrupts());
    }
}

TEST_F(DecomChannelTest, FlushZeroesTheBlockInTheBufferAndTheCardWindow) {
    gDebugLogging = true;
    decomchannelclass& channel = Make(1);
    // Bit 7 of the control register is set beforehand so that the flush has a running state to
    // take away and put back: 85 becomes 05 and then 85 again.
    channel.WriteRegister(64 + kRegControl, 0x85);
    // The two windows lie one after the other, so one call fills both; a flush that zeroed the
    // wrong window would show.
    Fill(Window(0), 2 * kFrameBufferBytes, 3);
    Fill(channel.FrameBuffer(), kFrameBufferBytes, 9);
    const std::vector<std::uint8_t> windowBefore(Window(1), Window(1) + kFrameBufferBytes);
    const std::vector<std::uint8_t> bufferBefore(channel.FrameBuffer(),
                                                 channel.FrameBuffer() + kFrameBufferBytes);
    const std::size_t before = RegisterWrites().size();

    ASSERT_TRUE(channel.FlushFrameBuffers());

    // 522 bytes are moved as 131 whole 32-bit words.
    constexpr std::uint32_t kMoved = 524;
    const std::vector<std::uint8_t> zeros(kMoved, 0);
    EXPECT_EQ(std::memcmp(channel.FrameBuffer(), zeros.data(), kMoved), 0);
    EXPECT_EQ(std::memcmp(Window(1), zeros.data(), kMoved), 0);
    EXPECT_EQ(std::memcmp(channel.FrameBuffer() + kMoved, bufferBefore.data() + kMoved,
                          kFrameBufferBytes - kMoved),
              0)
        << "nothing past the block";
    EXPECT_EQ(
        std::memcmp(Window(1) + kMoved, windowBefore.data() + kMoved, kFrameBufferBytes - kMoved),
        0);
    EXPECT_NE(Window(0)[0], 0) << "the other channel's window is not touched";

    const std::vector<std::string> writes = RegisterWrites();
    // The first two writes are the disable. Then bit 7 of the control register is cleared, bit 6
    // of the buffer control is set and cleared, and the old control value is written back. The
    // interrupt enable stays off, so a caller that wants blocks again has to enable it.
    const std::vector<std::string> expected = {"4D=00", "4D=00", "48=05",
                                               "4D=40", "4D=00", "48=85"};
    EXPECT_EQ(std::vector<std::string>(writes.begin() + before, writes.end()), expected)
        << "stopped, held, released, running again";
}

TEST_F(DecomChannelTest, DumpReadsTheLastBlockAndLeavesInterruptsOff) {
    decomchannelclass& channel = Make(0);
    channel.Setup().WordsPerFrame = 100;
    channel.Setup().FramesPerInterrupt = 3;  // 630 bytes, 632 moved
    // The dump takes its length from the transfer size this call sets, so changing the setup
    // record alone would not be enough. Here (100 + 5) * 2 * 3 gives 630 bytes, moved as 158 whole
    // 32-bit words.
    channel.CheckBufferSizes();
    ASSERT_TRUE(channel.EnableInterrupts());
    Fill(Window(0), kFrameBufferBytes, 77);
    // The filler marks bytes the dump did not write; offset 632 is the first one past the moved
    // words.
    std::memset(channel.FrameBuffer(), 0xEE, kFrameBufferBytes);

    ASSERT_TRUE(channel.DumpLastFrames());
    EXPECT_EQ(std::memcmp(channel.FrameBuffer(), Window(0), 632), 0);
    EXPECT_EQ(channel.FrameBuffer()[632], 0xEE);
    EXPECT_EQ(Written(0, kRegBufferControl), 0u) << "neither enabled nor held";
}

// A setup whose block cannot lie in the buffer moves nothing at all.
TEST_F(DecomChannelTest, NoBlockIsFlushedOrDumpedForASetupWithoutOne) {
    // A word count or a frame count of zero or less makes the block empty. With 0 words the header
    // alone would still come to 10 bytes, and that is refused too.
    const std::pair<std::int16_t, std::int16_t> setups[] = {{0, 1}, {-5, 1}, {256, 0}, {256, -3}};
    for (const auto& [words, frames] : setups) {
        decomchannelclass& channel = Make(0);
        channel.Setup().WordsPerFrame = words;
        channel.Setup().FramesPerInterrupt = frames;
        channel.CheckBufferSizes();
        EXPECT_EQ(channel.TransferSize().bytes, 0u) << words << " x " << frames;
        EXPECT_EQ(channel.TransferSize().framesPerInterrupt, 0);
        EXPECT_EQ(channel.Setup().BlockLength, 0u);

        Fill(Window(0), kFrameBufferBytes, 1);
        std::memset(channel.FrameBuffer(), 0xEE, kFrameBufferBytes);
        const std::vector<std::uint8_t> window(Window(0), Window(0) + kFrameBufferBytes);
        // Having nothing to move is not an error: flush and dump both report success and leave
        // buffer and window as they were.
        EXPECT_TRUE(channel.FlushFrameBuffers());
        EXPECT_TRUE(channel.DumpLastFrames());
        EXPECT_TRUE(std::all_of(channel.FrameBuffer(), channel.FrameBuffer() + kFrameBufferBytes,
                                [](std::uint8_t b) { return b == 0xEE; }));
        EXPECT_EQ(std::memcmp(Window(0), window.data(), kFrameBufferBytes), 0);
    }
}

TEST_F(DecomChannelTest, DmaReadsTheChannelsOwnWindowOnItsOwnDmaChannel) {
    decomchannelclass& channel = Make(1);
    Fill(Window(0), 2 * kFrameBufferBytes, 21);
    // The lengths cover a block that is not a multiple of four (522), the whole window, and a size
    // that matches no setup in use.
    for (const std::uint32_t bytes : {kDefaultBlock, kFrameBufferBytes, 1000u}) {
        // The buffer is cleared before each read; otherwise the pattern left by the previous
        // length could satisfy the comparison.
        std::memset(channel.FrameBuffer(), 0, kFrameBufferBytes);
        ASSERT_TRUE(channel.DmaReadBlock(bytes, channel.FrameBuffer())) << bytes;
        EXPECT_EQ(std::memcmp(channel.FrameBuffer(), Window(1), bytes), 0) << bytes;
    }
    std::uint32_t mode = 0;
    ASSERT_TRUE(standIn_->peek(0, kVcardBridgeRegisters, 0x94, 4, &mode));
    EXPECT_NE(mode, 0u) << "DMA channel 1 was programmed";

    // One failure is armed and one call fails, so the read does not try again by itself; a retry
    // is left to the caller.
    standIn_->failDmaTransfers(0, 1);
    EXPECT_FALSE(channel.DmaReadBlock(kDefaultBlock, channel.FrameBuffer()));
    EXPECT_TRUE(channel.DmaReadBlock(kDefaultBlock, channel.FrameBuffer())) << "the next works";
    EXPECT_FALSE(channel.DmaReadBlock(kFrameBufferBytes + 4, channel.FrameBuffer()))
        << "never more than the window";
    EXPECT_GT(standIn_->liveCount(kVcardLiveDmaLocks), 0u) << "the lock is kept between blocks";
}

// The interrupt path reads the block size while a setup changes it: it sees
// one setup's bytes and frames, never a mix.
TEST_F(DecomChannelTest, BlockSizeIsReadWholeWhileASetupChangesIt) {
    decomchannelclass& channel = Make(0);
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    // The reader touches only the published transfer size. The setup record itself is changed by
    // the main thread alone.
    std::thread reader([&] {
        while (!stop.load()) {
            const BlockSize size = channel.TransferSize();
            const bool small = size.bytes == 522u * 2 && size.framesPerInterrupt == 2;
            const bool large = size.bytes == 2010u * 60 && size.framesPerInterrupt == 60;
            // The reader may run before the first change, so the default size is allowed too. A
            // torn read such as 1044 bytes with 60 frames matches neither setup and is counted.
            if (!small && !large && size.bytes != kDefaultBlock) ++mixed;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // The large setup is 2010 * 60 = 120600 bytes and still fits the buffer. A cut would
        // publish a third size, which the reader would count as a mix.
        const bool large = i % 2 == 0;
        channel.Setup().WordsPerFrame = large ? 1000 : 256;
        channel.Setup().FramesPerInterrupt = large ? 60 : 2;
        channel.CheckBufferSizes();
    }
    stop = true;
    // The join has to come before the count is checked, so that the reader can add nothing more to
    // it.
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
}  // namespace driver::test
