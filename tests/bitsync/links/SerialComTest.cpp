// The COM-port link against the stand-in's Tarn behind a pseudo-terminal,
// through the exports as a program calls them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>

#include "PtyTarn.h"
#include "bitsync/exports/TarnixExports.h"
#include "bitsync/library/LibraryState.h"
#include "bitsync/links/SerialSettings.h"
#include "bitsync/links/TarnCom.h"

namespace bitsync::test {
namespace {

// Each test runs the whole path: an export, the serial link, the pseudo-terminal, and the thread
// in PtyTarn that feeds the Tarn and writes its replies back.
class SerialComTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLibraryState();
        // The path is empty when the pseudo-terminal could not be set up; stopping here keeps the
        // tests from failing later for a less obvious reason.
        ASSERT_FALSE(pty_.Path().empty());
        // Port names lead to devices through ORVANE_COMn (docs/bitsync-library.md).
        ::setenv("ORVANE_COM7", pty_.Path().c_str(), 1);
        settings_ = SerialSettings{};
        std::strcpy(settings_.portName, "COM7");
        settings_.baudRate = 115200;
        settings_.byteSize = 8;
        // The link goes on using this record after the load, as the control block test shows, so
        // the record has to outlive the link.
        ASSERT_EQ(TarnLoadSerialComm(&settings_), 1);
    }
    void TearDown() override {
        // Drops the link while the record and the terminal still exist; both members are destroyed
        // only after TearDown.
        ResetLibraryState();
        ::unsetenv("ORVANE_COM7");
    }

    PtyTarn pty_;
    SerialSettings settings_{};
};

TEST_F(SerialComTest, SetsUpAndReadsBackAChannel) {
    ASSERT_EQ(TarnSetBitRateAndBitDM_AndRRC_FilterBeta(1, 3'000'000, 1, 70, 0), 1);
    ASSERT_EQ(TarnSetPCM_InputCode(1, 31, 0), 1);
    // Clears the cache and the link but not the Tarn, which lives in pty_. After the reload,
    // 3,000,000 and 31 can only come from the Tarn.
    ResetLibraryState();
    ASSERT_EQ(TarnLoadSerialComm(&settings_), 1);
    ASSERT_EQ(TarnReadCurrentSetup(1, 0), 1);
    EXPECT_EQ(TarnGetBitRate(1, 0), 3'000'000);
    EXPECT_EQ(TarnGetePCM_InputCode(1, 0), 31);
    EXPECT_EQ(TarnReadPingStatus(0, 0), 1);
}

TEST_F(SerialComTest, AnUnknownPortDoesNotLoad) {
    SerialSettings other = settings_;
    std::strcpy(other.portName, "LPT1");
    EXPECT_EQ(TarnLoadSerialComm(&other), 0);
    EXPECT_EQ(TarnLoadSerialComm(nullptr), 0);
}

// Reads used to have no time-out: a silent Tarn held the caller, and the
// system-wide API mutex with it, for ever.
TEST_F(SerialComTest, ASilentTarnFailsTheCallInsteadOfHoldingIt) {
    // The change goes through WithTarn because the serving thread uses the same Tarn, and the lock
    // keeps the two apart.
    pty_.WithTarn([](vcard::TarnResponder& tarn) {
        tarn.SetBehaviour(vcard::TarnBehaviour::Silent, 0);
    });
    EXPECT_EQ(TarnReadGeneralStatus(0, 0), 0);
    EXPECT_EQ(TarnGetPLL_Lock(0, 0), 0);
    pty_.WithTarn([](vcard::TarnResponder& tarn) {
        tarn.SetBehaviour(vcard::TarnBehaviour::Answering, 0);
    });
    // The link must recover by itself: the Tarn answers again and the next read succeeds with no
    // reload.
    EXPECT_EQ(TarnReadGeneralStatus(0, 0), 1);
}

TEST_F(SerialComTest, TimeOutsWithoutAReadLimitAreCutToTheExchangeLimit) {
    TTarnCom* link = CardAt(0)->Link;
    // Taken literally, five zeros would mean a read with no time limit. The link puts its own
    // limit in place, without which the ReadByte below would hang the test.
    ASSERT_TRUE(link->SetTimeouts(0, 0, 0, 0, 0));
    // Bytes left on the line, such as the power-up chatter, would let ReadByte succeed.
    link->Drain();
    std::uint8_t byte = 0;
    EXPECT_FALSE(link->ReadByte(byte)) << "a silent line ends the read";
}

TEST_F(SerialComTest, TheControlBlockTakesTheRecordsLineFormat) {
    TTarnCom* link = CardAt(0)->Link;
    // The link fills the control block inside the caller's record, which is why the checks can
    // look at settings_ directly.
    ASSERT_TRUE(link->ApplyDcb());
    EXPECT_EQ(settings_.dcb.baudRate, 115200u);
    EXPECT_EQ(settings_.dcb.byteSize, 8);
    EXPECT_EQ(settings_.dcb.flags & platform::kCommBinary, platform::kCommBinary);
    EXPECT_EQ(platform::RtsControl(settings_.dcb), platform::kLineControlDisable);
    // One call changes both places: the record's rate becomes 9600, and even parity turns on the
    // parity check flag in the control block.
    ASSERT_TRUE(link->SetLineFormat(9600, 7, platform::kParityEven, platform::kStopBitsOne));
    EXPECT_EQ(settings_.baudRate, 9600u);
    EXPECT_EQ(settings_.dcb.flags & platform::kCommParityCheck, platform::kCommParityCheck);
    // Changes the flow control only now: RTS was disabled after ApplyDcb and is on handshake after
    // this.
    ASSERT_TRUE(link->ApplyDcbFlow());
    EXPECT_EQ(platform::RtsControl(settings_.dcb), platform::kLineControlHandshake);
    EXPECT_EQ(TarnReadPingStatus(0, 0), 1) << "both ends keep talking";
}

TEST_F(SerialComTest, StrayBytesOnTheLineAreDrainedBeforeACommand) {
    ASSERT_EQ(TarnReadPingStatus(0, 0), 1);
    // The bytes start with 'E' like a command frame, so a link that did not drain first could take
    // them for the answer to the ping.
    pty_.Inject({'E', 0, 0x00, 0x20, 9, 0, 0xFF, 0xFF, 0xFF});
    // Gives the bytes time to cross the terminal. If they came after the drain, the test would no
    // longer check it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(TarnReadPingStatus(0, 0), 1);
}

}  // namespace
}  // namespace bitsync::test
