// The Tarn exports as the bit-sync library and a program reach them: the
// driver library loaded by name in simulation, where no card carries a Tarn
// and every Tarn export answers 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "SimulatedLibrary.h"
#include "driver/exports/CardOpenRecord.h"

namespace {

using Open = std::int32_t (*)(driver::CardOpenRecord*);
using ReadByte = std::uint8_t (*)(std::int32_t, std::uint8_t*);
using WriteByte = std::uint8_t (*)(std::int32_t, std::uint8_t);
using WriteReg = std::uint8_t (*)(std::int32_t, std::uint8_t, std::uint8_t);
using ReadReg = std::uint8_t (*)(std::int32_t, std::uint8_t, std::uint8_t*);
using IsTarnCard = std::uint8_t (*)(std::int32_t);
using LoadBitsync = std::uint8_t (*)(std::int32_t, std::int32_t);
using GetBitSyncStatus = std::uint8_t (*)(std::int32_t, std::int32_t, std::int32_t*);
using SetSysParams = std::uint8_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t, std::int32_t);
using SetFrameLockState = std::uint8_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                           std::uint8_t, std::uint8_t, std::int32_t, std::uint64_t);
using GetClientParams = std::uint8_t (*)(std::int32_t, std::int32_t, std::int32_t*, std::uint8_t*);
using SetPcmOutput = std::uint8_t (*)(std::int32_t, std::int32_t, std::int32_t, std::uint8_t);
using SetRouting = std::uint8_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t);

class TarnLibraryTest : public ::test::SimulatedLibraryTest {};

// Each export is looked up by its exact name and cast to a function type declared by hand above.
// The compiler cannot check one against the other, so a changed export signature has to be changed
// here too.
TEST_F(TarnLibraryTest, ASimulatedCardHasNoTarnToReach) {
    // LoadLibrary's own fatal failure would only return from LoadLibrary; the wrapper ends this
    // test as well.
    ASSERT_NO_FATAL_FAILURE(LoadLibrary());
    const auto open = Symbol<Open>("OrvaneOpen");
    const auto readByte = Symbol<ReadByte>("TarnReadByte");
    const auto writeByte = Symbol<WriteByte>("TarnWriteByte");
    const auto writeReg = Symbol<WriteReg>("TarnWriteReg");
    const auto readReg = Symbol<ReadReg>("TarnReadReg");
    const auto isTarnCard = Symbol<IsTarnCard>("TarnIsTarnCard");
    const auto loadBitsync = Symbol<LoadBitsync>("TarnLoadBitsync");
    const auto getStatus = Symbol<GetBitSyncStatus>("TarnGetBitSyncStatus");
    const auto setSysParams = Symbol<SetSysParams>("TarnSetSysParams");
    const auto setLock = Symbol<SetFrameLockState>("TarnSetFrameLockState");
    const auto getClient = Symbol<GetClientParams>("TarnGetClientParams");
    const auto setPcm = Symbol<SetPcmOutput>("SetTARNPCMOutput");
    const auto setRouting = Symbol<SetRouting>("SetORVAInputRoutingSelection");
    // A failure recorded during the lookups stops the test here, before any of the pointers is
    // called.
    ASSERT_FALSE(::testing::Test::HasFailure());
    auto record = std::make_unique<driver::CardOpenRecord>();
    // Here 0 is the answer the test needs to go on, while from the Tarn exports below 0 is the
    // refusal.
    ASSERT_EQ(open(record.get()), 0);

    // Both start at values other than zero, so an export that clears its output while refusing
    // would be noticed.
    std::uint8_t byte = 0x5A;
    std::int32_t value = 77;
    EXPECT_EQ(readByte(0, &byte), 0);
    EXPECT_EQ(byte, 0x5A) << "nothing was read";
    EXPECT_EQ(writeByte(0, 'E'), 0);
    EXPECT_EQ(writeReg(0, 45, 2), 0);
    EXPECT_EQ(readReg(0, 35, &byte), 0);
    EXPECT_EQ(isTarnCard(0), 0);
    EXPECT_EQ(loadBitsync(0, 0), 0);
    EXPECT_EQ(getStatus(0, 0, &value), 0);
    EXPECT_EQ(setSysParams(0, 0, 1, 2, 3, 4), 0);
    EXPECT_EQ(setLock(0, 0, 0, 2, 1, 1, 3, 4), 0);
    EXPECT_EQ(getClient(0, 0, &value, &byte), 0);
    // Checked once for two calls: getStatus and getClient were both handed this variable, and 77
    // shows that neither wrote to it.
    EXPECT_EQ(value, 77);
    EXPECT_EQ(setPcm(0, 0, 1, 1), 0);
    EXPECT_EQ(setRouting(0, 0, 0, 1), 0);
    // A card index far out of range is refused, not followed.
    EXPECT_EQ(readByte(1000, &byte), 0);
    // The index is signed, so -5 arrives as a negative number; a check against the upper bound
    // alone, enough for 1000, would let it through.
    EXPECT_EQ(isTarnCard(-5), 0);
}

}  // namespace
