// The 20-byte channel setup and its 36-byte read-back, as byte tables.
#include <gtest/gtest.h>

#include "bitsync/protocol/ChannelSetup.h"

namespace bitsync::test {
namespace {

using Edit = void (*)(TarnChannelCache&, TarnCardBits&);

// One row of the encoder table: `edit` changes a default cache and card, and the setup encoded for
// `channel` must then hold `expected` at index `byte`. The other bytes are not looked at, so a
// rule that touches two bytes needs two rows.
struct EncodedByte {
    const char* name;
    int channel;
    // A plain function pointer, so the lambdas in the table can't capture; each edit must carry
    // its own numbers.
    Edit edit;
    int byte;
    std::uint8_t expected;
};

class EncoderTest : public ::testing::TestWithParam<EncodedByte> {};

TEST_P(EncoderTest, PutsTheValueInItsByte) {
    const EncodedByte& row = GetParam();
    TarnChannelCache cache;
    TarnCardBits card;
    row.edit(cache, card);
    // The index is not checked here, so a row's `byte` must stay below the setup's 20 bytes.
    EXPECT_EQ(EncodeChannelSetup(row.channel, cache, card)[row.byte], row.expected);
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Bytes, EncoderTest,
    ::testing::Values(
        EncodedByte{"ChannelBits", 2, [](TarnChannelCache&, TarnCardBits&) {}, 0, 0x02},
        EncodedByte{"DefaultRateBigEndian", 0, [](TarnChannelCache&, TarnCardBits&) {}, 2, 0x1E},
        EncodedByte{"DefaultRateLowByte", 0, [](TarnChannelCache&, TarnCardBits&) {}, 4, 0x80},
        EncodedByte{"RrcMethodSetsBit6",
                    1, [](TarnChannelCache& c, TarnCardBits&) { c.decisionMethod = 1; }, 0, 0x41},
        EncodedByte{"RrcBetaCappedAt100", 0,
                    [](TarnChannelCache& c, TarnCardBits&) {
                        c.decisionMethod = 1;
                        // The cache may hold more than the card is sent: 250 goes out as 100. The
                        // method has to be 1 here, because with another method byte 9 is 0
                        // whatever the beta.
                        c.rrcBeta = 250;
                    },
                    9, 100},
        EncodedByte{"BetaOnlyForTheRrcMethod", 0,
                    [](TarnChannelCache& c, TarnCardBits&) {
                        c.decisionMethod = 2;
                        c.rrcBeta = 50;
                    },
                    9, 0},
        EncodedByte{"DifferentialImpedance4", 1,
                    [](TarnChannelCache& c, TarnCardBits&) {
                        // Byte 0 packs the channel in bits 0-1, the input in bits 2-3 and the
                        // impedance in bits 4-5. Input 2 gives 0x08 and channel 1 gives 0x01;
                        // impedance 4 is the differential pair's first choice and adds nothing, so
                        // 0x09.
                        c.inputSelection = 2;
                        c.inputImpedance = 4;
                    },
                    0, 0x09},
        EncodedByte{"DifferentialImpedance5", 1,
                    [](TarnChannelCache& c, TarnCardBits&) {
                        c.inputSelection = 2;
                        // The pair's second impedance is sent as 1, not 5: 0x08 + 0x01 + 0x10 =
                        // 0x19.
                        c.inputImpedance = 5;
                    },
                    0, 0x19},
        EncodedByte{"SecondInputImpedance2", 0,
                    [](TarnChannelCache& c, TarnCardBits&) {
                        c.inputSelection = 1;
                        c.inputImpedance = 2;
                    },
                    0, 0x24},
        EncodedByte{"LoopbackImpedance3", 0,
                    [](TarnChannelCache& c, TarnCardBits&) {
                        // Input 3 gives 0x0C and impedance 3 gives 0x30, together 0x3C; outside
                        // the differential pair the impedance number is sent as it is.
                        c.inputSelection = 3;
                        c.inputImpedance = 3;
                    },
                    0, 0x3C},
        EncodedByte{"SingleEndedIgnoresImpedance4", 0,
                    [](TarnChannelCache& c, TarnCardBits&) { c.inputImpedance = 4; }, 0, 0x00},
        EncodedByte{"LoopBandwidthDisablingAndFlag", 0,
                    [](TarnChannelCache& c, TarnCardBits&) {
                        // Three fields share byte 8: 5 in the low bits, 3 << 4 = 0x30 and the flag
                        // as 0x80 add up to 0xB5.
                        c.loopBandwidth = 5;
                        c.outputsDisabling = 3;
                        c.byte8Flag = 1;
                    },
                    8, 0xB5},
        EncodedByte{"DisablingRowAbove5CountsAs0", 0,
                    [](TarnChannelCache& c, TarnCardBits&) { c.outputsDisabling = 7; }, 8, 0x00},
        EncodedByte{"BertByte", 0,
                    [](TarnChannelCache& c, TarnCardBits&) {
                        // The pattern has five bits, and 40 is capped at 31 (0x1F), not masked,
                        // which would give 8. The three flags fill bits 5-7, hence 0xFF.
                        c.bertPattern = 40;
                        c.forceErrors = 1;
                        c.byte10Flag = 1;
                        c.rxBertEnable = 1;
                    },
                    10, 0xFF},
        EncodedByte{"PatternLengthAbove32Counts32", 0,
                    [](TarnChannelCache& c, TarnCardBits&) { c.userPatternLength = 40; }, 11, 31},
        EncodedByte{"PatternLength0Gives127", 0,
                    [](TarnChannelCache& c, TarnCardBits&) { c.userPatternLength = 0; }, 11, 127},
        EncodedByte{"CombinerBit", 0,
                    [](TarnChannelCache&, TarnCardBits& k) { k.combinerEnable = 1; }, 11, 0x80},
        EncodedByte{"UserPatternBigEndian", 0,
                    [](TarnChannelCache& c, TarnCardBits&) { c.userPattern = 0x12345678; }, 12,
                    0x12},
        EncodedByte{"ClockPhases", 0,
                    [](TarnChannelCache& c, TarnCardBits&) {
                        // The output phase takes bits 0-1 and the tape phase bits 2-3: 2 + (3 <<
                        // 2) = 0x0E.
                        c.outClockPhase = 2;
                        c.tapeClockPhase = 3;
                    },
                    16, 0x0E},
        EncodedByte{"RoutingRow10OfChannel0", 0,
                    [](TarnChannelCache& c, TarnCardBits&) { c.routingRow = 10; }, 17, 12},
        EncodedByte{"RoutingRow12OfChannel1WithFlag", 1,
                    [](TarnChannelCache& c, TarnCardBits& k) {
                        // Row numbers and routing codes part after row 9: row 12 travels as code
                        // 16 (0x10), and the card's routing flag adds 0x80.
                        c.routingRow = 12;
                        k.routingFlag = 1;
                    },
                    17, 0x90},
        EncodedByte{"RoutingRow13CountsAsRow0", 0,
                    [](TarnChannelCache& c, TarnCardBits&) { c.routingRow = 13; }, 17, 0},
        EncodedByte{"Channel2SendsRouting0", 2,
                    [](TarnChannelCache& c, TarnCardBits&) { c.routingRow = 5; }, 17, 0}),
    [](const auto& info) { return info.param.name; });

// A reply as the card sends it: channel 1, differential pair with its second
// impedance, method bit, everything else distinct.
std::array<std::uint8_t, kSetupReadBytes> SampleReply() {
    // Byte 0, 0x59, is channel 1 + input 2 (0x08) + second impedance (0x10) + method bit (0x40).
    // Bytes 1-4 are the rate, high byte first: 0x00989680 = 10,000,000.
    return {0x59, 0x00, 0x98, 0x96, 0x80, 0x81, 0x44, 0x4F, 0xB5, 30, 0xE5, 0x87,
            0xDE, 0xAD, 0xBE, 0xEF, 0x0E, 0x8C, 0,    0,    0x8C, 0x03, 0x12, 0x34,
            0,    0,    0,    0,    0,    0,    1,    2,    0x2E, 0x05, 7,    9};
}

TEST(SetupReadTest, DecodesEveryField) {
    TarnChannelCache c;
    // The reply has a single bit for the method, so the decoder can't tell which method a set bit
    // means and relies on the value already in the cache.
    c.decisionMethod = 1;
    // Set before the decode because `status.laEnabled` is expected to take the enable from before
    // the read.
    c.rxBertEnable = 1;
    TarnCardBits card;
    const auto reply = SampleReply();
    ASSERT_TRUE(DecodeSetupRead(1, reply.data(), c, card));
    EXPECT_EQ(c.inputSelection, 2);
    EXPECT_EQ(c.inputImpedance, 5);
    EXPECT_EQ(c.decisionMethod, 1) << "bit 6 set leaves the method as it was";
    EXPECT_EQ(c.bitRate, 10'000'000u);
    EXPECT_EQ(c.inputCode, 0x81);
    EXPECT_EQ(c.outputCode, 0x44);
    EXPECT_EQ(c.tapeOutputCode, 0x4F);
    EXPECT_EQ(c.loopBandwidth, 5);
    EXPECT_EQ(c.outputsDisabling, 3);
    EXPECT_EQ(c.byte8Flag, 1);
    EXPECT_EQ(c.rrcBeta, 30);
    EXPECT_EQ(c.bertPattern, 5);
    EXPECT_EQ(c.forceErrors, 1);
    EXPECT_EQ(c.byte10Flag, 1);
    EXPECT_EQ(c.rxBertEnable, 1);
    EXPECT_EQ(c.status.laEnabled, 1) << "the enable held before the read";
    // The length is sent less one: the low seven bits of 0x87 are 7, so 8, and bit 7 is the
    // combiner enable.
    EXPECT_EQ(c.userPatternLength, 8);
    EXPECT_EQ(card.combinerEnable, 1);
    EXPECT_EQ(c.userPattern, 0xDEADBEEFu);
    EXPECT_EQ(c.outClockPhase, 2);
    EXPECT_EQ(c.tapeClockPhase, 3);
    EXPECT_EQ(card.routingFlag, 1);
    EXPECT_EQ(c.routingRow, 10) << "code 12";
    EXPECT_EQ(c.extras.flags, (std::array<std::uint8_t, 3>{1, 1, 1}));
    EXPECT_EQ(c.extras.byte21, 1);
    // The low sixteen bits are bytes 22 and 23, high byte first; the seventeenth comes from
    // outside those two.
    EXPECT_EQ(c.extras.value17, 0x11234u);
    EXPECT_EQ(c.extras.value64, 0x0102u);
    EXPECT_EQ(c.extras.packed[0].value, 5);
    EXPECT_EQ(c.extras.packed[0].flag, 1);
    EXPECT_EQ(c.extras.packed[0].two, 2);
    EXPECT_EQ(c.extras.bytes, (std::array<std::uint8_t, 2>{7, 9}));
}

// The inverse of the encoder's row table. Codes 12, 13 and 16 stand for rows 10 to 12, and codes
// without a row, such as 10 and 31, fall back to row 0.
TEST(SetupReadTest, RoutingCodesMapBackToRows) {
    const std::pair<std::uint8_t, std::uint8_t> codes[] = {{0, 0},   {1, 1},  {9, 9},  {10, 0},
                                                           {12, 10}, {13, 11}, {16, 12}, {31, 0}};
    for (const auto& [code, row] : codes) {
        auto reply = SampleReply();
        reply[17] = code;
        TarnChannelCache c;
        TarnCardBits card;
        ASSERT_TRUE(DecodeSetupRead(1, reply.data(), c, card));
        EXPECT_EQ(c.routingRow, row) << "code " << int(code);
    }
}

TEST(SetupReadTest, AReplyForAnotherChannelChangesNothing) {
    auto reply = SampleReply();
    reply[0] = 0x58;  // channel bits 0
    TarnChannelCache c;
    // A marker unlike the reply's 10,000,000: it survives only if the channel is compared before
    // the cache is written.
    c.bitRate = 1234;
    TarnCardBits card;
    EXPECT_FALSE(DecodeSetupRead(1, reply.data(), c, card));
    EXPECT_EQ(c.bitRate, 1234u);
    // Both channel bits set. Channel 2 is 0x02, so a test of that bit alone would wrongly accept
    // this reply.
    reply[0] = 0x03;
    EXPECT_FALSE(DecodeSetupRead(2, reply.data(), c, card)) << "3 never matches";
}

// What survives the trip to the card and back.
TEST(SetupReadTest, TheReadBackIsLossy) {
    // Most values here are ones the encoder caps, replaces or has no code for; the clock phase and
    // the default bit rate are the ones expected back unchanged.
    TarnChannelCache sent;
    sent.inputSelection = 2;
    sent.inputImpedance = 2;  // a single-ended row on a differential pair
    sent.decisionMethod = 2;
    sent.rrcBeta = 50;
    sent.outputsDisabling = 7;
    sent.userPatternLength = 40;
    sent.routingRow = 13;
    sent.outClockPhase = 3;
    TarnCardBits card;
    const ChannelSetupBytes bytes = EncodeChannelSetup(0, sent, card);
    // The read-back begins with the same layout as the setup, so the sent bytes can serve as its
    // start; the rest stays zero.
    std::array<std::uint8_t, kSetupReadBytes> reply{};
    std::copy(bytes.begin(), bytes.end(), reply.begin());

    TarnChannelCache back;
    // Starts at 2 to show that a clear method bit overwrites the cache with 0, where a set bit
    // would leave it alone.
    back.decisionMethod = 2;
    ASSERT_TRUE(DecodeSetupRead(0, reply.data(), back, card));
    EXPECT_EQ(back.inputSelection, 2);
    EXPECT_EQ(back.inputImpedance, 5);
    EXPECT_EQ(back.decisionMethod, 0);
    EXPECT_EQ(back.rrcBeta, 0);
    EXPECT_EQ(back.outputsDisabling, 0);
    // 40 is capped at 32 and sent as 31, which reads back as 32.
    EXPECT_EQ(back.userPatternLength, 32);
    EXPECT_EQ(back.routingRow, 0);
    EXPECT_EQ(back.outClockPhase, 3);
    EXPECT_EQ(back.bitRate, sent.bitRate);
}

}  // namespace
}  // namespace bitsync::test
