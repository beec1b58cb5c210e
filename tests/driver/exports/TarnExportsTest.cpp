// The Tarn exports on a virtual Tarn card, on a card without one, in
// simulation mode, and with and without a client block.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "TarnFixture.h"
#include "driver/exports/TarnExports.h"
#include "driver/daughter/TarnLink.h"
#include "platform/Event.h"
#include "platform/Handles.h"

namespace driver::test {
namespace {

TEST_F(TarnTest, TheByteExportsCarryAFrameThereAndBack) {
    TarnCard();
    ASSERT_EQ(standIn_->setTarnStatus(0, 1, kBaseValue), 1);
    EXPECT_EQ(TarnWriteReg(0, kTarnBaudRegister, 2), 1);
    EXPECT_EQ(Written(0, kTarnBaudRegister), 2u);
    std::uint8_t status = 0;
    EXPECT_EQ(TarnReadReg(0, kTarnStatusRegister, &status), 1);
    EXPECT_EQ(status & 0x02, 0x02) << "room for a byte";

    // Line noise before the frame is passed over.
    const std::uint8_t request[] = {0x13, 0x37, 'E', 0, 0x00, 0x20, 0, 0};
    for (std::uint8_t byte : request) EXPECT_EQ(TarnWriteByte(0, byte), 1);
    // Six header bytes plus the nine payload bytes that byte 4 announces make fifteen, so byte 6
    // is the first payload byte. Reading exactly that many lets the next read show that the queue
    // is empty.
    std::array<std::uint8_t, 15> reply{};
    for (std::uint8_t& byte : reply) EXPECT_EQ(TarnReadByte(0, &byte), 1);
    EXPECT_EQ(reply[0], 'E');
    EXPECT_EQ(reply[2], 0x00);
    EXPECT_EQ(reply[3], 0x20);
    EXPECT_EQ(reply[4], 9);
    EXPECT_EQ(reply[6] & 0x20, 0x20) << "locked";
    // The odd starting value shows that a read with nothing waiting leaves the caller's byte
    // alone.
    std::uint8_t none = 0x5A;
    EXPECT_EQ(TarnReadByte(0, &none), 0) << "nothing more waits";
    EXPECT_EQ(none, 0x5A);
}

TEST_F(TarnTest, TheByteExportsRefuseWhatTheyCannotReach) {
    TarnCard();
    std::uint8_t byte = 0;
    EXPECT_EQ(TarnWriteReg(0, 64, 1), 0) << "beyond channel A's daughter registers";
    EXPECT_EQ(TarnReadReg(0, 200, &byte), 0);
    EXPECT_EQ(TarnReadReg(0, kTarnStatusRegister, nullptr), 0);
    EXPECT_EQ(TarnReadByte(0, nullptr), 0);
    // Card 1 exists in these tests but has no Tarn; the indices here lie below 0 or above 1, where
    // there is no card at all.
    for (std::int32_t card : {-1, 2, 8, 99}) {
        SCOPED_TRACE(card);
        EXPECT_EQ(TarnReadByte(card, &byte), 0);
        EXPECT_EQ(TarnWriteByte(card, 1), 0);
        EXPECT_EQ(TarnWriteReg(card, 45, 2), 0);
        EXPECT_EQ(TarnReadReg(card, 35, &byte), 0);
        EXPECT_EQ(TarnIsTarnCard(card), 0);
        EXPECT_EQ(SetTARNPCMOutput(card, 0, 0, 1), 0);
        EXPECT_EQ(SetORVAInputRoutingSelection(card, 0, 0, 1), 0);
    }
}

TEST_F(TarnTest, TheLibrarysOwnCommandsNeedATarn) {
    TarnCard();
    EXPECT_EQ(TarnIsTarnCard(0), 1);
    EXPECT_EQ(TarnIsTarnCard(1), 0);
    EXPECT_EQ(standIn_->setTarnStatus(1, 1, 0), 0) << "the stand-in has no Tarn on card 1";
    EXPECT_EQ(standIn_->setTarnBehaviour(0, 5, 0), 0) << "no such behaviour";

    EXPECT_EQ(SetTARNPCMOutput(0, 0, 2, 7), 1);
    // The third argument lands in the high byte and the fourth in the low one: 2 and 7 give
    // 0x0207. The third argument's neighbours 3 and -1 are refused.
    EXPECT_EQ(standIn_->tarnPcmOutput(0), 0x0207);
    EXPECT_EQ(SetTARNPCMOutput(0, 0, 3, 7), 0);
    EXPECT_EQ(SetTARNPCMOutput(0, 0, -1, 7), 0);
    EXPECT_EQ(SetORVAInputRoutingSelection(0, 0, 0, 1), 1);
    EXPECT_EQ(TarnRouting()[0], 0x65);
    EXPECT_EQ(SetORVAInputRoutingSelection(0, 0, 2, 0), 0);

    // Tracing starts before the refused calls; begun after them, an empty trace would prove
    // nothing.
    standIn_->traceCardWrites(1, 1);
    EXPECT_EQ(SetTARNPCMOutput(1, 0, 0, 1), 0);
    EXPECT_EQ(SetORVAInputRoutingSelection(1, 0, 0, 1), 0);
    EXPECT_TRUE(CardWrites(1).empty()) << "a card without a Tarn hears nothing";
}

TEST_F(TarnTest, InSimulationModeEveryExportAnswersNothing) {
    TarnCard();
    standIn_->traceCardWrites(0, 1);
    // Set only once the card is made and traced, so the exports meet a working Tarn and have just
    // the flag as a reason to refuse. A failed EXPECT doesn't leave the test, so the reset at the
    // end still runs.
    gSimulateMode = true;
    std::uint8_t byte = 0;
    std::int32_t value = 0;
    EXPECT_EQ(TarnReadByte(0, &byte), 0);
    EXPECT_EQ(TarnWriteByte(0, 1), 0);
    EXPECT_EQ(TarnWriteReg(0, 45, 2), 0);
    EXPECT_EQ(TarnReadReg(0, 35, &byte), 0);
    EXPECT_EQ(TarnLoadBitsync(0, 0), 0);
    EXPECT_EQ(TarnGetBitSyncStatus(0, 0, &value), 0);
    EXPECT_EQ(TarnSetSysParams(0, 0, 1, 2, 3, 4), 0);
    EXPECT_EQ(TarnSetFrameLockState(0, 0, 0, 2, 1, 1, 3, 4), 0);
    EXPECT_EQ(TarnGetClientParams(0, 0, &value, &byte), 0);
    EXPECT_EQ(SetTARNPCMOutput(0, 0, 1, 1), 0);
    EXPECT_EQ(SetORVAInputRoutingSelection(0, 0, 0, 1), 0);
    EXPECT_TRUE(CardWrites(0).empty());
    gSimulateMode = false;  // the cards were made as real ones and go as real ones
}

// A client block with its two events, as a server-side mapping would give it.
class ClientBlock {
  public:
    // Zeroes the block, so a field that later reads non-zero was filled by an export or by
    // SetClientParams. Each link's event has the link's own index.
    ClientBlock()
        : block_(std::make_unique<TarnClientBlock>()),
          events_{platform::CreateEventHandle(false, false),
                  platform::CreateEventHandle(false, false)} {
        std::memset(block_.get(), 0, sizeof(TarnClientBlock));
    }
    // The object owns the block and both events, so a Tarn must be detached or gone before this
    // runs; otherwise it would be left with closed handles and a pointer to freed memory.
    ~ClientBlock() {
        for (platform::Handle event : events_) platform::CloseHandle(event);
    }
    TarnClientBlock& Block() { return *block_; }
    platform::Handle Event(int i) const { return events_[static_cast<std::size_t>(i)]; }
    bool Signalled(int i) const {
        return platform::WaitForObject(Event(i), 0) == platform::WaitResult::Signalled;
    }
    // Copies eight and four bytes in the host's byte order. The link isn't checked, so it has to
    // be a valid index into clientParams.
    void SetClientParams(int link, std::uint64_t value, std::uint32_t word) {
        std::memcpy(block_->clientParams[link].value, &value, sizeof value);
        std::memcpy(block_->clientParams[link].word, &word, sizeof word);
    }

  private:
    std::unique_ptr<TarnClientBlock> block_;
    std::array<platform::Handle, 2> events_;
};

TEST_F(TarnTest, WithoutAClientBlockTheClientExportsAnswerNothing) {
    TarnCard();
    std::int32_t value = 77;
    std::uint8_t byte = 77;
    EXPECT_EQ(TarnLoadBitsync(0, 0), 0);
    EXPECT_EQ(TarnGetBitSyncStatus(0, 0, &value), 0);
    EXPECT_EQ(TarnSetSysParams(0, 0, 1, 2, 3, 4), 0);
    EXPECT_EQ(TarnSetFrameLockState(0, 0, 0, 2, 1, 1, 3, 4), 0);
    EXPECT_EQ(TarnGetClientParams(0, 0, &value, &byte), 0);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(byte, 77);
    EXPECT_EQ(TarnLoadBitsync(1, 0), 0) << "card 1 has no Tarn object";
}

TEST_F(TarnTest, TheClientExportsFillTheClientBlock) {
    tarnclass& tarn = *TarnCard().Daughter(0)->Tarn();
    ClientBlock client;
    tarn.AttachClientBlock(&client.Block(), 1, client.Event(0), client.Event(1), false);
    // Set beforehand so that the load for link 1 can be seen to clear it.
    tarn.SetLoadPending(true);

    EXPECT_EQ(TarnLoadBitsync(0, 1), 1);
    const TarnClientMessage& message = client.Block().messages[1];
    EXPECT_EQ(message.type, kTarnClientLoadBitsync);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_TRUE(client.Signalled(1));
    EXPECT_FALSE(client.Signalled(0));
    EXPECT_FALSE(tarn.LoadPending());
    EXPECT_EQ(TarnLoadBitsync(0, 0), 1);
    EXPECT_TRUE(client.Signalled(0));
    EXPECT_EQ(TarnLoadBitsync(0, 2), 0) << "two links only";

    std::int32_t status = 0;
    // The word decides the status here: with the same value, a word of 0 reads as 1 and a word of
    // 7 reads as 2.
    client.SetClientParams(1, 0x123456789AULL, 0);
    EXPECT_EQ(TarnGetBitSyncStatus(0, 1, &status), 1);
    EXPECT_EQ(status, 1);
    client.SetClientParams(1, 0x123456789AULL, 7);
    EXPECT_EQ(TarnGetBitSyncStatus(0, 1, &status), 1);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(tarn.LastClientParams().word, 7u);
    std::int32_t low = 0;
    std::uint8_t high = 0;
    EXPECT_EQ(TarnGetClientParams(0, 1, &low, &high), 1);
    // The low 32 bits of 0x123456789A are 0x3456789A and the next byte up is 0x12, so the two
    // out-parameters together carry 40 bits.
    EXPECT_EQ(low, 0x3456789A);
    EXPECT_EQ(high, 0x12);
    EXPECT_EQ(TarnGetClientParams(0, -1, &low, &high), 0);

    EXPECT_EQ(TarnSetSysParams(0, 1, 11, 33, 44, 55), 1);
    const TarnSysParamRecord& sys = client.Block().sysParams[1];
    EXPECT_EQ(sys.p1, 11);
    EXPECT_EQ(sys.index, 1);
    EXPECT_EQ(sys.p3, 33);
    EXPECT_EQ(sys.p4, 44);
    EXPECT_EQ(sys.p5, 55);

    // The 99 turns up in none of the fields checked; those take the arguments from the fourth on,
    // and filled marks the record as written.
    EXPECT_EQ(TarnSetFrameLockState(0, 0, 99, 2, 1, 0, 77, 0x1122334455667788ULL), 1);
    const TarnFrameLockRecord& lock = client.Block().frameLock[0];
    EXPECT_EQ(lock.valueA, 2);
    EXPECT_EQ(lock.flagA, 1);
    EXPECT_EQ(lock.flagB, 0);
    EXPECT_EQ(lock.valueC, 77);
    EXPECT_EQ(lock.valueD, 0x1122334455667788ULL);
    EXPECT_EQ(lock.filled, 1);
    // Detaches before client leaves scope, since its destructor frees the block and closes the
    // events the Tarn was given.
    tarn.AttachClientBlock(nullptr, 0, platform::kInvalidHandle, platform::kInvalidHandle, false);
}

TEST_F(TarnTest, AnActiveClientLinkAnswersTheLockAndIsClosedAtCleanUp) {
    daughtercardclass& daughter = *TarnCard().Daughter(0);
    ClientBlock client;
    // Attached with true as the last argument, unlike the test above. The lock status then follows
    // the link's word: 1 reads as 2, and 0 reads as 1.
    daughter.Tarn()->AttachClientBlock(&client.Block(), 0, client.Event(0), client.Event(1), true);
    client.SetClientParams(0, 0, 1);
    standIn_->traceCardWrites(0, 1);
    std::int32_t value = 0;
    EXPECT_TRUE(daughter.ReadTarnLockStatus(value));
    EXPECT_EQ(value, 2);
    client.SetClientParams(0, 0, 0);
    EXPECT_TRUE(daughter.ReadTarnLockStatus(value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(FrameBytes(0).empty()) << "the block answers, not the link";

    // Dropping the cards posts the close message into the block, so client has to outlive them.
    // From here on the test uses only client and leaves the daughter reference alone.
    DropCards();
    const TarnClientMessage& message = client.Block().messages[0];
    EXPECT_EQ(message.type, kTarnClientClose);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_TRUE(client.Signalled(0));
}

}  // namespace
}  // namespace driver::test
