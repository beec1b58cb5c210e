// DMA blocks through the bridge library, byte-exact against the virtual
// card's frame memory: one page, a chain of 4 KB pages, the kept lock, and
// the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "DriverFixture.h"
#include "driver/bridge/P9080Dma.h"

namespace driver::test {
namespace {

// Runs block transfers between the card's frame memory and a page-aligned host buffer, then checks
// both the bytes and the traces they leave. The fixture opens card 0 without interrupts, fills two
// windows of frame memory with a known pattern and passes dma_ to each transfer, so a lock made by
// one call is still there for the next. Tests compare memory, read the DMA registers straight from
// the virtual card and count lock and sync requests. The lock must be released while the bridge is
// still open, which fixes the order of TearDown.
constexpr std::uint32_t kWindow = 0x20000;

class BridgeDmaTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        Cards("[card]\nchannels = 2\n");
        ASSERT_TRUE(P9080_GetJungoHandle(bridge_, 0, standIn_->Scan().at(0)));
        frames_ = bridge_->spaces[kFrameMemorySpace].user;
        // The i / 251 term makes pages differ, since i * 7 alone repeats every 256 bytes:
        // frames_[0] is 0, frames_[4096] is 16 and frames_[kWindow] is 10. A page copied to the
        // wrong place therefore fails the comparison.
        for (std::uint32_t i = 0; i < 2 * kWindow; ++i)
            frames_[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        // The three spare pages cover up to 4095 bytes lost to alignment, the 100-byte offset of
        // the chain test and room behind the block.
        storage_.assign(kWindow + 3 * 4096, 0);
        // The outer modulo keeps an already aligned address in place: a remainder of 16 skips 4080
        // bytes, a remainder of 0 skips none instead of 4096.
        page_ = storage_.data() +
                (4096 - reinterpret_cast<std::uintptr_t>(storage_.data()) % 4096) % 4096;
    }
    void TearDown() override {
        UnlockDmaBuffers(*bridge_, dma_);
        EXPECT_EQ(standIn_->liveCount(kVcardLiveDmaLocks), 0u);
        P9080_Close(bridge_);
        DriverTest::TearDown();
    }

    // Reads from the card into buffer, using one channel number for both the transfer and the
    // wait. Answers 1 on success and 0 on failure.
    int Read(std::uint8_t* buffer, std::uint32_t bytes, std::uint32_t local, int channel,
             int waitMode = kDmaWaitYielding) {
        return P9080_DMA_CreateReadWriteBlock(*bridge_, dma_, local, buffer, bytes, true, 2,
                                              channel, waitMode, false, channel);
    }
    // Reads a register from the virtual card itself, so the value does not pass through the
    // library under test.
    std::uint32_t Bridge(std::uint32_t offset) {
        std::uint32_t value = 0;
        EXPECT_TRUE(standIn_->peek(0, kVcardBridgeRegisters, offset, 4, &value));
        return value;
    }

    std::unique_ptr<P9080Bridge> bridge_;
    // Null until a block has been locked; afterwards it carries the lock from call to call.
    std::unique_ptr<DmaRecordPair> dma_;
    // Points into the mapping of bridge_, so it must not be used after the bridge is closed.
    std::uint8_t* frames_ = nullptr;
    std::vector<std::uint8_t> storage_;
    std::uint8_t* page_ = nullptr;  // 4 KB aligned
};

TEST_F(BridgeDmaTest, OnePageBlockProgramsADirectTransfer) {
    ASSERT_EQ(Read(page_ + 96, 1000, kWindow + 40, 0), 1);
    EXPECT_EQ(std::memcmp(page_ + 96, frames_ + kWindow + 40, 1000), 0);
    // The buffer starts zeroed, while the frame bytes on either side of the block are 27 and 126,
    // so a transfer one byte too wide would show.
    EXPECT_EQ(page_[95], 0) << "nothing before the block";
    EXPECT_EQ(page_[1096], 0) << "nothing after it";
    ASSERT_EQ(dma_->Record().pageCount, 1u);
    EXPECT_EQ(dma_->chain, nullptr);
    EXPECT_EQ(Bridge(0x80), 0x43u) << "32-bit local bus, block mode";
    // The address includes the offset of 96 within the page, as the data lands exactly there.
    EXPECT_EQ(Bridge(0x84), static_cast<std::uint32_t>(dma_->Pages()[0].physicalAddress));
    EXPECT_EQ(Bridge(0x88), kWindow + 40);
    EXPECT_EQ(Bridge(0x8C), 1000u);
    EXPECT_EQ(Bridge(0x90), 9u) << "a read: local to PCI";
}

// 128 KB starting 100 bytes into a page: 33 pages, moved both ways by chains.
TEST_F(BridgeDmaTest, ChainOfPagesMovesAWholeWindowBothWays) {
    std::uint8_t* buffer = page_ + 100;
    ASSERT_EQ(Read(buffer, kWindow, kWindow, 1), 1);
    EXPECT_EQ(std::memcmp(buffer, frames_ + kWindow, kWindow), 0);
    const std::uint32_t pages = dma_->Record().pageCount;
    // The first page takes 3996 bytes, 31 full pages follow and the last takes 100, together
    // 131072.
    ASSERT_EQ(pages, 33u);
    // Channel 1 has its registers 0x14 above those of channel 0: 0x80 becomes 0x94 and 0x90
    // becomes 0xA4.
    EXPECT_EQ(Bridge(0x94), 0x243u) << "32-bit local bus, chaining";
    EXPECT_EQ(Bridge(0xA4), dma_->firstDescriptor | 1) << "descriptors in PCI space";
    for (std::uint32_t k = 0; k < pages; ++k) {
        // A descriptor is four words, and the low bits of the fourth carry flags beside the
        // address of the next one.
        const std::uint32_t next = dma_->descriptors[4 * k + 3];
        EXPECT_EQ(next & 0x8, 0x8u) << "local to PCI, descriptor " << k;
        EXPECT_EQ((next & 0x2) != 0, k == pages - 1) << "end of chain only at the last";
    }
    EXPECT_EQ(standIn_->liveCount(kVcardLiveDmaLocks), 2u) << "the buffer and its chain";

    // Towards the card, on the same kept lock.
    for (std::uint32_t i = 0; i < kWindow; ++i)
        buffer[i] = static_cast<std::uint8_t>(255 - i % 251);
    // Same buffer and size, but the other direction, channel 0 and local address 0, so only the
    // lock can be reused.
    ASSERT_EQ(P9080_DMA_CreateReadWriteBlock(*bridge_, dma_, 0, buffer, kWindow, false, 2, 0,
                                             kDmaWaitYielding, false, 0),
              1);
    EXPECT_EQ(std::memcmp(buffer, frames_, kWindow), 0);
    // The chain memory is the same as before, so the direction bit shows that its descriptors were
    // written anew.
    EXPECT_EQ(dma_->descriptors[3] & 0x8, 0u) << "PCI to local";
    EXPECT_EQ(standIn_->requestCount(kIoctlDmaLock), 2u) << "locked once, with its chain";
    EXPECT_EQ(standIn_->requestCount(kIoctlDmaSyncCpu), 1u);
    EXPECT_EQ(standIn_->requestCount(kIoctlDmaSyncIo), 1u);
}

// The lock is kept for the same buffer and size; another size gets a lock of its own.
TEST_F(BridgeDmaTest, AnotherSizeIsLockedAfresh) {
    ASSERT_EQ(Read(page_, 3000, 0, 0), 1);
    ASSERT_EQ(Read(page_, 3000, 0, 0), 1);
    EXPECT_EQ(standIn_->requestCount(kIoctlDmaLock), 1u);

    // Clears what the 3000-byte reads left, so that byte 6000 can prove where the next block ends.
    std::memset(page_, 0, 8192);
    // 6000 bytes from a page start need two pages and hence a chain, which adds the second lock.
    ASSERT_EQ(Read(page_, 6000, 16, 0), 1);
    EXPECT_EQ(std::memcmp(page_, frames_ + 16, 6000), 0);
    EXPECT_EQ(page_[6000], 0) << "no more than asked";
    EXPECT_EQ(standIn_->liveCount(kVcardLiveDmaLocks), 2u) << "the new buffer and its chain only";

    // One page needs no chain, so both earlier locks go and a single new one remains.
    ASSERT_EQ(Read(page_, 100, 8, 0), 1);
    EXPECT_EQ(std::memcmp(page_, frames_ + 8, 100), 0);
    EXPECT_EQ(page_[100], frames_[16 + 100]) << "the rest of the buffer untouched";
    EXPECT_EQ(standIn_->liveCount(kVcardLiveDmaLocks), 1u);
}

TEST_F(BridgeDmaTest, EmptyBlockTouchesNothing) {
    // Opening the card may already have made requests; only those of the empty read are to count.
    standIn_->resetRequestCounts();
    EXPECT_EQ(Read(page_, 0, 0, 0), 1);
    EXPECT_EQ(dma_, nullptr);
    EXPECT_EQ(standIn_->requestCount(kIoctlTransfer), 0u);
    EXPECT_EQ(standIn_->requestCount(kIoctlDmaLock), 0u);
}

TEST_F(BridgeDmaTest, FailuresAnswerZero) {
    // Only channels 0 and 1 exist, and a bad number is refused in either position. These cases
    // come first, while dma_ is still null.
    for (const auto& [channel, waitChannel] : {std::pair{2, 0}, {-1, 0}, {0, 2}}) {
        EXPECT_EQ(P9080_DMA_CreateReadWriteBlock(*bridge_, dma_, 0, page_, 4096, true, 2, channel,
                                                 kDmaWaitSleeping, false, waitChannel),
                  0)
            << channel << " " << waitChannel;
    }
    EXPECT_EQ(dma_, nullptr) << "a bad channel locks nothing";
    EXPECT_EQ(Bridge(0xA8), 0x1010u) << "nor programs the command/status bytes";

    // Makes one transfer on card 0 fail to complete; the read after it must work again without any
    // repair in between.
    standIn_->failDmaTransfers(0, 1);
    EXPECT_EQ(Read(page_, 4096, 0, 0, kDmaWaitSleeping), 0) << "never done";
    EXPECT_EQ(Read(page_, 4096, 0, 0, kDmaWaitSleeping), 1) << "the next one is";

    standIn_->failRequests(kIoctlDmaSyncCpu, kStatusInvalidHandle, 1);
    EXPECT_EQ(Read(page_, 4096, 0, 0), 0);
    EXPECT_TRUE(Logged("[P9080Dma.cpp:2366 P9080_DMA_CreateReadWriteBlock()] WD_DMASyncCpu failed",
                       static_cast<std::int32_t>(kStatusInvalidHandle)));
    standIn_->failRequests(kIoctlDmaSyncIo, kStatusInvalidHandle, 1);
    EXPECT_EQ(Read(page_, 4096, 0, 0), 0);
    EXPECT_TRUE(Logged("[P9080Dma.cpp:2379 P9080_DMA_CreateReadWriteBlock()] WD_DMASyncIo failed",
                       static_cast<std::int32_t>(kStatusInvalidHandle)));

    // With the lock still kept, a read of the same 4096 bytes would make no lock request, and the
    // failure set up next would not be met.
    UnlockDmaBuffers(*bridge_, dma_);
    standIn_->failRequests(kIoctlDmaLock, kStatusInsufficientResources, 1);
    EXPECT_EQ(Read(page_, 4096, 0, 0), 0);
    EXPECT_EQ(dma_, nullptr);
    EXPECT_EQ(BridgeLastErrorText(), "Failed locking the buffer!\n");
    EXPECT_EQ(standIn_->liveCount(kVcardLiveDmaLocks), 0u);
}

}  // namespace
}  // namespace driver::test
