// Decoding the Pell special-status replies.
#include <gtest/gtest.h>

#include <vector>

#include "driver/daughter/PellReplies.h"

namespace driver::test {
namespace {

// A reply as the link gives it: two link bytes, then the data.
std::vector<std::uint8_t> Reply(PellRequest request, std::vector<std::uint8_t> data) {
    // PellReplyLength counts these two bytes too, so a bit rate reply with eight digits is ten
    // long.
    std::vector<std::uint8_t> reply = {static_cast<std::uint8_t>(request), 0};
    reply.insert(reply.end(), data.begin(), data.end());
    return reply;
}

// Checks the test's own reply against the expected length before decoding, so a badly built reply
// shows up as such. A mismatch is recorded but decoding still runs. The raw pointer is optional
// and passed straight on.
bool Decode(PellRequest request, std::int32_t kind, const std::vector<std::uint8_t>& reply,
            PellStatus& status, std::uint8_t* raw = nullptr) {
    EXPECT_EQ(reply.size(), PellReplyLength(request, kind)) << static_cast<int>(request);
    return DecodePellReply(request, kind, reply, status, raw);
}

TEST(PellRepliesTest, ReplyLengthsByKind) {
    struct Case {
        PellRequest request;
        std::size_t older;
        std::size_t newer;
    };
    // Only the FSP status and the quality reply depend on the kind: two more bytes for the former
    // and four more for the latter, from kind 3 on.
    const Case cases[] = {
        {PellRequest::BitRate, 10, 10},    {PellRequest::InputCode, 3, 3},
        {PellRequest::OutputCode, 3, 3},   {PellRequest::LoopBandwidth, 3, 3},
        {PellRequest::OptionFlags, 3, 3},  {PellRequest::LinkFlags, 5, 5},
        {PellRequest::LinkBitCount, 6, 6}, {PellRequest::LinkErrorCount, 5, 5},
        {PellRequest::BuiltInTest, 7, 7},  {PellRequest::OffsetFrequency, 9, 9},
        {PellRequest::FspStatus, 9, 11},   {PellRequest::SignalVoltage, 9, 9},
        {PellRequest::Quality, 6, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.request));
        EXPECT_EQ(PellReplyLength(c.request, 1), c.older);
        EXPECT_EQ(PellReplyLength(c.request, 2), c.older);
        EXPECT_EQ(PellReplyLength(c.request, 3), c.newer);
        EXPECT_EQ(PellReplyLength(c.request, 4), c.newer);
    }
}

TEST(PellRepliesTest, BitRateDigitsAreTheLowNibbles) {
    // One status serves all three decodes, because the last one has to show that the value stored
    // by the second survives a failure.
    PellStatus status;
    EXPECT_TRUE(Decode(PellRequest::BitRate, 4,
                       Reply(PellRequest::BitRate, {'0', '1', '0', '2', '4', '0', '0', '0'}),
                       status));
    EXPECT_EQ(status.bitRate, 1'024'000u);
    // These are the same bytes a setup command uses for 98,765,432, with a different high nibble
    // for each place. They decode like ASCII digits because the high nibble is ignored.
    EXPECT_TRUE(Decode(
        PellRequest::BitRate, 1,
        Reply(PellRequest::BitRate, {0x99, 0x18, 0x27, 0x36, 0x45, 0x54, 0x63, 0x72}), status));
    EXPECT_EQ(status.bitRate, 98'765'432u);
    // A nibble that is no digit leaves the cache alone.
    EXPECT_FALSE(Decode(PellRequest::BitRate, 1,
                        Reply(PellRequest::BitRate, {'0', '0', '0', ':', '0', '0', '0', '0'}),
                        status));
    EXPECT_EQ(status.bitRate, 98'765'432u);
}

TEST(PellRepliesTest, CodeBytesOutsideTheirTablesFailAndKeepTheCache) {
    struct Case {
        PellRequest request;
        std::uint8_t byte;
        bool valid;
        std::uint32_t code;
    };
    // The cases sit on the edges of the tables. Input codes use 0xA0 to 0xAF for 0 to 15 and 0xD0
    // to 0xDD for 16 to 29; output codes use 0xB0 to 0xBF, then 0xDE and 0xDF for 16 and 17. A
    // byte from the other direction's table is refused.
    const Case cases[] = {
        {PellRequest::InputCode, 0xA0, true, 0},   {PellRequest::InputCode, 0xAF, true, 15},
        {PellRequest::InputCode, 0xD0, true, 16},  {PellRequest::InputCode, 0xDD, true, 29},
        {PellRequest::InputCode, 0xDE, false, 0},  {PellRequest::InputCode, 0x9F, false, 0},
        {PellRequest::InputCode, 0xB0, false, 0},  {PellRequest::OutputCode, 0xB0, true, 0},
        {PellRequest::OutputCode, 0xBF, true, 15}, {PellRequest::OutputCode, 0xDE, true, 16},
        {PellRequest::OutputCode, 0xDF, true, 17}, {PellRequest::OutputCode, 0xDD, false, 0},
        {PellRequest::OutputCode, 0xA0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.request)) + " " + std::to_string(c.byte));
        PellStatus status;
        // 99 is not a code in either table, so finding it afterwards proves that a refused byte
        // did not touch the field.
        status.inputCode = 99;
        status.outputCode = 99;
        std::uint8_t raw = 0;
        EXPECT_EQ(Decode(c.request, 4, Reply(c.request, {c.byte}), status, &raw), c.valid);
        const std::uint32_t decoded =
            c.request == PellRequest::InputCode ? status.inputCode : status.outputCode;
        EXPECT_EQ(decoded, c.valid ? c.code : 99u);
        // A refused byte is still handed back through the raw pointer, so the caller can tell what
        // arrived.
        if (!c.valid) {
            EXPECT_EQ(raw, c.byte);
        }
    }
}

TEST(PellRepliesTest, LoopBandwidthMasksTheMiddleBits) {
    // The first eight bytes are the ones LoopBandwidthByte sends for codes 0 to 7. Bits 4 to 6 do
    // not count, so 0xF5 reads like 0x85 and gives 2. Bit 7 does count: 0x05 matches no entry and
    // ends as 7, as 0x00 does.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {0x8B, 0}, {0x88, 1}, {0x85, 2}, {0x82, 3}, {0x81, 4}, {0x8F, 5},
        {0x8E, 6}, {0x8D, 7}, {0xF5, 2}, {0x00, 7}, {0x05, 7},
    };
    for (const auto& [byte, code] : cases) {
        PellStatus status;
        EXPECT_TRUE(Decode(PellRequest::LoopBandwidth, 2, Reply(PellRequest::LoopBandwidth, {byte}),
                           status));
        EXPECT_EQ(status.loopBandwidth, code) << int(byte);
    }
}

TEST(PellRepliesTest, OptionFlagsAndTheirCombinedFlags) {
    struct Case {
        std::uint8_t byte;
        // The five options are bits 0 to 4, lowest first. The combined flags come from the upper
        // bits: the first needs bits 5 and 4, the second bit 6 alone, the third bits 7 and 6.
        std::array<std::uint8_t, 5> options;
        std::array<std::uint8_t, 3> combined;
    };
    const Case cases[] = {
        {0x00, {0, 0, 0, 0, 0}, {0, 0, 0}},
        {0x1F, {1, 1, 1, 1, 1}, {0, 0, 0}},
        {0x20, {0, 0, 0, 0, 0}, {0, 0, 0}},  // A needs bit 4 as well
        {0x30, {0, 0, 0, 0, 1}, {1, 0, 0}},
        {0x80, {0, 0, 0, 0, 0}, {0, 0, 0}},  // C needs bit 6 as well
        {0xC0, {0, 0, 0, 0, 0}, {0, 1, 1}},
        {0x45, {1, 0, 1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        PellStatus status;
        EXPECT_TRUE(
            Decode(PellRequest::OptionFlags, 3, Reply(PellRequest::OptionFlags, {c.byte}), status));
        EXPECT_EQ(status.optionFlags, c.options) << int(c.byte);
        EXPECT_EQ(status.fspFlags, c.combined) << int(c.byte);
        // FspOn reads bit 4, the last of the five options, which later decides whether an FSP
        // count is taken from a reply.
        EXPECT_EQ(status.FspOn(), (c.byte & 0x10) != 0);
    }
}

TEST(PellRepliesTest, CountsAndFlags) {
    PellStatus status;
    EXPECT_TRUE(Decode(PellRequest::LinkFlags, 1, Reply(PellRequest::LinkFlags, {0x03, 0xFE, 0x81}),
                       status));
    // Only the lowest bit of each byte counts: 0x03 and 0x81 give 1, 0xFE gives 0.
    EXPECT_EQ(status.linkFlags, (std::array<std::uint8_t, 3>{1, 0, 1}));

    EXPECT_TRUE(Decode(PellRequest::LinkBitCount, 4,
                       Reply(PellRequest::LinkBitCount, {0x78, 0x56, 0x34, 0xF2}), status));
    // The bytes arrive lowest first, so they form 0xF2345678, and masking the top two bits leaves
    // 0x32345678.
    EXPECT_EQ(status.linkBitCount, 0x32345678u) << "the top two bits are not part of the count";

    EXPECT_TRUE(Decode(PellRequest::LinkErrorCount, 4,
                       Reply(PellRequest::LinkErrorCount, {0x56, 0x34, 0xF2}), status));
    // Three bytes, again lowest first, form 0xF23456; here the top four bits are dropped, leaving
    // 0x23456.
    EXPECT_EQ(status.linkErrorCount, 0x23456u);

    EXPECT_TRUE(Decode(PellRequest::BuiltInTest, 1,
                       Reply(PellRequest::BuiltInTest, {1, 2, 69, 4, 5}), status));
    EXPECT_EQ(status.builtInTest, (std::array<std::uint8_t, 5>{1, 2, 69, 4, 5}));
    // The third data byte also drives the firmware flag: 69 leaves it clear and 70 sets it. The
    // flag stays in the status and changes how a later signal voltage reply is read.
    EXPECT_FALSE(status.firmwareFlag);
    EXPECT_TRUE(Decode(PellRequest::BuiltInTest, 1,
                       Reply(PellRequest::BuiltInTest, {0, 0, 70, 0, 0}), status));
    EXPECT_TRUE(status.firmwareFlag);
}

TEST(PellRepliesTest, TextsStopAtTheFirstControlByte) {
    PellStatus status;
    // This text fills all seven data bytes with no terminator, so decoding has to end by length
    // here and by the zero byte in the next reply. The shorter text must also replace the longer
    // one completely.
    EXPECT_TRUE(Decode(PellRequest::OffsetFrequency, 1,
                       Reply(PellRequest::OffsetFrequency, {'+', '1', '.', '5', 'k', 'H', 'z'}),
                       status));
    EXPECT_EQ(PellText(status.offsetFrequency), "+1.5kHz");
    EXPECT_TRUE(Decode(PellRequest::OffsetFrequency, 1,
                       Reply(PellRequest::OffsetFrequency, {'-', '2', 0, 'x', 'x', 'x', 'x'}),
                       status));
    EXPECT_EQ(PellText(status.offsetFrequency), "-2");

    // Older kinds: no FSP count, whatever the FSP flag says.
    status.optionFlags[4] = 1;
    // A reply of the older kinds ends after the seven text bytes, so there is no place for a count
    // and it must stay 0 even though the flag is on.
    EXPECT_TRUE(Decode(PellRequest::FspStatus, 2,
                       Reply(PellRequest::FspStatus, {'1', '2', '.', '5', ' ', 'd', 'B'}), status));
    EXPECT_EQ(PellText(status.estimatedEsNo), "12.5 dB");
    EXPECT_EQ(status.fspCount, 0);
}

TEST(PellRepliesTest, FspCountOnlyForNewerKindsWithFspOn) {
    // The newer layout is seven text bytes followed by the count, high byte first, so 0x12, 0x34
    // reads as 0x1234.
    const auto reply = Reply(PellRequest::FspStatus, {'9', 'd', 'B', 0, 0, 0, 0, 0x12, 0x34});
    PellStatus off;
    EXPECT_TRUE(Decode(PellRequest::FspStatus, 3, reply, off));
    EXPECT_EQ(PellText(off.estimatedEsNo), "9dB");
    EXPECT_EQ(off.fspCount, 0);
    // A fresh status with the option set by hand stands for an option flags reply decoded earlier;
    // the same reply bytes now yield a count.
    PellStatus on;
    on.optionFlags[4] = 1;
    EXPECT_TRUE(Decode(PellRequest::FspStatus, 4, reply, on));
    EXPECT_EQ(on.fspCount, 0x1234);
}

TEST(PellRepliesTest, SignalVoltageFlagsNeedTheNewerFirmware) {
    struct Case {
        bool firmwareFlag;
        std::uint8_t last;
        const char* text;
        std::array<std::uint8_t, 3> flags;
    };
    // Without the firmware flag the last byte belongs to the text, so '1' gives "1.50V1". With it,
    // the byte is a selector kept out of the text: '0' sets the first flag, '2' the third, and '3'
    // none.
    const Case cases[] = {
        {false, '1', "1.50V1", {0, 0, 0}}, {false, 0, "1.50V", {0, 0, 0}},
        {true, '0', "1.50V", {1, 0, 0}},   {true, '2', "1.50V", {0, 0, 1}},
        {true, '3', "1.50V", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PellStatus status;
        status.firmwareFlag = c.firmwareFlag;
        // All three start set, so the cases also prove that each decode clears old flags, even
        // when the firmware flag is off.
        status.signalFlags = {1, 1, 1};
        EXPECT_TRUE(Decode(PellRequest::SignalVoltage, 4,
                           Reply(PellRequest::SignalVoltage, {'1', '.', 2, '5', '0', 'V', c.last}),
                           status));
        EXPECT_EQ(PellText(status.signalVoltage), c.text) << "control bytes are skipped";
        EXPECT_EQ(status.signalFlags, c.flags);
    }
}

TEST(PellRepliesTest, QualityWordPacksClampedShares) {
    struct Case {
        std::int32_t kind;
        std::vector<std::uint8_t> data;
        std::uint32_t word;
    };
    // The first share is the lowest byte. Older kinds clamp each share to 100, so 200 becomes
    // 0x64. Newer kinds add the second group to the first: 90 + 5 is 0x5F, 85 + 6 is 0x5B and 80 +
    // 7 is 0x57, with the sum 5 + 6 + 7 + 8 = 26, or 0x1A, on top. In the last case only that sum,
    // 300, is cut to 100; 90 + 60 stays 150, or 0x96.
    const Case cases[] = {
        {1, {90, 85, 80, 0}, 0x0050555A},
        {1, {200, 101, 100, 0}, 0x00646464},
        {4, {90, 85, 80, 0, 5, 6, 7, 8}, 0x1A575B5F},
        {4, {0, 85, 80, 0, 5, 6, 7, 8}, 0x1A575B00},       // no first share without b2
        {4, {90, 85, 80, 0, 0, 6, 7, 8}, 0x15575B00},      // nor without b6
        {4, {90, 85, 80, 0, 60, 70, 80, 90}, 0x64A09B96},  // the sum of four shares tops out
    };
    for (const Case& c : cases) {
        PellStatus status;
        EXPECT_TRUE(
            Decode(PellRequest::Quality, c.kind, Reply(PellRequest::Quality, c.data), status));
        EXPECT_EQ(status.qualityWord, c.word) << std::hex << c.word;
    }
}

TEST(PellRepliesTest, AShortReplyOrAnUnknownRequestFails) {
    PellStatus status;
    const std::vector<std::uint8_t> shortReply = {233, 0, '1'};
    // DecodePellReply is called directly because the Decode helper would record the wrong length
    // as a test failure. Three bytes are too few for a bit rate reply, and an unknown request
    // fails whatever the length.
    EXPECT_FALSE(DecodePellReply(PellRequest::BitRate, 1, shortReply, status));
    EXPECT_FALSE(DecodePellReply(static_cast<PellRequest>(225), 1, shortReply, status));
    EXPECT_EQ(PellReplyLength(static_cast<PellRequest>(237), 4), 0u);
}

}  // namespace
}  // namespace driver::test
