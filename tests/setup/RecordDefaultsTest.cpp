/*
 * These tests check the default values of the setup, options and status records, and the small
 * rules that go with them, such as frame rates, highest bit rates and bounded text fields. Most
 * default tests fill a record with a marker byte, call its defaults function and then look at both
 * the fields and the bytes between them. That separates the functions that clear the whole record
 * first from those that set only some fields and leave the rest to the caller.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

#include "setup/BertSettings.h"
#include "setup/BitsyncOptionsRecord.h"
#include "setup/BitsyncSetupRecord.h"
#include "setup/DecomSetupRecord.h"
#include "setup/IrigSetupRecord.h"
#include "setup/RecordText.h"
#include "setup/WendRecords.h"

namespace setup {
namespace {

// Fills a record with a marker byte, so a test can tell what the defaults set
// from what they left alone.
template <typename Record>
std::unique_ptr<Record> MarkedRecord(unsigned char marker) {
    auto record = std::make_unique<Record>();
    // This overwrites what make_unique initialized, padding included, and is valid only for
    // trivially copyable records.
    std::memset(record.get(), marker, sizeof(Record));
    return record;
}

// Reads a byte by its offset, which reaches padding and spare bytes that no field names. The
// offset is not checked, so it must be below the record's size.
template <typename Record>
unsigned char ByteAt(const Record& record, std::size_t offset) {
    return reinterpret_cast<const unsigned char*>(&record)[offset];
}

TEST(DecomSetupDefaultsTest, DescribeTheStandardFrame) {
    auto record = MarkedRecord<DecomSetupRecord>(0xAA);
    SetDecomSetupDefaults(*record);

    EXPECT_EQ(record->WordsPerFrame, 256);
    EXPECT_EQ(record->WdArrayLength, 256);
    EXPECT_EQ(record->CommonWordLength, 16);
    EXPECT_EQ(record->FirstFrame, 0);
    EXPECT_EQ(record->LastFrame, 63);
    // The count has to agree with the frame numbers above: frames 0 to 63 are 64 subframes.
    EXPECT_EQ(record->NumSubframes, 64u);
    EXPECT_EQ(record->SubFrameIdWord, 3);
    EXPECT_EQ(record->SubFrameIdStartBit, 5);
    EXPECT_EQ(record->eSyncMethod, 1u);
    EXPECT_EQ(record->FspRadix, 2u);
    EXPECT_EQ(RecordText(record->Fsp), "FE6B2840");
    EXPECT_EQ(record->FspLength, 32);
    EXPECT_EQ(record->UrcFspRadix, 2u);
    EXPECT_EQ(RecordText(record->UrcFsp), "FE6B2840");
    EXPECT_EQ(record->UrcFspLength, 32);
    EXPECT_EQ(record->PatternLeads, 1u);
    EXPECT_EQ(record->FramesPerInterrupt, 1);
    EXPECT_EQ(record->eInputSource, 5u);
    EXPECT_EQ(record->eWordAlignment, 1u);
    EXPECT_EQ(record->BitRate, 1024000);
    EXPECT_EQ(record->BlockLength, 0u);
    EXPECT_EQ(record->FrameLength, 0u);
    // Zeroed first: spare bytes and the tails of the pattern fields are 0.
    EXPECT_EQ(ByteAt(*record, 98), 0);
    EXPECT_EQ(ByteAt(*record, 85), 0);
    EXPECT_EQ(ByteAt(*record, 219), 0);

    // Every one of the 16,383 entries, not only the first WordsPerFrame.
    for (int i = 0; i < kDecomWordEntries; ++i) {
        const DecomWordEntry& entry = record->Words[i];
        // ASSERT ends the test at the first wrong entry; EXPECT would report the same mistake up
        // to 16,383 times.
        ASSERT_EQ(entry.iWdNum, static_cast<std::uint32_t>(i));
        ASSERT_EQ(entry.WordLen, 16u);
        ASSERT_EQ(entry.LsbFirst, 0);
        ASSERT_EQ(entry.LeftAlign, 0);
        // The OR is zero only if all three flags are zero.
        ASSERT_EQ(entry.MSlave | entry.Reject | entry.bCrc, 0);
    }
}

TEST(CalcFrameRatesTest, FollowTheBitRateAndTheFrameLength) {
    auto record = std::make_unique<DecomSetupRecord>();
    SetDecomSetupDefaults(*record);
    // No valid rate is negative, so -1 shows whether the function wrote its outputs.
    double minor = -1.0;
    double major = -1.0;

    CalcFrameRates(*record, minor, major);
    EXPECT_DOUBLE_EQ(minor, 250.0);    // 1,024,000 / (256 x 16)
    EXPECT_DOUBLE_EQ(major, 3.90625);  // 250 / 64

    // One word of 8 bits and 255 of 16 make 4,088 bits a frame, where WordsPerFrame times
    // CommonWordLength would still give 4,096.
    record->Words[0].WordLen = 8;  // the sum runs over the real word lengths
    CalcFrameRates(*record, minor, major);
    EXPECT_DOUBLE_EQ(minor, 1024000.0 / 4088.0);

    // Without subframes there is no major frame: its rate is 0 instead of a division by zero, and
    // the minor rate is still calculated.
    record->NumSubframes = 0;
    CalcFrameRates(*record, minor, major);
    EXPECT_GT(minor, 0.0);
    EXPECT_EQ(major, 0.0);

    // A bit rate of zero or below gives a rate of 0, never a negative one.
    for (std::int32_t bitRate : {0, -1024000}) {
        record->BitRate = bitRate;
        CalcFrameRates(*record, minor, major);
        EXPECT_EQ(minor, 0.0) << bitRate;
    }

    record->BitRate = 1024000;
    // A frame without words has no bits to divide by, so the rate is 0 and not infinity.
    record->WordsPerFrame = 0;
    CalcFrameRates(*record, minor, major);
    EXPECT_EQ(minor, 0.0);

    // Past the table: only the table's 16,383 words are summed.
    record->WordsPerFrame = 32767;
    // Back to 16 bits, so that every summed word has the same length and the expected sum is a
    // plain product.
    record->Words[0].WordLen = 16;
    CalcFrameRates(*record, minor, major);
    EXPECT_DOUBLE_EQ(minor, 1024000.0 / (16383.0 * 16.0));
}

TEST(BitsyncSetupDefaultsTest, QuickReactOnlyForTheFirstTwoModels) {
    for (std::uint32_t model : {0u, 1u, 2u, 5u}) {
        BitsyncSetupRecord record;
        // The marker makes each flag expected to be 0 a real check, since an untouched one would
        // read 0xAA.
        std::memset(&record, 0xAA, sizeof record);
        SetBitsyncSetupDefaults(model, record);
        EXPECT_EQ(record.Model, model);
        EXPECT_EQ(record.QuickReactMode, model < 2 ? 1 : 0) << model;
        EXPECT_EQ(record.InputSource, 1u);
        EXPECT_EQ(record.BitRate, 1024000u);
        // The value matches the steps of LoopBandwidthForBitRate, where NRZL rates from 800,010 to
        // just below 1,600,100 belong to class 2.
        EXPECT_EQ(record.LoopBandwidth, 2);  // NRZL at 1,024,000
        EXPECT_EQ(record.BitDecisionDetector, 1);
        EXPECT_EQ(record.StartupAutoTestEnabled, 1);
        EXPECT_EQ(record.Pattern15Bit, 1);
        EXPECT_EQ(record.BerTestingEnabled | record.ExtBerMode | record.KnownErrorMode |
                      record.Do90DegClkOut,
                  0);
    }
}

// The setup page and the BERT window allow the same rates: model 3 is one of
// the slow models in both.
TEST(BitsyncMaxBitRateTest, FastModelsAndBiPhaseCodes) {
    struct Case {
        std::uint32_t model;
        std::uint32_t inputCode;
        std::uint32_t most;
    };
    // Models 0 and 4 reach 25,000,000 and the others 10,000,000. Input codes 3, 4, 5 and 11 halve
    // the limit, as for model 3 with code 4: 10,000,000 / 2 = 5,000,000. Codes 10 and 20 do not.
    const Case cases[] = {
        {0, 0, 25'000'000}, {4, 0, 25'000'000}, {0, 3, 12'500'000}, {4, 11, 12'500'000},
        {1, 0, 10'000'000}, {2, 0, 10'000'000}, {3, 0, 10'000'000}, {5, 0, 10'000'000},
        {3, 4, 5'000'000},  {5, 5, 5'000'000},  {0, 10, 25'000'000}, {0, 20, 25'000'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BitsyncMaxBitRate(c.model, c.inputCode), c.most)
            << "model " << c.model << " code " << c.inputCode;
    }
}

TEST(BitsyncOptionsDefaultsTest, SetTheNamedFieldsOnly) {
    BitsyncOptionsRecord record;
    std::memset(&record, 0xEE, sizeof record);
    SetBitsyncOptionsDefaults(record);
    EXPECT_EQ(record.AdapterFlag, 0);
    EXPECT_EQ(record.HasLinkAnalysis, 1);
    EXPECT_EQ(record.HasConfidenceSums, 1);
    EXPECT_EQ(record.PrnCorrelatorSyncLost, 1);
    EXPECT_EQ(record.ErrorCount, 0u);
    EXPECT_EQ(record.EstimatedEsNoDb, 0.0);
    // Byte 7, the count at 32 and the bytes past 82 are not defaults.
    EXPECT_EQ(ByteAt(record, 7), 0xEE);
    // All four bytes still hold the marker, so a caller who needs this count at zero has to clear
    // it before or after the call.
    EXPECT_EQ(record.BitCount, 0xEEEEEEEEu);
    EXPECT_EQ(ByteAt(record, 87), 0xEE);
}

TEST(IrigSetupDefaultsTest, ExternalSourceWithFlywheel) {
    IrigSetupRecord record;
    std::memset(&record, 0xEE, sizeof record);
    SetIrigSetupDefaults(record);
    EXPECT_EQ(record.SourceFormat, 0u);
    EXPECT_EQ(record.SourceExternal, 1);
    EXPECT_EQ(record.FlywheelEnabled, 1);
    EXPECT_EQ(record.GeneratorFormat | record.ReaderTrackMode | record.GeneratorTrackMode, 0u);
    // The spare bytes keep the marker, which shows that this function does not clear the record
    // first.
    EXPECT_EQ(record.Spare6[0], 0xEE);
}

TEST(BertSettingsDefaultsTest, ZeroedThenSet) {
    BertSettings record;
    std::memset(&record, 0xEE, sizeof record);
    SetBertSettingsDefaults(record);
    EXPECT_EQ(record.Pattern15Bit, 1u);
    EXPECT_EQ(record.PatternIndex, 1u);
    EXPECT_EQ(record.BitRate, 1024000u);
    EXPECT_EQ(record.InputSource, 5u);
    EXPECT_EQ(record.DataPolarityNormal, 1);
    EXPECT_EQ(record.ClockPolarityNormal, 1);
    EXPECT_EQ(record.PeakBer, 1.0);
    // Starting at the largest double lets the first finite rate measured below it become the
    // minimum.
    EXPECT_EQ(record.MinBer, std::numeric_limits<double>::max());
    EXPECT_EQ(record.AvgPeriodSecs, 1);
    EXPECT_EQ(record.GreenThreshold, 1.0e-6);
    EXPECT_EQ(record.YellowThreshold, 1.0e-4);
    EXPECT_EQ(record.AccumulatedErrors, 0u);
    EXPECT_EQ(record.CurBer, 0.0);
    EXPECT_EQ(ByteAt(record, 17), 0);  // padding zeroed too
}

TEST(WendDefaultsTest, SetupAndStatusBeforeAnyRead) {
    WendSetupRecord setupRecord;
    std::memset(&setupRecord, 0xEE, sizeof setupRecord);
    SetWendSetupDefaults(3, setupRecord);
    EXPECT_EQ(setupRecord.Model, 3u);
    // The default is checked through the name table, so moving a name to another index without
    // changing the default fails here.
    EXPECT_EQ(kWendLoopBandwidthNames[setupRecord.BitsyncLoopBw], "AUTO");
    EXPECT_EQ(setupRecord.BitRate, 1024000u);
    EXPECT_EQ(kWendDemodTypeNames[setupRecord.DemodType], "PCM FM");
    EXPECT_EQ(kWendFmDemodIndexNames[setupRecord.FmDemodIndex], "AUTO");
    EXPECT_EQ(setupRecord.InputCode | setupRecord.OutputCode, 0u);
    // These two spare bytes are set to 0 although the record as a whole is not cleared.
    EXPECT_EQ(setupRecord.Spare0 | setupRecord.Spare4, 0);
    EXPECT_EQ(setupRecord.Spare23, 0xEE);  // padding is not set

    WendStatusRecord status;
    std::memset(&status, 0xEE, sizeof status);
    SetWendStatusDefaults(status);
    // The values stand for a signal not yet read; zero could pass for a real strength in dBm.
    EXPECT_EQ(status.SignalStrengthDbm, -99.9);
    EXPECT_EQ(status.SignalStrengthRaw, -999);
    EXPECT_EQ(status.ClockCount, 0u);
    EXPECT_EQ(status.SignalLocked, 0);
    EXPECT_EQ(status.Spare14[0], 0xEE);
}

TEST(WendRulesTest, MaxBitRateAndUnusedFmIndices) {
    EXPECT_EQ(WendMaxBitRate(1), 23000000u);
    EXPECT_EQ(WendMaxBitRate(0), 20000000u);
    EXPECT_EQ(WendMaxBitRate(7), 20000000u);

    // The code is changed in place: 1 and 13 to 15 become 0, and any other index up to 19 stays as
    // it is.
    for (std::uint32_t index = 0; index < 20; ++index) {
        std::uint32_t value = index;
        ClearUnsupportedWendCode(value);
        const bool unused = index == 1 || (index >= 13 && index <= 15);
        EXPECT_EQ(value, unused ? 0u : index) << index;
        // The loop may run past the end of the name table, so the lookup needs this bound.
        if (index < kWendFmDemodIndexNames.size()) {
            // The table and the function have to agree: a name starts with "unused" exactly where
            // the code is cleared.
            EXPECT_EQ(kWendFmDemodIndexNames[index].starts_with("unused"), unused);
        }
    }
}

TEST(RecordTextTest, IsBoundedByItsField) {
    char field[6];
    // Six bytes hold five characters and the terminating zero, so FGH is dropped.
    SetRecordText(field, "ABCDEFGH");  // cut to leave room for the zero
    EXPECT_EQ(RecordText(field), "ABCDE");
    EXPECT_TRUE(IsTerminated(field));

    SetRecordText(field, "");
    EXPECT_EQ(RecordText(field), "");

    // With no zero in the field, reading must stop at the field's end; the result is all six
    // characters and not whatever follows in memory.
    std::memset(field, 'Z', sizeof field);  // as a damaged file may leave it
    EXPECT_FALSE(IsTerminated(field));
    EXPECT_EQ(RecordText(field), "ZZZZZZ");
}

}  // namespace
}  // namespace setup
