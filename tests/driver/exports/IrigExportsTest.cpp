// The IRIG exports on a virtual card and in simulation.
#include <gtest/gtest.h>

#include <string>

#include "ExportFixture.h"
#include "common/Clock.h"
#include "driver/exports/CallGuards.h"
#include "driver/exports/IrigExports.h"
#include "driver/units/IrigUnit.h"
#include "support/FakeClock.h"

namespace driver::test {
namespace {

// Calls the IRIG exports in three settings: in simulation, on a card whose status register the
// test answers, and with arguments or states that must be refused. Setups go in through the load
// export, and the results are checked in the returned values, the mode register or the log. The
// card tests use two channels, so a call that reaches the wrong unit shows up. The time and track
// mode checks build on the setup loaded earlier in the same test.
class IrigExportsTest : public ExportTest {
  protected:
    decomirigclass& Irig(int channel) { return *ChannelIrig(*cards_[0]->Channel(channel)); }
    static setup::IrigSetupRecord External() {
        setup::IrigSetupRecord r{};
        setup::SetIrigSetupDefaults(r);
        // The external source matters to the seeding tests: on a card, seeding the time is refused
        // unless the source is internal.
        r.SourceExternal = 1;
        return r;
    }
};

TEST_F(IrigExportsTest, InSimulationEveryCallAnswersFromTheLibrary) {
    ::test::FakeClock clock({2024, 2, 10, 10, 20, 30, 250});
    Simulate(1);
    std::int32_t status = 0;
    ASSERT_EQ(OrvaneDecomIrigGetStatus(0, 0, &status), kStatusOk);
    EXPECT_EQ(status, kIrigStatusRunning);
    double now = 0;
    ASSERT_EQ(OrvaneDecomIrigGetNowTime(0, 0, &now), kStatusOk);
    // The fake clock stands still, so the two times can be compared directly.
    EXPECT_DOUBLE_EQ(now, common::LocalTimeOfYearSeconds());

    setup::IrigSetupRecord record = External();
    record.GeneratorFormat = 2;
    EXPECT_EQ(OrvaneDecomIrigLoadSetup(0, 0, &record), kStatusOk);
    EXPECT_EQ(record.GeneratorFormat, 2u) << "copied back";
    // Accepted here although the record names an external source; on a card the same call fails.
    EXPECT_EQ(OrvaneDecomIrigSeedTime(0, 0, 1000.0), kStatusOk);
    EXPECT_EQ(OrvaneDecomIrigSeedGenTime(0, 0, 1000.0), kStatusOk);
    EXPECT_EQ(OrvaneDecomIrigSetTrackMode(0, 0, 1), kStatusOk);
    EXPECT_EQ(OrvaneDecomIrigSetGenTrackMode(0, 0, 2), kStatusOk);
}

TEST_F(IrigExportsTest, OnACardTheCallsReachTheReader) {
    Serve("[card]\nchannels = 2\n", {true});
    setup::IrigSetupRecord record = External();
    record.SourceFormat = 2;
    ASSERT_EQ(OrvaneDecomIrigLoadSetup(0, 1, &record), kStatusOk);
    EXPECT_EQ(Written(1, kIrigRegMode), 0x07u) << "IRIG G, flywheel";

    std::int32_t status = 0;
    Answer(1, kIrigRegStatus, 0x20);
    ASSERT_EQ(OrvaneDecomIrigGetStatus(0, 1, &status), kStatusOk);
    EXPECT_EQ(status, kIrigStatusNoInput);

    // Clears the no-input answer, since the time read depends on the status too.
    Answer(1, kIrigRegStatus, 0x00);
    double now = 0;
    ASSERT_EQ(OrvaneDecomIrigGetNowTime(0, 1, &now), kStatusOk);
    EXPECT_NEAR(now, common::LocalTimeOfYearSeconds(), 2.0) << "the card runs on the host clock";
    // The unit keeps the very value it handed out, so no tolerance is needed.
    EXPECT_EQ(Irig(1).LastTime(), now);
    Answer(1, kIrigRegStatus, 0x10);
    EXPECT_EQ(OrvaneDecomIrigGetNowTime(0, 1, &now), kStatusFailed);
    // A failed read sets the output to 0, so the caller does not keep the earlier time.
    EXPECT_EQ(now, 0.0);

    // A changed track mode reprograms the reader; the same mode does not.
    ASSERT_EQ(OrvaneDecomIrigSetTrackMode(0, 1, 2), kStatusOk);
    // 0x27 is the earlier 0x07 with bit 5 added: changing the track mode keeps the bits the load
    // had set.
    EXPECT_EQ(Written(1, kIrigRegMode), 0x27u);
    // Tracing starts after the first change, so any write it records comes from the repeated call.
    ASSERT_EQ(standIn_->traceCardWrites(0, 1), 1);
    ASSERT_EQ(OrvaneDecomIrigSetTrackMode(0, 1, 2), kStatusOk);
    // Room for one trace entry, which takes three words.
    std::uint32_t entry[3];
    EXPECT_EQ(standIn_->cardWrites(0, entry, 1), 0);
    standIn_->traceCardWrites(0, 0);
}

TEST_F(IrigExportsTest, FailuresAnswer27AndLogTheirReasonWithTheCardNumber) {
    Serve("[card]\nchannels = 2\n", {true});
    setup::IrigSetupRecord record = External();
    ASSERT_EQ(OrvaneDecomIrigLoadSetup(0, 0, &record), kStatusOk);
    EXPECT_EQ(OrvaneDecomIrigSeedTime(0, 0, 1000.0), kStatusFailed);
    EXPECT_TRUE(Logged("IRIG TIME SOURCE MUST BE INTERNAL SOURCE", 1));
    EXPECT_EQ(OrvaneDecomIrigSeedGenTime(0, 1, 1000.0), kStatusFailed);
    EXPECT_EQ(OrvaneDecomIrigSetTrackMode(0, 0, 3), kStatusFailed);
    // The largest unsigned value must be refused as well, not taken as -1 or cut down to a valid
    // mode.
    EXPECT_EQ(OrvaneDecomIrigSetGenTrackMode(0, 0, 0xFFFFFFFFu), kStatusFailed);
    EXPECT_EQ(OrvaneDecomIrigGetStatus(0, 0, nullptr), kStatusFailed);
    EXPECT_EQ(OrvaneDecomIrigGetNowTime(0, 0, nullptr), kStatusFailed);
    EXPECT_EQ(OrvaneDecomIrigLoadSetup(0, 0, nullptr), kStatusFailed);
    EXPECT_EQ(OrvaneDecomIrigGetStatus(0, 1, nullptr), kStatusFailed);
    // The channel guard still comes first.
    std::int32_t status = 0;
    // The pointer is valid and the card index is not, so the answer must be the guard's own code,
    // not kStatusFailed.
    EXPECT_EQ(OrvaneDecomIrigGetStatus(5, 0, &status), kStatusBadCard);
}

}  // namespace
}  // namespace driver::test
