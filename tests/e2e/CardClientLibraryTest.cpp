// The program's card client over the real driver library, loaded by name:
// on virtual cards of the stand-in kernel driver and in simulation, every
// stream loaded and started, then the status poll.

#include <chrono>
#include <cstring>
#include <thread>

#include "CardLibrary.h"
#include "common/ProgramLog.h"
#include "core/cards/BitsyncDllTable.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "platform/Event.h"
#include "setup/TimeTag.h"

namespace {

using core::cards::progcardclass;

class CardClientLibraryTest : public test::CardLibraryTest {
  protected:
    // Loads and starts every stream with four frames a block, then copies one
    // block of each into its frame copy and publishes its time tag, as the
    // stream's reader does.
    void LoadAndStartEveryStream(progcardclass& cards) {
        for (int stream = 0; stream < cards.StreamCount(); ++stream) {
            cards.Stream(stream)->decom.FramesPerInterrupt = 4;
            cards.LoadDecomSetupAndStart(stream);
            ASSERT_TRUE(cards.Stream(stream)->threadRunning) << "stream " << stream;
        }
        for (int stream = 0; stream < cards.StreamCount(); ++stream) {
            core::cards::StreamBlock& block = *cards.Stream(stream);
            ASSERT_NE(block.frameBuffer, nullptr);
            ASSERT_EQ(platform::WaitForObject(block.frameEvent, 10'000),
                      platform::WaitResult::Signalled)
                << "stream " << stream;
            std::memcpy(block.frameCopy, block.frameBuffer, block.decom.BlockLength);
            block.copyTimeTag.Store(block.frameCopy);
        }
    }

    // The clock counts for a second before its first reading.
    static void PollAfterASecond(progcardclass& cards) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        cards.PollCardStatus();
    }

    static void ExpectPublished(progcardclass& cards, int stream) {
        double published[core::cards::kStatusFieldCount];
        std::memcpy(published, cards.Area()->Streams[stream].StatusValues, sizeof(published));
        const auto& live = cards.Stream(stream)->live;
        for (int i = 0; i < core::cards::kStatusFieldCount; ++i) {
            EXPECT_EQ(published[i], live.statusValues[i]) << "stream " << stream << " value " << i;
        }
        EXPECT_EQ(cards.Area()->Header.Rows[stream].FilledFromStream, 1);
    }
};

TEST_F(CardClientLibraryTest, VirtualCardsRunEveryStreamAndPublishTheirStatus) {
    Write("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
          "[card]\nchannels = 2\nbit-rate = 2000000\ndaughter-a = pell-v2-20\n\n"
          "[card]\nbit-rate = 1250000\ndaughter-a = wend\n");
    core::cards::CardClientOptions options;
    options.simStart = true;
    progcardclass cards(options);
    ASSERT_TRUE(cards.IsDriverBound());
    EXPECT_FALSE(cards.SimulateMode());
    ASSERT_EQ(cards.CardCount(), 2);
    ASSERT_EQ(cards.StreamCount(), 3);
    EXPECT_NE(cards.Stream(0)->bitsync, nullptr);
    EXPECT_NE(cards.Stream(2)->wend, nullptr);

    ASSERT_NO_FATAL_FAILURE(LoadAndStartEveryStream(cards));
    // The virtual card's clock counter counts what the test gives it.
    const platform::Handle standIn = platform::LoadModule("windrvr6");
    const auto setCounts =
        reinterpret_cast<int (*)(int, int, std::uint32_t, std::uint32_t, std::uint8_t)>(
            platform::GetModuleSymbol(standIn, "VcardSetBertCounts"));
    ASSERT_NE(setCounts, nullptr);
    const std::uint32_t counted[] = {2'000'000, 1'999'999, 1'250'000};
    for (int stream = 0; stream < 3; ++stream) {
        ASSERT_EQ(setCounts(stream == 2 ? 1 : 0, stream == 1 ? 1 : 0, counted[stream], 0, 0), 1);
    }
    // Locked on both frames, clock valid.
    const auto poke = reinterpret_cast<int (*)(int, int, std::uint32_t, int, std::uint32_t)>(
        platform::GetModuleSymbol(standIn, "VcardPoke"));
    ASSERT_NE(poke, nullptr);
    for (int stream = 0; stream < 3; ++stream) {
        const std::uint32_t lockRegister = (stream == 1 ? 64 : 0) + 8;
        ASSERT_EQ(poke(stream == 2 ? 1 : 0, 3, lockRegister, 1, 0x0A), 1);
    }
    platform::FreeModule(standIn);
    PollAfterASecond(cards);
    for (int stream = 0; stream < cards.StreamCount(); ++stream) {
        const auto& live = cards.Stream(stream)->live;
        EXPECT_EQ(live.majorLock, 2) << "stream " << stream;
        EXPECT_EQ(live.minorLock, 2) << "stream " << stream;
        EXPECT_EQ(live.statusValues[0], 3.0) << "stream " << stream;
        EXPECT_EQ(live.bitRate, counted[stream]) << "stream " << stream;
        EXPECT_GT(live.minorFrameRate, 0.0) << "stream " << stream;
        EXPECT_GT(live.frameTime, 0.0) << "stream " << stream;
        EXPECT_NE(live.statusValues[4], 0.0) << "stream " << stream;
        ExpectPublished(cards, stream);
    }
    // A refused second read within the second keeps the rate.
    const std::uint32_t rate = cards.Stream(0)->live.bitRate;
    cards.PollCardStatus();
    EXPECT_EQ(cards.Stream(0)->live.bitRate, rate);
}

// The virtual-card demo's cards: a Tarn serving both channels of card 1, a
// Wend on card 2 and a Pell on card 3, each fed at its card's rate. Every
// daughter device reads locked, as the frames do.
TEST_F(CardClientLibraryTest, TheDemosDaughterDevicesReadLockedWithTheirFrames) {
    Write("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
          "[card]\nchannels = 2\ndaughter-a = tarn\nbit-rate = 2000000\n"
          "[card]\ndaughter-a = wend\nbit-rate = 1250000\n"
          "[card]\ndaughter-a = pell-v2-20\nbit-rate = 1000000\n");
    progcardclass cards;
    ASSERT_EQ(cards.StreamCount(), 4);
    ASSERT_TRUE(cards.CardHasTarn(0));
    ASSERT_NO_FATAL_FAILURE(LoadAndStartEveryStream(cards));
    // A second-generation Pell is asked for its lock every fourth poll.
    for (int poll = 0; poll < 4; ++poll) PollAfterASecond(cards);
    for (int stream = 0; stream < cards.StreamCount(); ++stream) {
        const auto& live = cards.Stream(stream)->live;
        EXPECT_EQ(live.minorLock, core::cards::kLockLocked) << "stream " << stream;
        EXPECT_EQ(live.statusValues[7], 2.0) << "stream " << stream << " D__OV_BIT_STATUS";
    }
}

// On a card with a Tarn the stream's bit-sync setup goes to the Tarn through
// the bit-sync library (the driver has no Pell there), field by field, and
// only what differs from what the Tarn has.
TEST_F(CardClientLibraryTest, OnATarnCardTheBitsyncSetupGoesToTheTarn) {
    Write("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
          "[card]\nchannels = 2\ndaughter-a = tarn\nbit-rate = 2000000\n");
    common::OpenProgramLog(false, "7.1", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    {
        progcardclass cards;
        ASSERT_TRUE(cards.CardHasTarn(0));
        core::cards::progbitsyncclass& tarn = *cards.Stream(0)->bitsync;
        // What the Tarn came up with.
        ASSERT_TRUE(tarn.ReadSetupFromCard());
        EXPECT_EQ(tarn.Setup().BitRate, 2'000'000u);
        EXPECT_EQ(tarn.Setup().InputCode, 0u);      // NRZL
        EXPECT_EQ(tarn.Setup().LoopBandwidth, 7);   // 0.01 %, the Tarn's row 0
        EXPECT_EQ(tarn.Setup().BitDecisionDetector, 1);

        tarn.Setup().BitRate = 1'000'000;
        tarn.Setup().InputCode = 6;       // DMM
        tarn.Setup().OutputCode = 10;     // INV_NRZL
        tarn.Setup().LoopBandwidth = 2;   // 0.5 %
        EXPECT_TRUE(tarn.LoadSetup());
        const core::cards::BitsyncDllTable& t = cards.TarnTable();
        ASSERT_EQ(t.TarnReadCurrentSetup(0, 0), 1);
        EXPECT_EQ(t.TarnGetBitRate(0, 0), 1'000'000);
        EXPECT_EQ(t.TarnGetePCM_InputCode(0, 0), 38);  // DM-M
        EXPECT_EQ(t.TarnGetPCM_OutputCode(0, 0), 3);   // Inv.NRZ-L
        EXPECT_EQ(t.TarnGetLoopBandWidth(0, 0), 5);    // 0.50%
        ASSERT_EQ(t.TarnReadCurrentSetup(1, 0), 1);
        EXPECT_EQ(t.TarnGetBitRate(1, 0), 2'000'000) << "the other channel is left alone";

        // A code the Tarn has no row for is refused, and reported; the
        // record names what the Tarn runs, never what it did not take.
        tarn.Setup().InputCode = 30;  // RNRZ9
        EXPECT_FALSE(tarn.LoadSetup());
        EXPECT_EQ(tarn.Setup().InputCode, 6u);
        // The Tarn takes each field on its own: the new rate, not the code.
        tarn.Setup().BitRate = 1'200'000;
        tarn.Setup().OutputCode = 18;  // RNRZ9
        EXPECT_FALSE(tarn.LoadSetup());
        EXPECT_EQ(tarn.Setup().BitRate, 1'200'000u);
        EXPECT_EQ(tarn.Setup().OutputCode, 10u);
        EXPECT_EQ(tarn.Setup().InputCode, 6u);
    }
    common::CloseProgramLog(false);
    std::ifstream in(root_ / "SYSTEM" / "ERLOGS" / "Orvane.Log", std::ios::binary);
    const std::string program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(program.find("No bitsync support option"), std::string::npos) << program;
    EXPECT_NE(program.find("Load Bitsync Failed For Card 1: the Tarn did not take its input code"),
              std::string::npos)
        << program;
    EXPECT_NE(program.find("Load Bitsync Failed For Card 1: the Tarn did not take its output code"),
              std::string::npos)
        << program;
}

TEST_F(CardClientLibraryTest, SimulatedCardsRunEveryStreamAndPublishTheirStatus) {
    Write("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM",
          "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=2\r\n");
    core::cards::CardClientOptions options;
    options.simStart = true;
    progcardclass cards(options);
    ASSERT_TRUE(cards.IsDriverBound());
    EXPECT_TRUE(cards.SimulateMode());
    ASSERT_EQ(cards.CardCount(), 2);
    ASSERT_GE(cards.StreamCount(), 2);

    ASSERT_NO_FATAL_FAILURE(LoadAndStartEveryStream(cards));
    PollAfterASecond(cards);
    for (int stream = 0; stream < cards.StreamCount(); ++stream) {
        const auto& live = cards.Stream(stream)->live;
        EXPECT_GT(live.bitRate, 0u) << "stream " << stream;
        EXPECT_GT(live.frameTime, 0.0) << "stream " << stream;
        ExpectPublished(cards, stream);
    }
}

// Without "SIMSTART" every stream load holds the simulator still (bit rate 0
// and the hold byte). The library takes that as it is: no failure, no setup
// replaced by the defaults. A stream fed by its bit synchronizer runs at the
// synchronizer's rate meanwhile, and the operator's simulator rate is kept.
TEST_F(CardClientLibraryTest, AHeldSimulatorLoadsWithoutAFaultAndKeepsItsSetup) {
    Write("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM",
          "[SIMULATED STREAM INFO]\r\nNumSimulatedCards=1\r\n");
    common::OpenProgramLog(false, "7.1", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    {
        progcardclass cards;
        ASSERT_TRUE(cards.SimulateMode());
        core::cards::StreamBlock& block = *cards.Stream(0);
        ASSERT_NE(block.bitsync, nullptr);
        ASSERT_TRUE(block.simulator->Held());
        block.decom.eInputSource = 4;  // the bit synchronizer
        block.bitsync->Setup().BitRate = 2'048'000;
        block.simulator->Setup().SimBitRate = 3'000'000;
        block.simulator->Setup().CommonWordValue = 0x1234;
        ASSERT_NO_FATAL_FAILURE(LoadAndStartEveryStream(cards));
        EXPECT_EQ(block.simulator->Setup().SimBitRate, 3'000'000u);
        EXPECT_EQ(block.simulator->Setup().CommonWordValue, 0x1234u);
        PollAfterASecond(cards);
        EXPECT_EQ(block.live.bitRate, 2'048'000u);
    }
    common::CloseProgramLog(false);
    const std::string library = LibraryLog();
    EXPECT_EQ(library.find("Appear to have file corruption"), std::string::npos) << library;
    EXPECT_EQ(library.find("has invalid setup"), std::string::npos);
    std::ifstream in(root_ / "SYSTEM" / "ERLOGS" / "Orvane.Log", std::ios::binary);
    const std::string program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(program.find("DLL Version"), std::string::npos) << "the log was written";
    EXPECT_EQ(program.find("Failed For Card"), std::string::npos) << program;
}

}  // namespace
