// The guards in front of every decommutator and simulator channel export,
// and what each answers for a channel that could not have its buffer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ExportFixture.h"
#include "driver/exports/CallGuards.h"
#include "driver/exports/DecomExports.h"
#include "driver/exports/IrigExports.h"
#include "driver/exports/SimExports.h"

namespace driver::test {
namespace {

// Runs a table of export calls, each reduced to a card and a channel, through two situations. The
// first test sets the library-state globals by hand and sends every row through every guard case,
// so one expected code per case holds for the whole table. The second starts a channel, frees its
// buffers and compares each row with the code stored beside it. The rows run in table order on the
// same card, so what one call leaves behind is there for the next.
class ChannelExportGuardsTest : public ExportTest {};

// A simulator record that passes the checks, and the five user waves.
struct SimArguments {
    // The members declared below are initialized before this body runs, so both pointers are
    // already valid here.
    SimArguments() { setup::SetSimSetupDefaults(*record, *waves); }
    std::unique_ptr<setup::SimSetupRecord> record = std::make_unique<setup::SimSetupRecord>();
    std::unique_ptr<std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>> waves =
        std::make_unique<std::array<setup::UserDefWaveRecord, setup::kSimDynamicWords>>();
};

using Call = std::function<std::int32_t(std::int32_t card, std::uint8_t channel)>;

// One table row. The call hides an export's further arguments, so exports with different
// signatures can run in the same loop.
struct ChannelExport {
    const char* name;
    Call call;
    // Expected code when card and channel pass the guards but the channel's buffers are gone. It
    // differs by export: some answer kStatusFailed, others do nothing and answer kStatusOk.
    std::int32_t withoutBuffer;
};

// Exports that take just a card and a channel are named directly; the others need a lambda to
// supply the rest. Those arguments must be acceptable ones, because the last guard case expects
// kStatusOk from every row, and a bad argument would look like a guard failure.
const ChannelExport kChannelExports[] = {
    {"EnableInterrupts", OrvaneDecomEnableInterrupts, kStatusFailed},
    {"DisableInterrupts", OrvaneDecomDisableInterrupts, kStatusFailed},
    {"SetPcmInputCode",
     [](std::int32_t card, std::uint8_t channel) {
         return OrvaneDecomSetPcmInputCode(card, channel, 3);
     },
     kStatusOk},
    {"DumpLastFrameBuffers", OrvaneDecomDumpLastFrameBuffers, kStatusOk},
    {"FlushFrameBuffers", OrvaneDecomFlushFrameBuffers, kStatusOk},
    {"GetThreadStats",
     [](std::int32_t card, std::uint8_t channel) {
         // Results go to locals and are dropped, here and in the rows below, since this table
         // compares status codes alone.
         ThreadStatsRecord stats{};
         return OrvaneDecomGetThreadStats(card, channel, &stats);
     },
     kStatusFailed},
    {"GetFrameLockState",
     [](std::int32_t card, std::uint8_t channel) {
         std::int32_t major = -1;
         std::int32_t minor = -1;
         std::uint8_t clock = 9;
         std::uint8_t inverted = 9;
         return OrvaneDecomGetFrameLockState(card, channel, &major, &minor, &clock, &inverted);
     },
     kStatusFailed},
    {"GetStatusValue",
     [](std::int32_t card, std::uint8_t channel) {
         std::uint16_t value = 0;
         return OrvaneDecomGetStatusValue(card, channel, &value);
     },
     kStatusFailed},
    {"GetClockCounter",
     [](std::int32_t card, std::uint8_t channel) {
         // On a card, a second clock read within a second answers kStatusFailed. The row passes
         // because a single guard case lets the call through; adding another passing case for the
         // same channel would break it.
         std::uint32_t count = 0;
         std::uint8_t overflow = 0;
         return OrvaneDecomGetClockCounter(card, channel, &count, &overflow);
     },
     kStatusFailed},
    {"IrigGetStatus",
     [](std::int32_t card, std::uint8_t channel) {
         std::int32_t status = 0;
         return OrvaneDecomIrigGetStatus(card, channel, &status);
     },
     kStatusFailed},
    {"IrigGetNowTime",
     [](std::int32_t card, std::uint8_t channel) {
         double seconds = 0;
         return OrvaneDecomIrigGetNowTime(card, channel, &seconds);
     },
     kStatusFailed},
    {"IrigLoadSetup",
     [](std::int32_t card, std::uint8_t channel) {
         // Zeroed first and then given the defaults, so the load gets a complete record.
         setup::IrigSetupRecord record{};
         setup::SetIrigSetupDefaults(record);
         return OrvaneDecomIrigLoadSetup(card, channel, &record);
     },
     kStatusFailed},
    {"IrigSeedGenTime",
     [](std::int32_t card, std::uint8_t channel) {
         // In the passing guard case this runs after IrigLoadSetup, so the unit already holds the
         // default setup.
         return OrvaneDecomIrigSeedGenTime(card, channel, 1000.0);
     },
     kStatusFailed},
    {"IrigSetTrackMode",
     [](std::int32_t card, std::uint8_t channel) {
         // The mode must be one the export accepts: 3, for example, is refused with kStatusFailed.
         return OrvaneDecomIrigSetTrackMode(card, channel, 1);
     },
     kStatusFailed},
    {"IrigSetGenTrackMode",
     [](std::int32_t card, std::uint8_t channel) {
         return OrvaneDecomIrigSetGenTrackMode(card, channel, 2);
     },
     kStatusFailed},
    // The check needs no simulator; everything else does.
    {"SimValidateSetupParams",
     [](std::int32_t card, std::uint8_t channel) {
         // Built anew in each call, because the check may correct the record in place and a shared
         // one would carry that change into later rows.
         SimArguments sim;
         return OrvaneDecomSimValidateSetupParams(card, channel, sim.record.get());
     },
     kStatusOk},
    {"SimGetUnderflow", OrvaneDecomSimGetUnderflow, kStatusFailed},
    {"SimResetStartData", OrvaneDecomSimResetStartData, kStatusFailed},
    {"SimLoadSetup",
     [](std::int32_t card, std::uint8_t channel) {
         SimArguments sim;
         return OrvaneDecomSimLoadSetup(card, channel, sim.record.get());
     },
     kStatusFailed},
    {"SimLoadSetup2",
     [](std::int32_t card, std::uint8_t channel) {
         SimArguments sim;
         // The final 0 leaves the hold flag off, so the record's own bit rate is loaded.
         return OrvaneDecomSimLoadSetup2(card, channel, sim.record.get(), sim.waves->data(), 0);
     },
     kStatusFailed},
    {"SimLoadWordValuesOnly",
     [](std::int32_t card, std::uint8_t channel) {
         SimArguments sim;
         return OrvaneDecomSimLoadWordValuesOnly(card, channel, sim.record.get());
     },
     kStatusFailed},
    {"SimSetPremodFilterSelection",
     [](std::int32_t card, std::uint8_t channel) {
         std::int32_t selection = 2;
         return OrvaneDecomSimSetPremodFilterSelection(card, channel, &selection);
     },
     kStatusFailed},
    {"SimSetDeviation",
     [](std::int32_t card, std::uint8_t channel) {
         std::int32_t deviation = 150;
         return OrvaneDecomSimSetDeviation(card, channel, &deviation);
     },
     kStatusFailed},
};

TEST_F(ChannelExportGuardsTest, EveryChannelExportAnswersTheGuardsCodes) {
    // One card with one channel, so card index 1 is the first bad one and channel 1 does not
    // exist.
    Serve("[card]\n", {false});
    const struct {
        const char* name;
        bool opened;
        bool needsReboot;
        std::int32_t card;
        std::uint8_t channel;
        std::int32_t status;
    } cases[] = {
        {"not opened", false, false, 0, 0, kStatusNotOpened},
        {"not opened wins over a bad card", false, true, 99, 0, kStatusNotOpened},
        {"DOS mode wins over a bad card", true, true, 99, 0, kStatusNeedsReboot},
        {"card index equal to the count", true, false, 1, 0, kStatusBadCard},
        {"negative card index", true, false, -1, 0, kStatusBadCard},
        {"channel B of a one-channel card", true, false, 0, 1, kStatusBadChannel},
        {"any channel byte but 0 is B", true, false, 0, 200, kStatusBadChannel},
        {"the card's channel A", true, false, 0, 0, kStatusOk},
    };
    // Several cases carry more than one fault to pin the order of the guards: opened, then reboot,
    // then card, then channel. Card 99 with both flags wrong answers kStatusNotOpened, and once
    // the library counts as opened the same card answers kStatusNeedsReboot.
    for (const auto& c : cases) {
        gApiOpened = c.opened;
        gNeedsReboot = c.needsReboot;
        for (const ChannelExport& e : kChannelExports)
            EXPECT_EQ(e.call(c.card, c.channel), c.status) << c.name << ": " << e.name;
    }

    // The card-wide calls run the card guard of every card.
    gNeedsReboot = false;
    // These calls take no card index, so the opened and reboot states are what can be tested, one
    // at a time.
    gApiOpened = false;
    EXPECT_EQ(OrvaneDecomStartAllInterrupts(), kStatusNotOpened);
    EXPECT_EQ(OrvaneDecomStopAllInterrupts(), kStatusNotOpened);
    gApiOpened = true;
    gNeedsReboot = true;
    EXPECT_EQ(OrvaneDecomStartAllInterrupts(), kStatusNeedsReboot);
    EXPECT_EQ(OrvaneDecomStopAllInterrupts(), kStatusNeedsReboot);
}

// A channel that could not have its buffer has no simulator either: it is
// refused before any register is touched, and the exports that act only on
// a usable channel do nothing.
TEST_F(ChannelExportGuardsTest, AChannelWithoutItsBufferIsNotTouched) {
    Serve("[card]\n", {false});
    // The channel is started first so that it has buffers to lose; card and channel stay valid and
    // the guards let every call through.
    Start(*cards_[0], 0, kWords, kFrames);
    cards_[0]->Channel(0)->FreeBuffers();
    // Clears the counts after the start, so that the transfer check at the end covers the table's
    // calls alone.
    standIn_->resetRequestCounts();
    for (const ChannelExport& e : kChannelExports)
        EXPECT_EQ(e.call(0, 0), e.withoutBuffer) << e.name;
    // This matters most for the rows that answer kStatusOk, whose code alone does not show that
    // they did nothing.
    EXPECT_EQ(Transfers(), 0u);
}

}  // namespace
}  // namespace driver::test
