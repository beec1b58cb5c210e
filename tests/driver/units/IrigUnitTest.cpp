// The IRIG unit against a virtual card: the reader's time and status
// decoding, the time command that seeds it, the generator's load sequence,
// and the throttled line about failed time reads.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DecomChannelFixture.h"
#include "common/Clock.h"
#include "driver/units/IrigUnit.h"
#include "support/FakeClock.h"

namespace driver::test {
namespace {

// Drives decomirigclass on a virtual card and judges it from two sides: what its calls return, and
// which register bytes reach the card. MakeIrig builds the unit under test and replaces the one
// held before, so a reference from an earlier call must not be used again. Trace() has to come
// before the writes a test wants to inspect; Writes() then reads the record back, and WritesTo()
// and GeneratorWrites() narrow it down. Failed time reads are counted across units, so the count
// is cleared for each test. The plain TEST cases check the conversion functions alone, without a
// card.
class IrigUnitTest : public DecomChannelTest {
  protected:
    void SetUp() override {
        DecomChannelTest::SetUp();
        ResetIrigFailureCount();
    }
    decomirigclass& MakeIrig(int channel, bool withCard = true) {
        irig_ = std::make_unique<decomirigclass>(
            ChannelUnitSite{0, channel, withCard ? bridge_.get() : nullptr});
        return *irig_;
    }
    // The assertion leaves only this helper, so a test carries on after a failed Trace().
    void Trace() { ASSERT_EQ(standIn_->traceCardWrites(0, 1), 1); }
    // The writes to register `reg` of `channel` since Trace().
    std::vector<int> WritesTo(int channel, int reg) {
        std::vector<int> values;
        for (auto [r, v] : Writes(channel))
            if (r == reg) values.push_back(v);
        return values;
    }
    // Each traced write takes three entries: the card offset first and the value in the low byte
    // of the third. A channel spans 64 offsets, so offset 75 is register 11 of channel 1. The
    // buffer has room for 4096 writes.
    std::vector<std::pair<int, int>> Writes(int channel) {
        std::vector<std::uint32_t> entries(3 * 4096);
        const int count = standIn_->cardWrites(0, entries.data(), 4096);
        std::vector<std::pair<int, int>> writes;
        for (int i = 0; i < count; ++i) {
            const int offset = static_cast<int>(entries[3 * i]);
            if (offset / 64 == channel)
                writes.emplace_back(offset % 64, static_cast<int>(entries[3 * i + 2] & 0xFF));
        }
        return writes;
    }
    // The (generator register, value) pairs written through the address/data pair.
    std::vector<std::pair<int, int>> GeneratorWrites() {
        std::vector<std::pair<int, int>> pairs;
        // The last address stays in force until another is written, and a data write with no
        // address before it shows up as register -1.
        int address = -1;
        for (auto [reg, value] : Writes(0)) {
            if (reg == kIrigRegGenAddress) address = value;
            if (reg == kIrigRegGenData) pairs.emplace_back(address, value);
        }
        return pairs;
    }

    std::unique_ptr<decomirigclass> irig_;
};

TEST(IrigCodes, TheRegistersDecodeToSecondsOfTheYear) {
    // Day 123, 10:20:30.456789.
    const std::array<std::uint8_t, 8> registers{0x89, 0x67, 0x45, 0x30, 0x20, 0x10, 0x23, 0x81};
    // The bytes are BCD with the lowest digits first: 89 67 45 reads backwards as 456 ms and 789
    // us, then come 30 s, 20 min and 10 h. Day 123 is 0x23 plus the 1 in the low nibble of 0x81;
    // the 8 above it is not part of the day.
    const IrigTime time = IrigTimeFromRegisters(registers);
    EXPECT_EQ(time.day, 123);
    EXPECT_EQ(time.milliseconds, 456);
    EXPECT_EQ(time.microseconds, 789);
    // The day number is multiplied as it stands, without taking one off, and 10:20:30 adds 36000 +
    // 1200 + 30 = 37230 seconds.
    EXPECT_DOUBLE_EQ(IrigTimeSeconds(time), 123 * 86400.0 + 37230.456789);
    // Day hundreds come from the low nibble of the status register.
    const std::array<std::uint8_t, 8> lateInYear{0, 0, 0, 0x59, 0x59, 0x23, 0x65, 0x03};
    EXPECT_DOUBLE_EQ(IrigTimeSeconds(IrigTimeFromRegisters(lateInYear)), 365 * 86400.0 + 86399);
}

TEST(IrigCodes, StatusByteMapsErrorBeforeBusyBeforeSource) {
    struct Case {
        std::uint8_t byte;
        bool internal;
        std::int32_t status;
    };
    // 0x90 carries both 0x80 and 0x10 and must come out as an error, and 0xA0 is busy even with
    // the internal source. 0x20 alone depends on the source: no input when external, internal
    // otherwise. 0x0F fills only the nibble of the day hundreds, which must not affect the status.
    for (const Case& c :
         {Case{0x90, false, kIrigStatusError}, Case{0x90, true, kIrigStatusError},
          Case{0x80, false, kIrigStatusBusy}, Case{0xA0, true, kIrigStatusBusy},
          Case{0x20, false, kIrigStatusNoInput}, Case{0x20, true, kIrigStatusInternal},
          Case{0x0F, false, kIrigStatusRunning}}) {
        EXPECT_EQ(IrigStatusFromByte(c.byte, c.internal), c.status)
            << std::hex << int(c.byte) << " internal " << c.internal;
    }
}

TEST(IrigCodes, ModeAndControlBytes) {
    struct ReaderCase {
        std::uint32_t format;
        std::uint8_t flywheel;
        std::uint32_t track;
        std::uint8_t mode;
    };
    // Formats 0, 1 and 2 become 1, 2 and 3 in the low two bits, the flywheel adds 0x04, and tracks
    // 1 and 2 add 0x10 and 0x20. So format 2 with flywheel and track 2 is 0x03 + 0x04 + 0x20 =
    // 0x27. Format 7 and track 9 are out of range and add nothing.
    for (const ReaderCase& c : {ReaderCase{0, 1, 0, 0x05}, ReaderCase{1, 0, 1, 0x12},
                                ReaderCase{2, 1, 2, 0x27}, ReaderCase{7, 0, 9, 0x00}}) {
        setup::IrigSetupRecord r{};
        r.SourceFormat = c.format;
        r.FlywheelEnabled = c.flywheel;
        r.ReaderTrackMode = c.track;
        EXPECT_EQ(IrigReaderMode(r), c.mode) << c.format << " " << c.track;
    }
    // The internal source uses the same flywheel and track bits but leaves the format bits at
    // zero.
    EXPECT_EQ(IrigInternalReaderMode(true, 2), 0x24);
    EXPECT_EQ(IrigGeneratorControl(0, 0), 0x00);
    EXPECT_EQ(IrigGeneratorControl(1, 1), 0x18);
    // Format 2 gives 0x0C and track 2 gives 0x20; a value of 3 for either adds no bits.
    EXPECT_EQ(IrigGeneratorControl(2, 2), 0x2C);
    EXPECT_EQ(IrigGeneratorControl(3, 3), 0x00);
}

// The virtual card's reader runs on the host's local clock until it is seeded.
TEST_F(IrigUnitTest, ReadsTheLatchedTimeAndRunsOnFromASeed) {
    decomirigclass& irig = MakeIrig(1);
    irig.Setup().SourceExternal = 1;
    double seconds = -1;
    ASSERT_TRUE(irig.GetIrigNowTime(seconds));
    // The card and the test read the clock at different moments, hence the tolerance.
    EXPECT_NEAR(seconds, common::LocalTimeOfYearSeconds(), 2.0);
    EXPECT_EQ(irig.LastTime(), seconds);

    // Seeding is refused while the source is external, so the setup has to change first.
    irig.Setup().SourceExternal = 0;
    std::string reason;
    const double seed = 123 * 86400.0 + 10 * 3600 + 20 * 60 + 30;
    ASSERT_TRUE(irig.SeedIrigReaderTime(seed, reason)) << reason;
    ASSERT_TRUE(irig.GetIrigNowTime(seconds));
    // The reader keeps counting after the seed, so the reading may be later than the seed but
    // never earlier.
    EXPECT_GE(seconds, seed);
    EXPECT_LT(seconds, seed + 2.0);

    Answer(1, kIrigRegStatus, 0x11);  // error
    EXPECT_FALSE(irig.GetIrigNowTime(seconds));
    // A failed read overwrites the caller's value with 0, so the earlier good time does not linger
    // there.
    EXPECT_EQ(seconds, 0.0);
    Answer(1, kIrigRegStatus, 0x81);  // busy for good: gives up after its rounds
    EXPECT_FALSE(irig.GetIrigNowTime(seconds));
}

TEST_F(IrigUnitTest, SeedingSendsTheTimeCommandByteByByte) {
    decomirigclass& irig = MakeIrig(1);
    irig.Setup().SourceExternal = 0;
    irig.Setup().FlywheelEnabled = 1;
    irig.Setup().ReaderTrackMode = 2;
    Trace();
    std::string reason;
    // The fraction is cut off, not rounded: 3.9 seconds is sent as 03.
    ASSERT_TRUE(irig.SeedIrigReaderTime(7 * 86400.0 + 9 * 3600 + 5 * 60 + 3.9, reason)) << reason;
    EXPECT_EQ(WritesTo(1, kIrigRegMode), std::vector<int>{0x24}) << "no format bits";
    // Between the framing bytes 0x01, 'A' and 0x17 stand three digits of the day, then two each
    // for hours, minutes and seconds: 007 09 05 03.
    const std::vector<int> command{0x01, 'A', '0', '0', '7', '0', '9', '0', '5', '0', '3', 0x17};
    EXPECT_EQ(WritesTo(1, kIrigRegCommand), command);
    EXPECT_TRUE(WritesTo(0, kIrigRegCommand).empty()) << "channel A untouched";
}

TEST_F(IrigUnitTest, SeedingFailuresGiveTheirReasons) {
    std::string reason;
    EXPECT_FALSE(MakeIrig(0, false).SeedIrigReaderTime(100.0, reason));
    EXPECT_EQ(reason, "IRIG CARD INVALID");

    // The cases follow in the order of the checks: card, source, time, then the sending itself.
    // Each one clears the obstacle of the case before it, so that the next reason can appear.
    decomirigclass& irig = MakeIrig(0);
    irig.Setup().SourceExternal = 1;
    EXPECT_FALSE(irig.SeedIrigReaderTime(100.0, reason));
    EXPECT_EQ(reason, "IRIG TIME SOURCE MUST BE INTERNAL SOURCE");

    irig.Setup().SourceExternal = 0;
    // 40,000,000 seconds is almost 463 days, more than any year holds.
    EXPECT_FALSE(irig.SeedIrigReaderTime(40'000'000.0, reason));
    EXPECT_EQ(reason, "INVALID IRIG SEED TIME");

    Answer(0, kIrigRegStatus, 0x80);  // never ready for the next byte
    EXPECT_FALSE(irig.SeedIrigReaderTime(100.0, reason));
    EXPECT_EQ(reason, "IRIG SET TIME FAIL");
}

TEST_F(IrigUnitTest, ExternalSetupWritesTheReaderModeAndStartsTheGenerator) {
    ::test::FakeClock clock({2024, 2, 10, 1, 2, 3, 0});
    decomirigclass& irig = MakeIrig(0);
    irig.Setup().SourceExternal = 1;
    irig.Setup().SourceFormat = 1;
    irig.Setup().FlywheelEnabled = 1;
    Trace();
    std::string reason;
    ASSERT_TRUE(irig.SendCompleteIrigSetup(reason)) << reason;
    // Format 1 gives 0x02 and the flywheel 0x04.
    EXPECT_EQ(WritesTo(0, kIrigRegMode), std::vector<int>{0x06});
    // Only the presence of generator writes matters here; their order and values are checked in
    // GeneratorLoadsInOrderAndStartsLast.
    EXPECT_FALSE(GeneratorWrites().empty());
    EXPECT_FALSE(irig.Registers().InternalSource());

    // This destroys the unit behind irig, so the reference is dead from here on.
    EXPECT_FALSE(MakeIrig(0, false).SendCompleteIrigSetup(reason));
    EXPECT_EQ(reason, "IRIG CARD INVALID");
}

TEST_F(IrigUnitTest, InternalSetupSeedsTheReaderWithTheLocalTime) {
    ::test::FakeClock clock({2024, 2, 10, 10, 20, 30, 0});  // day 41
    decomirigclass& irig = MakeIrig(1);
    irig.Setup().SourceExternal = 0;
    irig.Setup().FlywheelEnabled = 0;
    irig.Setup().ReaderTrackMode = 1;
    Trace();
    std::string reason;
    ASSERT_TRUE(irig.SendCompleteIrigSetup(reason)) << reason;
    EXPECT_EQ(WritesTo(1, kIrigRegMode), std::vector<int>{0x10});
    // The fake clock pins the local time, so the digits can be compared exactly: day 041,
    // 10:20:30.
    const std::vector<int> command{0x01, 'A', '0', '4', '1', '1', '0', '2', '0', '3', '0', 0x17};
    EXPECT_EQ(WritesTo(1, kIrigRegCommand), command);
    EXPECT_TRUE(irig.Registers().InternalSource());
}

// 18:12:16 is second 65,536 of the day: bit 16 goes to the control byte and
// both seconds-of-day bytes are 0.
TEST_F(IrigUnitTest, GeneratorLoadsInOrderAndStartsLast) {
    ::test::FakeClock clock({2024, 2, 10, 18, 12, 16, 0});  // day 41
    struct Case {
        const char* name;
        std::uint32_t format, track;
        std::function<bool(decomirigclass&)> load;
        int control, dayUnits, dayHundreds;
    };
    // The control values include bit 16 of the seconds as 0x01: 0x29 is track 2 (0x20), format 1
    // (0x08) and that bit, and 0x0D is format 2 (0x0C) and that bit. On day 41 the load from local
    // time expects day 40 in BCD, while the seeded day 203 is expected unchanged, as 0x03 and 2.
    const std::vector<Case> cases{
        {"from the local time", 1, 2,
         [](decomirigclass& irig) { return irig.SetupIrigGenerator(2); }, 0x29, 0x40, 0},
        {"seeded", 2, 0,
         [](decomirigclass& irig) { return irig.SeedIrigGeneratorTime(203 * 86400.0 + 65536.7); },
         0x0D, 0x03, 2},
    };
    // Each pass builds a new unit and restarts the trace, so the second comparison sees only its
    // own writes.
    for (const Case& c : cases) {
        decomirigclass& irig = MakeIrig(0);
        irig.Setup().GeneratorFormat = c.format;
        irig.Setup().GeneratorTrackMode = c.track;
        Trace();
        ASSERT_TRUE(c.load(irig)) << c.name;
        // Register 11 is written twice: first without 0x80 while the time goes in, and at the end
        // with 0x80 to start, so the generator never starts on a half-loaded time. Registers 0 to
        // 2 hold seconds, minutes and hours in BCD, 3 and 4 the day, 9 and 10 the low 16 bits of
        // the second of the day.
        const std::vector<std::pair<int, int>> expected{
            {11, c.control}, {0, 0x16},       {1, 0x12},
            {2, 0x18},       {3, c.dayUnits}, {4, c.dayHundreds},
            {9, 0},          {10, 0},         {11, c.control | 0x80}};
        EXPECT_EQ(GeneratorWrites(), expected) << c.name;
    }
}

TEST_F(IrigUnitTest, OnlyTheFirstChannelControlsTheGenerator) {
    decomirigclass& irig = MakeIrig(1);
    Trace();
    EXPECT_FALSE(irig.SetupIrigGenerator(0));
    EXPECT_FALSE(irig.SeedIrigGeneratorTime(100.0));
    EXPECT_TRUE(GeneratorWrites().empty());
    // One line for each refused call.
    EXPECT_EQ(LogCount("Can not control IRIG generator with this type of card"), 2);
    EXPECT_TRUE(Logged("Can not control IRIG generator with this type of card", 1));
}

// The code of such a line is its number of failures, so the result lists the counts in log order.
std::vector<std::int32_t> FailLineCodes(const std::vector<LogEntry>& log) {
    std::vector<std::int32_t> codes;
    for (const LogEntry& entry : log)
        if (entry.text == kIrigReadFailText) codes.push_back(entry.code);
    return codes;
}

// Each line carries the failures counted since the line before it.
TEST_F(IrigUnitTest, FailedReadsAreLoggedAtMostEveryFiveSeconds) {
    ::test::FakeClock clock;
    decomirigclass& irig = MakeIrig(0, false);
    double seconds = 0;
    const auto failTimes = [&](int n) {
        for (int i = 0; i < n; ++i) EXPECT_FALSE(irig.GetIrigNowTime(seconds));
    };
    failTimes(3);
    // The first failure is logged at once with a count of 1; the other two wait.
    EXPECT_EQ(FailLineCodes(Log()), std::vector<std::int32_t>{1});
    clock.Advance(4.9);
    failTimes(4);
    EXPECT_EQ(FailLineCodes(Log()).size(), 1u);
    clock.Advance(0.2);
    failTimes(1);
    // At 5.1 seconds the next failure takes the waiting ones along: 2 + 4 + 1 = 7.
    EXPECT_EQ(FailLineCodes(Log()), (std::vector<std::int32_t>{1, 7}));
}

TEST_F(IrigUnitTest, ChannelsOnManyThreadsShareOneFailureCount) {
    ::test::FakeClock clock;
    constexpr int kThreads = 4;
    constexpr int kFailures = 500;
    std::vector<std::unique_ptr<decomirigclass>> units;
    // Every thread gets a unit of its own, spread over both channels, so the failure count is what
    // they contend for.
    for (int t = 0; t < kThreads; ++t)
        units.push_back(std::make_unique<decomirigclass>(ChannelUnitSite{0, t % 2, nullptr}));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads are starting; the rest
        // may be captured by reference since the threads are joined before it goes away.
        threads.emplace_back([&, t] {
            double seconds = 0;
            for (int i = 0; i < kFailures; ++i) units[t]->GetIrigNowTime(seconds);
        });
    }
    for (std::thread& thread : threads) thread.join();
    // The clock stands still while the threads run, so their failures produce a single line.
    // Moving past five seconds lets one more failed read bring out the remainder.
    clock.Advance(6);
    double seconds = 0;
    units[0]->GetIrigNowTime(seconds);
    std::int32_t total = 0;
    for (std::int32_t code : FailLineCodes(Log())) total += code;
    EXPECT_EQ(FailLineCodes(Log()).size(), 2u);
    // 4 * 500 failures and the final one make 2001, however they are split between the two lines.
    EXPECT_EQ(total, kThreads * kFailures + 1) << "no failure lost or counted twice";
}

}  // namespace
}  // namespace driver::test
