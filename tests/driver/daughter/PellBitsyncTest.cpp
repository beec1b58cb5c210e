// The Pell bit synchronizer against the stand-in's Pell responder: the
// complete setup, the FSP modes, input select, lock status, the status
// requests and cache, and the I/O thread.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CardFixture.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/daughter/PellBitsync.h"
#include "driver/daughter/PellIoThread.h"
#include "platform/Mutex.h"
#include "vcard/DaughterResponder.h"

namespace driver::test {
namespace {

using vcard::DaughterBehaviour;

// Holds the card's "PellIO_" mutex, so the I/O thread's polls wait and give up.
// The thread may be holding it for a pass when the pause begins: wait for it.
class PausedPolling {
  public:
    // Opens the mutex under the same name the card's I/O thread uses; an unnamed one would not
    // hold that thread back.
    explicit PausedPolling(int cardIndex)
        : mutex_(platform::Mutex::CreateNamed(PellIoMutexName(cardIndex), false).mutex) {
        EXPECT_EQ(mutex_->Wait(10'000), platform::WaitResult::Signalled);
    }
    // Polling resumes when the object leaves its scope, so an inner block is enough to limit the
    // pause.
    ~PausedPolling() { mutex_->Release(); }
    // A copy would release the mutex a second time for a single wait, so copying is ruled out.
    PausedPolling(const PausedPolling&) = delete;
    PausedPolling& operator=(const PausedPolling&) = delete;

  private:
    std::shared_ptr<platform::Mutex> mutex_;
};

// Runs the Pell calls of daughtercardclass and pellbitsyncclass against a simulated card. The
// usual order is DaughterOf, then PausedPolling, then Trace, then the call under test. The pause
// matters wherever strobes or cached values are compared, because the I/O thread sends requests of
// its own over the same link and updates the same cache.
class PellBitsyncTest : public CardTest {
  protected:
    // Card 0 with the daughter on channel A; sleeps on the virtual clock.
    // Behaviours given here hold while the card detects its daughter.
    daughtercardclass& DaughterOf(const std::string& kind,
                                  DaughterBehaviour behaviour = DaughterBehaviour::Answering,
                                  std::uint32_t parameter = 0) {
        Install("[card]\ndaughter-a = " + kind + "\n");
        standIn_->setVirtualTime(1);
        // Placed before MakeCard, which runs the detection that the behaviour is meant to
        // influence.
        Behave(behaviour, parameter);
        daughtercardclass* daughter = MakeCard(0, false).Daughter(0);
        EXPECT_NE(daughter, nullptr);
        return *daughter;
    }

    void Behave(DaughterBehaviour behaviour, std::uint32_t parameter = 0) {
        ASSERT_EQ(standIn_->setDaughterBehaviour(0, 0, static_cast<int>(behaviour), parameter), 1);
    }

    void Trace() { ASSERT_EQ(standIn_->traceCardWrites(0, 1), 1); }

    // The values written to a register of channel A since the trace began.
    std::vector<std::uint32_t> Written(std::uint8_t reg) {
        // Three entries per write, with the register first and the value third. Channel A's
        // registers start at 0, so the register number is compared without any channel offset.
        std::vector<std::uint32_t> entries(3 * 4096);
        const int count = standIn_->cardWrites(0, entries.data(), 4096);
        std::vector<std::uint32_t> values;
        for (int i = 0; i < count; ++i) {
            if (entries[3 * i] == reg) values.push_back(entries[3 * i + 2]);
        }
        return values;
    }
    std::vector<std::uint32_t> StrobedBytes() { return Written(kDaughterDataRegister); }

    static setup::BitsyncSetupRecord Setup(std::uint32_t model) {
        setup::BitsyncSetupRecord setup{};
        setup::SetBitsyncSetupDefaults(model, setup);
        // The expected strobes and loop bandwidth readings in the tests below rest on this 2,
        // whatever the model's default is.
        setup.LoopBandwidth = 2;
        return setup;
    }
};

// Follows one setup the whole way: strobed bytes, input select, stored copy, start of polling, and
// finally the values read back from the synchronizer.
TEST_F(PellBitsyncTest, TheCompleteSetupReachesTheSynchronizer) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    ASSERT_NE(daughter.Pell(), nullptr);
    PausedPolling paused(0);
    Trace();
    setup::BitsyncSetupRecord setup = Setup(4);
    setup.InputSource = 6;
    setup.InputCode = 17;
    setup.OutputCode = 16;
    setup.LoopBandwidth = 4;
    // Eight different digits, so a misplaced one shows. Each rate byte carries a position in its
    // high half and a digit in its low half: 0x90, 0x12, 0x23 up to 0x78 spell 02345678.
    setup.BitRate = 2'345'678;
    setup.BerTestingEnabled = 1;
    ASSERT_TRUE(daughter.SendCompleteBitsyncSetup(setup));

    // Firmware 146 with extended options: mode byte, options, clock byte.
    EXPECT_EQ(StrobedBytes(), (std::vector<std::uint32_t>{
                                  0,    2,    0x90, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x81,
                                  0xD1, 0xDE, 9,    0xC1, 0xC3, 0xC8, 0xCE, 0xCB, 4,    0,    10}));
    // Input 6 is line 2 of group 1, selected before the first strobe.
    EXPECT_EQ(Written(kDaughterStatusRegister).front(), 0x1Eu);
    EXPECT_TRUE(Logged(" PELL SendCompleteBitsyncSetup Routine START", 0));
    EXPECT_TRUE(Logged("Quick React Mode NOT Set", 0));
    EXPECT_TRUE(Logged("0 Deg Output Clock Set", 0));

    EXPECT_EQ(daughter.Pell()->Setup().BitRate, 2'345'678u);
    EXPECT_GT(daughter.Pell()->LastSetupTime(), 0.0);
    ASSERT_NE(daughter.Pell()->IoThread(), nullptr);
    EXPECT_TRUE(daughter.Pell()->IoThread()->Enabled()) << "the first setup starts the polling";

    // What the synchronizer reports is what was programmed.
    pellbitsyncclass& pell = *daughter.Pell();
    // Each request asks the synchronizer and stores the answer in the status cache. Without them
    // Status() would not yet show the programmed values, since the polling is paused.
    for (PellRequest request : {PellRequest::BitRate, PellRequest::InputCode,
                                PellRequest::OutputCode, PellRequest::LoopBandwidth})
        EXPECT_TRUE(pell.Request(request)) << static_cast<int>(request);
    // Status() is read after all four requests, so the checks below look at one and the same
    // snapshot.
    const PellStatus status = pell.Status();
    EXPECT_EQ(status.bitRate, 2'345'678u);
    EXPECT_EQ(status.inputCode, 17u);
    EXPECT_EQ(status.outputCode, 16u);
    EXPECT_EQ(status.loopBandwidth, 4);
}

// Older firmware gets 14 bytes instead of 22, without the mode byte, the option bytes or the clock
// byte. The default rate of 1,024,000 appears as 0x90, 0x11, 0x20, 0x32, 0x44, 0x50, 0x60, 0x70,
// that is 01024000.
TEST_F(PellBitsyncTest, OlderSynchronizersGetTheShortArray) {
    daughtercardclass& daughter = DaughterOf("pell-v1-10");
    ASSERT_NE(daughter.Pell(), nullptr);
    EXPECT_EQ(daughter.Pell()->ModelNumber(), 1u);
    PausedPolling paused(0);
    Trace();
    setup::BitsyncSetupRecord setup = Setup(1);
    setup.InputCode = 30;  // needs firmware 146: not sent
    // A setting the firmware cannot take is left out without failing the setup, so true does not
    // mean that every field was programmed.
    ASSERT_TRUE(daughter.SendCompleteBitsyncSetup(setup));
    EXPECT_EQ(StrobedBytes(), (std::vector<std::uint32_t>{0, 0x90, 0x11, 0x20, 0x32, 0x44, 0x50,
                                                          0x60, 0x70, 0x85, 0xB0, 9, 14, 10}));
    EXPECT_EQ(Written(kDaughterStatusRegister).front(), 0x0Du) << "input 1: line 1 of group 0";
    EXPECT_FALSE(daughter.HasFspOption());
    // The arguments are valid, the same ones simulation accepts; the missing FSP option alone
    // causes the refusal.
    EXPECT_FALSE(daughter.SetFspMode(100, 24, 0, 0, 0xFAF320));
}

TEST_F(PellBitsyncTest, AnUnselectableInputEndsTheSetupBeforeAnyStrobe) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    PausedPolling paused(0);
    Trace();
    // The stall outlasts the waits of the input select, which precedes the strobes, so the setup
    // ends with nothing sent.
    Behave(DaughterBehaviour::Stalled, 1000);
    EXPECT_FALSE(daughter.SendCompleteBitsyncSetup(Setup(4)));
    EXPECT_TRUE(StrobedBytes().empty());
    EXPECT_TRUE(Logged("Bitsync for card 1 Invalid bitsync source command.", 0));
    EXPECT_TRUE(Logged(
        "Bitsync for card 1 No communication with the bitsync, setting the bitsync invalid", 0));
    Behave(DaughterBehaviour::Answering);
    // A claim succeeds only on a free link, so this proves that the failed setup let go. The claim
    // is a real one and has to be released again.
    EXPECT_TRUE(daughter.ClaimLink()) << "the link is left free";
    daughter.ReleaseLink();
}

TEST_F(PellBitsyncTest, AStrobeThatKeepsFailingEndsTheSetupAfterOneResend) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    PausedPolling paused(0);
    Trace();
    // Real sleeps, so that the card can stall in the middle of the strobes.
    standIn_->setVirtualTime(0);
    bool sent = true;
    std::thread setup([&] { sent = daughter.SendCompleteBitsyncSetup(Setup(4)); });
    // Waits for the first strobed byte, so that the stall below strikes after the input select and
    // inside the byte sequence.
    ASSERT_TRUE(Eventually([&] { return !StrobedBytes().empty(); }));
    // Far more busy reads than the retries can use up, so the card cannot recover in the middle of
    // the setup.
    Behave(DaughterBehaviour::Stalled, 100'000);
    // The join has to come before sent is read, because the other thread writes it.
    setup.join();
    Behave(DaughterBehaviour::Answering);
    EXPECT_FALSE(sent);
    // The setup resends once and then gives up, unlike the command sequences and FSP strobes,
    // which make five attempts.
    EXPECT_EQ(LogCount("Bitsync for card 1 Invalid bitsync strobe command..resending"), 1);
    EXPECT_EQ(LogCount("Bitsync for card 1 Invalid bitsync strobe command..NO MORE RESENDS"), 1);
    // 22 is the length of the full array for this firmware; fewer bytes show that the sequence was
    // broken off.
    EXPECT_LT(StrobedBytes().size(), 22u);
    EXPECT_TRUE(daughter.ClaimLink()) << "the link is left free";
    daughter.ReleaseLink();
}

TEST_F(PellBitsyncTest, WithoutAPellObjectNothingIsSent) {
    daughtercardclass& wend = DaughterOf("wend");
    Trace();
    // For a daughter without a Pell object the complete setup reports success though nothing is
    // sent, while the other calls return false.
    EXPECT_TRUE(wend.SendCompleteBitsyncSetup(Setup(4)));
    EXPECT_FALSE(wend.SetFspMode(100, 24, 0, 0, 0xFAF320));
    EXPECT_FALSE(wend.SetNonFspMode());
    EXPECT_FALSE(wend.SelectBitsyncInput(1));
    std::int32_t lock = -1;
    EXPECT_FALSE(wend.GetBitsyncLockStatus(lock));
    std::uint32_t rate = 0;
    EXPECT_FALSE(wend.GetProgrammedBitRate(rate));
    EXPECT_TRUE(StrobedBytes().empty());
}

TEST_F(PellBitsyncTest, SimulationKeepsTheSetupAndSendsNothing) {
    // Must be set before the object is built, since the constructor creates the simulated Pell.
    gSimulateMode = true;
    daughtercardclass simulated(0, 0, nullptr);
    ASSERT_NE(simulated.Pell(), nullptr);
    EXPECT_EQ(simulated.Pell()->IoThread(), nullptr) << "no card, no I/O thread";
    setup::BitsyncSetupRecord setup = Setup(4);
    setup.BitRate = 5'000'000;
    EXPECT_TRUE(simulated.SendCompleteBitsyncSetup(setup));
    EXPECT_EQ(simulated.Pell()->Setup().BitRate, 5'000'000u) << "kept for the simulator";
    EXPECT_TRUE(simulated.SetFspMode(100, 24, 0, 0, 0xFAF320));
    // Argument checks still apply in simulation: a pattern length of 0 is refused.
    EXPECT_FALSE(simulated.SetFspMode(100, 0, 0, 0, 0xFAF320));
    std::int32_t lock = -1;
    ASSERT_TRUE(simulated.GetBitsyncLockStatus(lock));
    // The simulated lock value may be either 1 or 2, so the test accepts both.
    EXPECT_TRUE(lock == 1 || lock == 2) << lock;
}

TEST_F(PellBitsyncTest, NewerSynchronizersStartInNonFspMode) {
    Install("[card]\ndaughter-a = pell-v2-10\n");
    standIn_->setVirtualTime(1);
    // DaughterOf is not used here because the trace has to start before the card is made; the
    // bytes of interest are strobed during its construction.
    Trace();
    daughtercardclass& daughter = *MakeCard(0, false).Daughter(0);
    EXPECT_TRUE(daughter.HasFspOption());
    // After the configuration, firmware and shadow reads: 6, 10.
    const std::vector<std::uint32_t> bytes = StrobedBytes();
    // Fatal on purpose: the next check steps back two elements from the end, which is undefined on
    // a shorter vector.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(std::vector<std::uint32_t>(bytes.end() - 2, bytes.end()),
              (std::vector<std::uint32_t>{6, 10}));
    EXPECT_TRUE(Logged("Setting Pell NON-FSP MODE Completed", 1));
    // The 9s are values no flag takes, so a getter that returns without writing its outputs is
    // noticed.
    std::uint8_t kind2Or4 = 9, extended = 9, further = 9;
    ASSERT_TRUE(daughter.GetBitsyncOptions(kind2Or4, extended, further));
    // The first flag is 0 because this daughter is kind 3, neither 2 nor 4.
    EXPECT_EQ(kind2Or4, 0);
    EXPECT_EQ(extended, 1);
    EXPECT_EQ(further, 1);
}

TEST_F(PellBitsyncTest, ASynchronizerWithoutTheFspOptionRefusesFsp) {
    // The option word is 0 only while the card detects its daughter. Going back to normal answers
    // afterwards does not bring the option back, so it is remembered from detection.
    daughtercardclass& daughter = DaughterOf("pell-v2-10", DaughterBehaviour::OptionWord, 0);
    Behave(DaughterBehaviour::Answering);
    EXPECT_FALSE(daughter.HasFspOption());
    // Without the option, construction also skips the switch to non-FSP mode that newer
    // synchronizers otherwise get.
    EXPECT_EQ(LogCount("Setting Pell NON-FSP MODE"), 0);
    Trace();
    EXPECT_FALSE(daughter.SetFspMode(100, 24, 0, 0, 0xFAF320));
    EXPECT_FALSE(daughter.SetNonFspMode());
    EXPECT_TRUE(StrobedBytes().empty());
    std::uint16_t count = 0;
    EXPECT_FALSE(daughter.GetFspCount(count));
    std::uint8_t kind2Or4 = 9, extended = 9, further = 9;
    ASSERT_TRUE(daughter.GetBitsyncOptions(kind2Or4, extended, further));
    // The third flag follows the FSP option: 1 on the same daughter with its normal option word, 0
    // here.
    EXPECT_EQ(further, 0);
}

TEST_F(PellBitsyncTest, FspModeOnAndOff) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    pellbitsyncclass& pell = *daughter.Pell();
    PausedPolling paused(0);
    Trace();
    ASSERT_TRUE(daughter.SetFspMode(0x0123, 24, 3, 0, 0xFAF320));
    // After the command byte 5 come eight pattern bytes, then the length 24, the tolerance 3, the
    // frame size with its high byte first (0x0123 as 1, 0x23) and the closing 10.
    EXPECT_EQ(StrobedBytes(), (std::vector<std::uint32_t>{5, 0xFA, 0xF3, 0x20, 0, 0, 0, 0, 0, 24, 3,
                                                          0x01, 0x23, 10}));
    // The 24-bit pattern is moved to the top of the 64-bit field: 0xFAF320 becomes FAF32000 in the
    // upper word and leaves the lower word zero.
    EXPECT_TRUE(Logged("  FSP MSW        FAF32000", 1));
    EXPECT_TRUE(Logged("  FSP LSW        00000000", 1));
    EXPECT_TRUE(Logged("Setting Pell-FSP MODE Completed", 1));
    EXPECT_TRUE(pell.FspOnCached()) << "known before the next poll";
    // The cached flag above comes from the mode call itself; this request checks it against the
    // synchronizer's own answer.
    ASSERT_TRUE(pell.Request(PellRequest::OptionFlags));
    EXPECT_TRUE(pell.Status().FspOn()) << "the synchronizer says so too";
    // GetFspCount answers from the cache, so the count has to be fetched first while polling is
    // paused.
    ASSERT_TRUE(pell.Request(PellRequest::FspStatus));
    std::uint16_t count = 0;
    ASSERT_TRUE(daughter.GetFspCount(count));
    EXPECT_EQ(count, 1);

    ASSERT_TRUE(daughter.SetNonFspMode());
    const std::vector<std::uint32_t> bytes = StrobedBytes();
    EXPECT_EQ(std::vector<std::uint32_t>(bytes.end() - 2, bytes.end()),
              (std::vector<std::uint32_t>{6, 10}));
    EXPECT_FALSE(pell.FspOnCached());
    // With FSP off the count is refused and not reported from the earlier reading.
    EXPECT_FALSE(daughter.GetFspCount(count));
    ASSERT_TRUE(pell.Request(PellRequest::OptionFlags));
    EXPECT_FALSE(pell.Status().FspOn());
}

// The arguments are checked before anything is logged or strobed, so a refused call leaves the
// synchronizer in its current mode.
TEST_F(PellBitsyncTest, RefusedFspArgumentsSendNothing) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    Trace();
    struct Case {
        std::uint32_t bitsPerFrame;
        std::uint32_t length;
        std::uint32_t tolerance;
    };
    // Each row breaks one rule: length 0, length above the 64 pattern bits, tolerance 15, a frame
    // of 23 bits shorter than its 24-bit pattern, and a frame size that no longer fits the two
    // bytes sent for it.
    const Case cases[] = {{100, 0, 0}, {100, 65, 0}, {100, 24, 15}, {23, 24, 0}, {65'536, 24, 0}};
    for (const Case& c : cases)
        EXPECT_FALSE(daughter.SetFspMode(c.bitsPerFrame, c.length, c.tolerance, 0, 1))
            << c.bitsPerFrame << " " << c.length << " " << c.tolerance;
    EXPECT_TRUE(StrobedBytes().empty());
    EXPECT_TRUE(LogLinesWith("Setting Pell-FSP MODE").empty());
}

TEST_F(PellBitsyncTest, FspStrobesAreTriedFiveTimes) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    PausedPolling paused(0);
    Trace();
    // 250 busy reads outlast one status wait (200 rounds) but not two.
    Behave(DaughterBehaviour::Stalled, 250);
    ASSERT_TRUE(daughter.SetNonFspMode());
    // The failed attempt strobed no byte, so the resend leaves one clean sequence and not a
    // doubled 6.
    EXPECT_EQ(StrobedBytes(), (std::vector<std::uint32_t>{6, 10}));
    EXPECT_EQ(LogCount("FSP Disable -> Daughtercard for card 1 Invalid bitsync strobe "
                       "command..resending"),
              1);

    // Five waits of 200 rounds each, just enough to make all five attempts fail.
    Behave(DaughterBehaviour::Stalled, 5 * 200);
    EXPECT_FALSE(daughter.SetFspMode(100, 24, 0, 0, 1));
    // The two bytes are those of the earlier SetNonFspMode; the trace was not restarted.
    EXPECT_EQ(StrobedBytes().size(), 2u) << "nothing more was sent";
    // Four resend lines and one final line add up to five attempts.
    EXPECT_EQ(LogCount("FSP Enable -> Daughtercard for card 1 Invalid bitsync strobe "
                       "command..resending"),
              4);
    EXPECT_EQ(LogCount("FSP Enable -> Daughtercard for card 1 Invalid bitsync strobe "
                       "command..NO MORE RESENDS"),
              1);
    EXPECT_EQ(LogCount("FSP Enable -> Daughtercard for card 1 No communication with the "
                       "bitsync, setting the bitsync invalid"),
              1);
    EXPECT_TRUE(daughter.ClaimLink()) << "the link is left free";
    daughter.ReleaseLink();
}

TEST_F(PellBitsyncTest, InputSelectWritesGroupAndLineKeepingTheTopBits) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    struct Case {
        std::uint32_t source;
        std::uint32_t control;
    };
    // For sources 1 to 11 the group is source / 4 in the high half and the line is source % 4
    // added to 0x0C: 6 gives 0x10 + 0x0C + 2 = 0x1E. Sources 0 and 12 lie outside that range and
    // both give 0x0C.
    const Case cases[] = {{1, 0x0D}, {3, 0x0F},  {4, 0x1C}, {6, 0x1E},
                          {8, 0x2C}, {11, 0x2F}, {0, 0x0C}, {12, 0x0C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Top bits in the control register's shadow survive the select.
        daughter.WriteDaughterRegister(kDaughterStatusRegister, 0xCC);
        // Started after the preparing write and stopped at the end of each row, so the trace holds
        // the select's single write. For source 6 that is 0x1E | 0xC0 = 0xDE.
        Trace();
        ASSERT_TRUE(daughter.SelectBitsyncInput(c.source));
        EXPECT_EQ(Written(kDaughterStatusRegister), (std::vector<std::uint32_t>{c.control | 0xC0}));
        ASSERT_EQ(standIn_->traceCardWrites(0, 0), 1);
    }
    Behave(DaughterBehaviour::Stalled, 1000);
    EXPECT_FALSE(daughter.SelectBitsyncInput(6)) << "the card stays busy";
}

// Without special status the lock comes from the card's status bits, with no command sent to the
// synchronizer. Problems are reported as values 3 and 4 while the call still returns true, so
// callers have to look at the value.
TEST_F(PellBitsyncTest, LockStatusFromTheStatusBitsOfOlderFirmware) {
    daughtercardclass& daughter = DaughterOf("pell-v1-20");
    ASSERT_FALSE(daughter.SpecialStatus());
    // The lower bit decides: 1 alone gives 1 and both bits give 2, but the upper bit alone counts
    // as 0.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 2}};
    for (const auto& [bits, expected] : cases) {
        Behave(DaughterBehaviour::LockBits, bits);
        std::int32_t value = -1;
        ASSERT_TRUE(daughter.GetBitsyncLockStatus(value));
        EXPECT_EQ(value, expected) << bits;
    }
    Behave(DaughterBehaviour::Stalled, 1000);
    std::int32_t value = -1;
    ASSERT_TRUE(daughter.GetBitsyncLockStatus(value));
    EXPECT_EQ(value, 4) << "a busy card";

    Behave(DaughterBehaviour::Answering);
    ASSERT_TRUE(daughter.ClaimLink());
    ASSERT_TRUE(daughter.GetBitsyncLockStatus(value));
    EXPECT_EQ(value, 3) << "a link that stays busy";
    daughter.ReleaseLink();
}

// A setup may release only a link it claimed itself. Releasing the other holder's claim on the way
// out would let two transactions mix their strobes.
TEST_F(PellBitsyncTest, ASetupThatFindsTheLinkHeldIsNotTaken) {
    daughtercardclass& daughter = DaughterOf("pell-v1-20");
    ASSERT_TRUE(daughter.ClaimLink());
    Trace();
    EXPECT_FALSE(daughter.SendCompleteBitsyncSetup(Setup(2)));
    EXPECT_TRUE(StrobedBytes().empty());
    // False means the link is still busy, so the failed setup left the test's claim in place.
    EXPECT_FALSE(daughter.WaitLinkIdle()) << "the other holder keeps the link";
    daughter.ReleaseLink();
}

TEST_F(PellBitsyncTest, NewerFirmwareAsksTheSynchronizerEveryFourthTime) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    ASSERT_TRUE(daughter.SpecialStatus());
    // The polling also asks for the lock status. Running, it would refresh the cache between calls
    // and add strobes of its own.
    PausedPolling paused(0);
    Behave(DaughterBehaviour::LockBits, 3);
    Trace();
    std::vector<std::int32_t> values;
    for (int call = 0; call < 8; ++call) {
        // Changed right after the call that asked. The next three calls still return 2, which
        // proves that they answer from the cache.
        if (call == 4) Behave(DaughterBehaviour::LockBits, 1);
        std::int32_t value = -1;
        ASSERT_TRUE(daughter.GetBitsyncLockStatus(value));
        values.push_back(value);
    }
    // Calls 1-3 answer the cache (0 at first), call 4 asks: locked; then
    // the cache until call 8 asks again: searching.
    EXPECT_EQ(values, (std::vector<std::int32_t>{0, 0, 0, 2, 2, 2, 2, 1}));
    // Two questions in eight calls, each the command 228 and the closing 10.
    EXPECT_EQ(StrobedBytes(), (std::vector<std::uint32_t>{228, 10, 228, 10}));

    std::int32_t value = -1;
    Behave(DaughterBehaviour::Silent);
    // Asks directly without counting calls. Unlike GetBitsyncLockStatus with older firmware, it
    // reports the failure in its result and also sets the value to 4.
    EXPECT_FALSE(daughter.QueryPellLock(value));
    EXPECT_EQ(value, 4) << "no answer";
}

// Steps the rotation by hand while polling is paused, so the order of commands and the cached
// results can be checked exactly.
TEST_F(PellBitsyncTest, TheStatusRotationVisitsEveryRequestInOrder) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    pellbitsyncclass& pell = *daughter.Pell();
    Behave(DaughterBehaviour::LockBits, 3);
    PausedPolling paused(0);
    Trace();
    EXPECT_EQ(pell.NextStatusStep(), 0);
    for (int step = 0; step < kPellStatusSteps; ++step) pell.RunStatusStep();
    // The step counter wraps to 0 after the last request, so the rotation can go on without a
    // reset.
    EXPECT_EQ(pell.NextStatusStep(), 0);
    EXPECT_EQ(StrobedBytes(),
              (std::vector<std::uint32_t>{233, 10, 234, 10, 235, 10, 236, 10, 232, 10, 224, 10,
                                          228, 10, 226, 10, 227, 10, 231, 10, 230, 10, 229, 10}));

    // The getters answer what the rotation found, and ask for more.
    std::uint32_t rate = 0, input = 9, output = 9, bits = 0, errors = 9, quality = 9;
    std::uint8_t loop = 9;
    // These getters read the cache and strobe nothing themselves. A getter called before its
    // request has been made returns the initial value, as the quality check below shows.
    ASSERT_TRUE(daughter.GetProgrammedBitRate(rate));
    ASSERT_TRUE(daughter.GetProgrammedInputCode(input));
    ASSERT_TRUE(daughter.GetProgrammedOutputCode(output));
    ASSERT_TRUE(daughter.GetProgrammedLoopBandwidth(loop));
    ASSERT_TRUE(daughter.GetLinkAnalysisBitCount(bits));
    ASSERT_TRUE(daughter.GetLinkAnalysisErrorCount(errors));
    ASSERT_TRUE(daughter.GetConfidenceLevel(quality));
    EXPECT_EQ(rate, 1'024'000u);
    EXPECT_EQ(input, 0u);
    EXPECT_EQ(output, 0u);
    EXPECT_EQ(loop, 2);
    EXPECT_EQ(bits, 1'024'000u);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(quality, 0u) << "no quality poll yet";

    // The outputs start with values the synchronizer does not report here, so an array left
    // untouched fails the comparison.
    std::uint8_t operational[4] = {9, 9, 9, 9}, link[3] = {9, 9, 9}, bit[5] = {};
    ASSERT_TRUE(daughter.GetOperationalStatus(operational));
    ASSERT_TRUE(daughter.GetLinkAnalysisStatus(link));
    ASSERT_TRUE(daughter.GetBuiltInTest(bit));
    // The synchronizer's power-on settings: quick react, detector, no BER test, auto test.
    EXPECT_EQ(std::vector<std::uint8_t>(operational, operational + 4),
              (std::vector<std::uint8_t>{1, 1, 0, 1}));
    EXPECT_EQ(std::vector<std::uint8_t>(link, link + 3), (std::vector<std::uint8_t>{1, 1, 0}));
    EXPECT_EQ(bit[2], 146) << "the firmware version reply";
    EXPECT_TRUE(pell.Status().firmwareFlag);

    std::string offset, esNo, voltage;
    std::uint8_t voltageFlags[3] = {9, 9, 9};
    ASSERT_TRUE(daughter.GetOffsetFrequency(offset));
    ASSERT_TRUE(daughter.GetEstimatedEsNo(esNo));
    ASSERT_TRUE(daughter.GetSignalVoltage(voltage, voltageFlags));
    EXPECT_EQ(offset, "+0.0kHz");
    EXPECT_EQ(esNo, "12.5 dB");
    EXPECT_EQ(voltage, "1.250V");
    EXPECT_EQ(std::vector<std::uint8_t>(voltageFlags, voltageFlags + 3),
              (std::vector<std::uint8_t>{0, 1, 0}));

    ASSERT_NE(pell.IoThread(), nullptr);
    // No setup was sent in this test, so it was the getters that enabled the thread and asked for
    // the status rotation.
    EXPECT_TRUE(pell.IoThread()->Enabled());
    EXPECT_TRUE(pell.IoThread()->StatusWanted());
}

// A bad or missing answer must not overwrite the last good value, since callers of the getters
// cannot tell when a value was read.
TEST_F(PellBitsyncTest, AnOutOfTableReplyKeepsTheCachedValue) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    pellbitsyncclass& pell = *daughter.Pell();
    PausedPolling paused(0);
    setup::BitsyncSetupRecord setup = Setup(4);
    // A code other than the initial 0, so that a cache wrongly cleared by the bad reply can be
    // told from one that was kept.
    setup.InputCode = 5;
    ASSERT_TRUE(daughter.SendCompleteBitsyncSetup(setup));
    ASSERT_TRUE(pell.Request(PellRequest::InputCode));
    // A cut reply leaves zeros where the code byte should be: not a code.
    Behave(DaughterBehaviour::Short, 2);
    std::uint8_t raw = 0xAA;
    // The raw byte is handed out even when it is refused: it changes from 0xAA to 0 while the call
    // returns false.
    EXPECT_FALSE(pell.Request(PellRequest::InputCode, &raw));
    EXPECT_EQ(raw, 0);
    std::uint32_t code = 99;
    ASSERT_TRUE(daughter.GetProgrammedInputCode(code));
    EXPECT_EQ(code, 5u);

    Behave(DaughterBehaviour::Silent);
    EXPECT_FALSE(pell.Request(PellRequest::InputCode));
    EXPECT_TRUE(Logged("getbitsyncprogrammedinputcodestatus failed at requestspecialstatus", 0));
}

TEST_F(PellBitsyncTest, TheStatusDumpReadsAfterTheSetupLetsGoOfTheLink) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    PausedPolling paused(0);
    // Switched on for this one setup only, since the dump adds a series of status reads to it.
    gDebugLogging = true;
    ASSERT_TRUE(daughter.SendCompleteBitsyncSetup(Setup(4)));
    gDebugLogging = false;
    EXPECT_TRUE(Logged("BitRate = 1024000", 0));
    EXPECT_TRUE(Logged(" PELL SendCompleteBitsyncSetup Routine END", 0));
    // The lower-case lines are values read back from the synchronizer, while BitRate above is the
    // setup being sent. The reads need the link, so they would fail if the setup still held it.
    EXPECT_TRUE(Logged("bitrate = 1024000", 0));
    EXPECT_TRUE(Logged("loopbw = 2", 0));
    EXPECT_TRUE(Logged("internalswversionstatus = 146", 0));
    EXPECT_TRUE(Logged("------------ DONE with Status Reads from The Bitsync ---------------", 0));
}

TEST_F(PellBitsyncTest, ABusyCommandLockGivesUpAfterTwoHundredTries) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    pellbitsyncclass& pell = *daughter.Pell();
    PausedPolling paused(0);
    // Real sleeps: a stalled card holds the first request for seconds.
    standIn_->setVirtualTime(0);
    Behave(DaughterBehaviour::Stalled, 100'000);
    // This request takes the command lock and keeps it while it waits for the stalled card.
    std::thread slow([&] { pell.Request(PellRequest::BitRate); });
    // Gives the other thread time to take the lock; if the call below came first, it would wait
    // for the card and not for the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::array<std::uint8_t, 10> reply{};
    // A result of 0 means no reply. The command number 233 is logged with the message, which tells
    // which request was given up.
    EXPECT_EQ(pell.RequestSpecialStatus(233, 10, reply.data()), 0);
    EXPECT_TRUE(Logged("Failed to get a LockCmd() in pellbitsyncclass::RequestSpecialStatus", 233));
    // Ends the stall before the join; otherwise the join would wait until the slow request had
    // used up its retries.
    Behave(DaughterBehaviour::Answering);
    slow.join();
}

// Follows the I/O thread from idle through enabled and paused to stopped.
TEST_F(PellBitsyncTest, TheIoThreadPollsOnceEnabledAndStopsPromptly) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    Behave(DaughterBehaviour::LockBits, 3);
    pellextfuncthread* thread = daughter.Pell()->IoThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->Priority(), kPellIoPriority);
    EXPECT_EQ(thread->Passes(), 0u) << "disabled until a setup or a getter";

    std::uint32_t rate = 0;
    // The getter is what enables the polling here; no setup is sent.
    ASSERT_TRUE(daughter.GetProgrammedBitRate(rate));
    // The fifth pass runs the first rotation step; the third reads the quality.
    ASSERT_TRUE(Eventually([&] {
        // The getter is called on each try because the quality word is read through it, while the
        // bit rate is taken from the status snapshot.
        std::uint32_t quality = 0;
        daughter.GetConfidenceLevel(quality);
        return daughter.Pell()->Status().bitRate == 1'024'000u && quality != 0;
    }));
    std::uint32_t quality = 0;
    ASSERT_TRUE(daughter.GetConfidenceLevel(quality));
    // One byte per value, highest first: 0x50 is 80, the four shares of 20, followed by 0x64 =
    // 100, 0x69 = 105 and 0x6E = 110.
    EXPECT_EQ(quality, 0x5064696Eu);  // 90+20, 85+20, 80+20 and the four shares of 20

    {
        // Another holder of the mutex pauses the polling.
        PausedPolling paused(0);
        // The starting count is taken under the pause, so a later increase comes from a poll that
        // waited for the mutex and gave up.
        const std::uint32_t failed = thread->FailedWaits();
        ASSERT_TRUE(Eventually([&] { return thread->FailedWaits() > failed; }));
    }

    const auto before = std::chrono::steady_clock::now();
    // Ends the polling and removes the Pell object, so the thread pointer fetched earlier must not
    // be used after this line.
    daughter.Cleanup();
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(daughter.Pell(), nullptr);
    // The limit catches a shutdown that sits out a long sleep or wait before the thread notices
    // the stop.
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

// Two readers, the I/O thread and a setup compete for one link and one cache. The readers strobe
// as well, since with this firmware every fourth lock query asks the synchronizer.
TEST_F(PellBitsyncTest, GettersRaceTheIoThreadSafely) {
    daughtercardclass& daughter = DaughterOf("pell-v2-20");
    std::atomic<bool> stop{false};
    auto reader = [&] {
        while (!stop.load()) {
            std::uint32_t value = 0;
            std::string text;
            std::uint8_t flags[3] = {};
            std::int32_t lock = 0;
            daughter.GetProgrammedBitRate(value);
            daughter.GetConfidenceLevel(value);
            daughter.GetSignalVoltage(text, flags);
            daughter.GetBitsyncLockStatus(lock);
            // Leaves the link free now and then, as pollers do.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    std::thread a(reader);
    std::thread b(reader);
    // Six passes take the thread beyond the fifth, in which the status rotation starts, so its
    // requests compete with the readers too.
    const bool polled = Eventually([&] { return daughter.Pell()->IoThread()->Passes() >= 6; });
    const bool taken = daughter.SendCompleteBitsyncSetup(Setup(4));
    // The results are kept in variables and checked after the joins. The readers use stop and
    // daughter by reference, so they have to end before this scope does.
    stop = true;
    a.join();
    b.join();
    EXPECT_TRUE(polled);
    EXPECT_TRUE(taken) << "the setup waits its turn on the link";
}

}  // namespace
}  // namespace driver::test
