// DMA through the bridge: buffers locked into page lists, transfers by page
// and by a chain of descriptors, byte-exact, and the faults tests inject.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "StandIn.h"

namespace vcard::test {
namespace {

using namespace driver;

constexpr std::uint32_t kRead = 0x20;  // DMA lock option: from the device

// Opens a two-channel card for each test and keeps every record made through Lock(), so that
// TearDown can give the locks back.
class DmaTest : public StandInTest {
  protected:
    void SetUp() override {
        StandInTest::SetUp();
        card_ = OpenFirst("[card]\nchannels = 2\n");
        // A recognisable pattern in both frame windows.
        auto* frames = static_cast<std::uint8_t*>(card_.userAddresses[kFrameMemorySpace]);
        // The product repeats every 256 bytes, and the quotient shifts it by one every 251. Byte 0
        // is 0 and byte 256 is 1 (1792 + 1, cut to eight bits), so data taken from 256 bytes off
        // does not match.
        for (std::uint32_t i = 0; i < kFrameMemoryBytes; ++i)
            frames[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    void TearDown() override {
        // Unlocking comes first, while the card is still open and the address handles still exist.
        // A test that unlocks a record itself must take it out of locked_, or this expectation
        // fails.
        for (auto& record : locked_) {
            EXPECT_EQ(standIn_->Send(kIoctlDmaUnlock, *record), kStatusSuccess);
        }
        locked_.clear();
        buffers_.clear();
        standIn_->Close(card_);
        StandInTest::TearDown();
    }

    const std::uint8_t* Frames() const {
        return static_cast<const std::uint8_t*>(card_.userAddresses[kFrameMemorySpace]);
    }

    // Locks the buffer (or lets the kernel driver allocate one when null).
    DmaRecord& Lock(void* buffer, std::uint32_t bytes, std::uint32_t options) {
        auto record = std::make_unique<DmaRecord>();
        // The handle is kept until TearDown because the record carries only its value. A null
        // buffer gets an entry too, but the record then says 0.
        buffers_.push_back(std::make_unique<AddressHandle>(buffer));
        record->userAddress = buffer != nullptr ? buffers_.back()->Get() : 0;
        record->byteCount = bytes;
        record->options = options;
        record->cardHandle = card_.registration.cardHandle;
        EXPECT_EQ(standIn_->Send(kIoctlDmaLock, *record), kStatusSuccess);
        locked_.push_back(std::move(record));
        // The records live on the heap, so this reference stays good when later locks make the
        // vector grow.
        return *locked_.back();
    }

    void SetDma(int channel, std::uint32_t mode, std::uint32_t pci, std::uint32_t local,
                std::uint32_t size, std::uint32_t descriptor) {
        // Each channel has five consecutive 32-bit registers: channel 0 at 0x80 to 0x90, channel 1
        // at 0x94 to 0xA4.
        const std::uint32_t base = 0x80 + 0x14 * static_cast<std::uint32_t>(channel);
        const std::uint32_t values[] = {mode, pci, local, size, descriptor};
        for (std::uint32_t i = 0; i < 5; ++i)
            standIn_->Write(card_, kBridgeIoSpace, base + 4 * i, values[i], 4);
    }

    // Start, then whether the channel reports done.
    bool StartAndCheckDone(int channel) {
        standIn_->Write(card_, kBridgeIoSpace, 0xA8 + static_cast<std::uint32_t>(channel), 3);
        // The flag is read straight after the start with no waiting, so the transfer has to be
        // complete when the write returns.
        return (standIn_->Read(card_, kBridgeIoSpace, 0xA8 + static_cast<std::uint32_t>(channel)) &
                0x10) != 0;
    }

    // A descriptor chain over the record's pages in a kernel-allocated buffer,
    // as the bridge library writes it; returns the first descriptor's bus address.
    std::uint32_t BuildChain(const DmaRecord& record, std::uint32_t local, bool read) {
        // One descriptor more than needed leaves room for the alignment below, which skips at most
        // 15 bytes: 33 pages take 544.
        const std::uint32_t bytes = (record.pageCount + 1) * 16;
        DmaRecord& chain = Lock(nullptr, bytes, kDmaKernelBuffer);
        EXPECT_EQ(chain.pageCount, 1u) << "a kernel buffer is one contiguous page";
        auto* base = static_cast<std::uint8_t*>(platform::ResolveAddress(chain.userAddress));
        // Rounds up to the next multiple of 16: a base ending in 4 skips 12 bytes, an aligned one
        // none. Descriptors need this because the low bits of each link word hold flags. The bus
        // address moves by the same amount, so both views name the same descriptor.
        const std::uint32_t skip = (16 - reinterpret_cast<std::uintptr_t>(base) % 16) % 16;
        auto* descriptors = reinterpret_cast<std::uint32_t*>(base + skip);
        const auto firstBus = static_cast<std::uint32_t>(chain.pages[0].physicalAddress) + skip;
        for (std::uint32_t k = 0; k < record.pageCount; ++k) {
            std::uint32_t* d = descriptors + 4 * k;
            // Four words: the page's bus address, the card address, the length, and the link to
            // the next descriptor with its flags. The card address grows by each page's length, so
            // scattered pages map to one unbroken range of card memory.
            d[0] = static_cast<std::uint32_t>(record.pages[k].physicalAddress);
            d[1] = local;
            d[2] = record.pages[k].length;
            d[3] = (firstBus + 16 * (k + 1)) | 1 | (read ? 8 : 0);
            local += record.pages[k].length;
        }
        // Only the last descriptor gets this bit, since its link points past the last one written.
        // The record must have at least one page, or the index would wrap.
        descriptors[4 * (record.pageCount - 1) + 3] |= 2;
        return firstBus;
    }

    OpenedCard card_;
    std::vector<std::unique_ptr<AddressHandle>> buffers_;
    std::vector<std::unique_ptr<DmaRecord>> locked_;
};

TEST_F(DmaTest, OnePageBlockIsMovedByteExact) {
    alignas(4096) static std::uint8_t buffer[4096];
    std::memset(buffer, 0, sizeof buffer);
    // Bytes 96 to 1095 of a page-aligned buffer stay within one page. The zeroes around them
    // reveal a transfer that spills over.
    DmaRecord& record = Lock(buffer + 96, 1000, kRead);
    ASSERT_EQ(record.pageCount, 1u);
    EXPECT_EQ(record.pages[0].length, 1000u);
    EXPECT_NE(record.dmaHandle, 0u);

    for (int channel = 0; channel < 2; ++channel) {
        // The offset of 40 keeps the block off the window's start, so a transfer that ignored the
        // local address would bring the wrong bytes.
        const std::uint32_t local = static_cast<std::uint32_t>(channel) * kFrameWindowBytes + 40;
        SetDma(channel, 0x43, static_cast<std::uint32_t>(record.pages[0].physicalAddress), local,
               1000, 9);
        EXPECT_EQ(standIn_->Send(kIoctlDmaSyncCpu, record), kStatusSuccess);
        EXPECT_TRUE(StartAndCheckDone(channel));
        EXPECT_EQ(standIn_->Send(kIoctlDmaSyncIo, record), kStatusSuccess);
        EXPECT_EQ(std::memcmp(buffer + 96, Frames() + local, 1000), 0) << "channel " << channel;
    }
    EXPECT_EQ(buffer[95], 0) << "nothing before the block";
    EXPECT_EQ(buffer[1096], 0) << "nothing after it";
}

TEST_F(DmaTest, ChainOfPagesMovesAFullWindowBothWays) {
    // 128 KB starting 100 bytes into a page: 33 pages, the first and last partial.
    std::vector<std::uint8_t> storage(kFrameWindowBytes + 2 * 4096);
    // Rounding up to a page costs at most 4095 bytes and the offset 100 more, which the two spare
    // pages cover.
    std::uint8_t* aligned =
        storage.data() + (4096 - reinterpret_cast<std::uintptr_t>(storage.data()) % 4096) % 4096;
    std::uint8_t* buffer = aligned + 100;
    DmaRecord& record = Lock(buffer, kFrameWindowBytes, kRead);
    // The first page takes 3996 bytes, 31 full pages take 126,976 and the last takes the remaining
    // 100: 131,072 in all.
    ASSERT_EQ(record.pageCount, 33u);
    EXPECT_EQ(record.pages[0].length, 4096u - 100);
    for (std::uint32_t k = 1; k < record.pageCount; ++k)
        EXPECT_NE(record.pages[k].physicalAddress,
                  record.pages[k - 1].physicalAddress + record.pages[k - 1].length)
            << "pages are not contiguous on the bus";

    const std::uint32_t first = BuildChain(record, kFrameWindowBytes, true);
    // Addresses and size stay zero because they come from the descriptors. The direction does too:
    // the 8 is set in each link word, not here.
    SetDma(1, 0x243, 0, 0, 0, first | 1);
    ASSERT_TRUE(StartAndCheckDone(1));
    EXPECT_EQ(std::memcmp(buffer, Frames() + kFrameWindowBytes, kFrameWindowBytes), 0);

    // Towards the device: the host bytes land in channel 0's window.
    for (std::uint32_t i = 0; i < kFrameWindowBytes; ++i)
        buffer[i] = static_cast<std::uint8_t>(255 - i % 251);
    // The same locked pages get a second chain, now without the read flag and starting at card
    // address 0. The buffer was refilled first, so the bytes read earlier cannot pass for a
    // result.
    const std::uint32_t back = BuildChain(record, 0, false);
    SetDma(0, 0x243, 0, 0, 0, back | 1);
    ASSERT_TRUE(StartAndCheckDone(0));
    EXPECT_EQ(std::memcmp(buffer, Frames(), kFrameWindowBytes), 0);
}

TEST_F(DmaTest, FailuresLeaveTheChannelNotDone) {
    alignas(4096) static std::uint8_t buffer[4096];
    DmaRecord& record = Lock(buffer, 4096, kRead);
    const auto page = static_cast<std::uint32_t>(record.pages[0].physicalAddress);

    ASSERT_EQ(standIn_->failDmaTransfers(0, 1), 1);
    SetDma(0, 0x43, page, 0, 4096, 9);
    EXPECT_FALSE(StartAndCheckDone(0)) << "injected failure";
    // The registers are not set again, so this also shows that a failed transfer leaves them
    // usable.
    EXPECT_TRUE(StartAndCheckDone(0)) << "only the next transfer fails";

    // One byte more than the page holds. The start before this one succeeded, so a done flag left
    // standing would show up here as a false success.
    SetDma(0, 0x43, page, 0, 4097, 9);
    EXPECT_FALSE(StartAndCheckDone(0)) << "past the locked page";
    // Only 16 bytes of card memory remain at this address, while the host page has room for all
    // 4096.
    SetDma(0, 0x43, page, kFrameMemoryBytes - 16, 4096, 9);
    EXPECT_FALSE(StartAndCheckDone(0)) << "past the card's memory";
    SetDma(0, 0x243, 0, 0, 0, 0x7FFF0000 | 1);
    EXPECT_FALSE(StartAndCheckDone(0)) << "descriptor at an unlocked bus address";

    // Writing 8 clears the done flag's interrupt, not the flag.
    SetDma(0, 0x43, page, 0, 16, 9);
    ASSERT_TRUE(StartAndCheckDone(0));
    standIn_->Write(card_, kBridgeIoSpace, 0xA8, 8);
    EXPECT_EQ(standIn_->Read(card_, kBridgeIoSpace, 0xA8) & 0x10, 0x10u);
}

TEST_F(DmaTest, LocksAreCheckedAndFreed) {
    std::vector<std::uint8_t> big(64 * 4096);
    AddressHandle handle(big.data());
    // A record with room for 8 pages only.
    std::vector<std::uint8_t> small(DmaRecordBytes(8));
    // The buffer spans at least 64 pages, or 65 if it does not start on a page boundary, hence the
    // lower bound on the reported count. The record goes out with its explicit size, which is what
    // limits it to 8.
    auto* record = reinterpret_cast<DmaRecord*>(small.data());
    record->userAddress = handle.Get();
    record->byteCount = static_cast<std::uint32_t>(big.size());
    record->options = kRead;
    record->cardHandle = card_.registration.cardHandle;
    EXPECT_EQ(standIn_->Send(kIoctlDmaLock, small.data(), static_cast<std::uint32_t>(small.size())),
              kStatusInsufficientResources);
    EXPECT_GE(record->pageCount, 64u) << "says how many pages it takes";
    EXPECT_EQ(standIn_->liveCount(kVcardLiveDmaLocks), 0u);

    record->cardHandle = 0x999;
    // The record is still too small, yet the status now names the handle, so the card handle is
    // checked before the room for pages.
    EXPECT_EQ(standIn_->Send(kIoctlDmaLock, small.data(), static_cast<std::uint32_t>(small.size())),
              kStatusInvalidHandle);

    DmaRecord& kernel = Lock(nullptr, 100, kDmaKernelBuffer);
    ASSERT_NE(platform::ResolveAddress(kernel.userAddress), nullptr);
    // The copy outlives the original, which pop_back() destroys together with the reference.
    // Removing it from locked_ keeps TearDown from unlocking it a second time.
    DmaRecord copy = kernel;
    ASSERT_EQ(standIn_->Send(kIoctlDmaUnlock, copy), kStatusSuccess);
    locked_.pop_back();
    EXPECT_EQ(platform::ResolveAddress(copy.userAddress), nullptr) << "the kernel buffer went";
    // The copy still carries the handle of the released lock, and both requests must refuse it.
    EXPECT_EQ(standIn_->Send(kIoctlDmaUnlock, copy), kStatusInvalidHandle);
    EXPECT_EQ(standIn_->Send(kIoctlDmaSyncCpu, copy), kStatusInvalidHandle);
}

}  // namespace
}  // namespace vcard::test
