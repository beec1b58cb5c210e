// The command bytes of a Pell complete setup and of the FSP commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/daughter/PellCommands.h"

namespace driver::test {
namespace {

// Builds the record the tests in this file start from: zeroed first, then filled with the defaults
// for the given model, then set to loop bandwidth code 2 so that byte is 0x85 whatever the model's
// default. The expected sequences also rest on the default bit rate of 1,024,000, which shows as
// the digits 0 1 0 2 4 0 0 0, and on input and output code 0.
setup::BitsyncSetupRecord DefaultSetup(std::uint32_t model = 4) {
    setup::BitsyncSetupRecord setup{};
    setup::SetBitsyncSetupDefaults(model, setup);
    setup.LoopBandwidth = 2;
    return setup;
}

// Copies only the first count entries, so a wrong count fails the comparison and unused room in
// the buffer never takes part.
std::vector<std::uint8_t> Bytes(const PellSetupCommands& commands) {
    return {commands.bytes.begin(), commands.bytes.begin() + commands.count};
}

std::vector<std::string> Notes(const PellSetupCommands& commands) {
    return {commands.notes.begin(), commands.notes.begin() + commands.noteCount};
}

TEST(PellCommandsTest, OlderFirmwareSendsTheBareSetup) {
    setup::BitsyncSetupRecord setup = DefaultSetup(1);
    setup.QuickReactMode = 1;
    // 145 is the last firmware treated as older here, and 146 in the next test is the first newer
    // one, so the two tests pin both sides of the boundary.
    const PellSetupCommands commands = BuildSetupCommands(setup, 145, false);
    // Each rate digit sits in a low nibble under a fixed high nibble: 0x11 is the digit 1 in the
    // millions place. After the codes 0xA0 and 0xB0 come the detector byte 9, then 14 for quick
    // react on, then the closing 10.
    EXPECT_EQ(Bytes(commands),
              (std::vector<std::uint8_t>{0, 0x90, 0x11, 0x20, 0x32, 0x44, 0x50, 0x60, 0x70, 0x85,
                                         0xA0, 0xB0, 9, 14, 10}));
    EXPECT_EQ(Notes(commands), (std::vector<std::string>{"Quick React Mode Set"}));
}

TEST(PellCommandsTest, NewerFirmwareAddsTheModeAndClockBytes) {
    setup::BitsyncSetupRecord setup = DefaultSetup();
    setup.Do90DegClkOut = 1;
    setup.BitDecisionDetector = 0;
    const PellSetupCommands commands = BuildSetupCommands(setup, 146, false);
    // Compared with older firmware, a 2 follows the leading 0 and a 1 precedes the closing 10. The
    // detector byte is 8 because the detector is set to 0, and 4 replaces 14 because quick react
    // is off.
    EXPECT_EQ(Bytes(commands),
              (std::vector<std::uint8_t>{0, 2, 0x90, 0x11, 0x20, 0x32, 0x44, 0x50, 0x60, 0x70, 0x85,
                                         0xA0, 0xB0, 8, 4, 1, 10}));
    EXPECT_EQ(Notes(commands),
              (std::vector<std::string>{"Quick React Mode NOT Set", "90 Deg Output Clock Set"}));
}

TEST(PellCommandsTest, BitRateDigitsRunFromTensOfMillionsToUnits) {
    struct Case {
        std::uint32_t rate;
        std::vector<std::uint8_t> digits;
    };
    // High nibbles run 9, 1, 2 up to 7 from the first digit to the last, so 98,765,432 gives 0x90
    // + 9, 0x10 + 8 and so on down to 0x70 + 2.
    const Case cases[] = {
        {0, {0x90, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70}},
        {98'765'432, {0x99, 0x18, 0x27, 0x36, 0x45, 0x54, 0x63, 0x72}},
        {99'999'999, {0x99, 0x19, 0x29, 0x39, 0x49, 0x59, 0x69, 0x79}},
        // Eight digits cannot say more: the top rate, not the low digits.
        {123'456'789, {0x99, 0x19, 0x29, 0x39, 0x49, 0x59, 0x69, 0x79}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        setup::BitsyncSetupRecord setup = DefaultSetup();
        setup.BitRate = c.rate;
        const std::vector<std::uint8_t> bytes = Bytes(BuildSetupCommands(setup, 145, false));
        // Older firmware has no mode byte, so the eight digits fill indexes 1 to 8, straight after
        // the leading 0.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1, bytes.begin() + 9), c.digits);
    }
}

// The code bytes sit between the loop bandwidth byte and the detector byte.
std::vector<std::uint8_t> CodeBytes(std::uint32_t input, std::uint32_t output,
                                    std::uint32_t firmware,
                                    std::vector<std::string>* notes = nullptr) {
    setup::BitsyncSetupRecord setup = DefaultSetup();
    setup.InputCode = input;
    setup.OutputCode = output;
    const PellSetupCommands commands = BuildSetupCommands(setup, firmware, false);
    if (notes != nullptr) *notes = Notes(commands);
    const std::vector<std::uint8_t> bytes = Bytes(commands);
    // Before the codes come the leading 0, eight digits and the loop bandwidth byte, ten in all;
    // newer firmware has its mode byte as well, making eleven.
    const std::size_t first = firmware >= 146 ? 11 : 10;
    // The number of code bytes varies from none to four, so their end is found by scanning for the
    // detector byte, 8 or 9. This needs a detector byte in every setup, and code bytes that are
    // neither value: those expected here are 7 or at least 0xA0.
    std::size_t last = first;
    while (bytes[last] != 8 && bytes[last] != 9) ++last;
    return {bytes.begin() + static_cast<long>(first), bytes.begin() + static_cast<long>(last)};
}

TEST(PellCommandsTest, CodeEdgesAndTheRnrzCodesOfNewerFirmware) {
    struct Case {
        std::uint32_t input;
        std::uint32_t output;
        std::uint32_t firmware;
        std::vector<std::uint8_t> bytes;
    };
    // Codes past the plain range need the prefix 7 before their own byte, as in 30 giving 7, 0xD1.
    // A code outside the table adds nothing, so input 32 with output 0 leaves just the 0xB0 of the
    // output.
    const Case cases[] = {
        {15, 15, 146, {0xAF, 0xBF}},
        {16, 16, 146, {0xD0, 0xDE}},
        {29, 17, 146, {0xDD, 0xDF}},
        {30, 18, 146, {7, 0xD1, 7, 0xDF}},
        {31, 19, 146, {7, 0xDD}},
        {32, 0, 146, {0xB0}},
        // Older firmware knows no RNRZ-9: those codes send nothing.
        {30, 18, 145, {}},
        {31, 17, 145, {0xDF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.input) + "/" + std::to_string(c.output) + " firmware " +
                     std::to_string(c.firmware));
        EXPECT_EQ(CodeBytes(c.input, c.output, c.firmware), c.bytes);
    }
    std::vector<std::string> notes;
    CodeBytes(30, 18, 146, &notes);
    // The code notes take the first places, input before output. CodeBytes assigns the whole
    // vector on each call, so no note from an earlier call is left over.
    EXPECT_EQ(notes[0], "RNRZ-9 Input Code Set");
    EXPECT_EQ(notes[1], "RNRZ-9 Output Code Set");
    CodeBytes(31, 0, 146, &notes);
    EXPECT_EQ(notes[0], "INV_RNRZ-9 Input Code Set");
}

TEST(PellCommandsTest, ExtendedOptionsFollowTheDetectorByte) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*set)(setup::BitsyncSetupRecord&);
        std::vector<std::uint8_t> options;
    };
    // On and off are separate bytes rather than a missing byte: clearing the first two options
    // turns 0xC1 and 0xC3 into 0xC0 and 0xC2. The four output-disable options do work by presence,
    // adding 0xC4 to 0xC7 after 0xC8.
    const Case cases[] = {
        {"defaults", [](setup::BitsyncSetupRecord&) {}, {0xC1, 0xC3, 0xC8, 0xCD, 0xCB}},
        {"all off",
         [](setup::BitsyncSetupRecord& s) {
             s.StartupAutoTestEnabled = 0;
             s.Pattern15Bit = 0;
         },
         {0xC0, 0xC2, 0xC8, 0xCD, 0xCB}},
        {"outputs disabled",
         [](setup::BitsyncSetupRecord& s) {
             s.NrzlDcOutputDisabledAtSymbolUnlock = 1;
             s.NrzlDcOutputDisabledAtEsNo5Db = 1;
             s.PcmEncoderOutputDisabledAtSymbolUnlock = 1;
             s.PcmEncoderOutputDisabledAtEsNo5Db = 1;
             s.KnownErrorMode = 1;
         },
         {0xC1, 0xC3, 0xC8, 0xC4, 0xC5, 0xC6, 0xC7, 0xCD, 0xCC}},
        {"BER testing",
         [](setup::BitsyncSetupRecord& s) { s.BerTestingEnabled = 1; },
         {0xC1, 0xC3, 0xC8, 0xCE, 0xCB}},
        {"extended BER",
         [](setup::BitsyncSetupRecord& s) {
             // Extended mode counts only together with BER testing: both give 0xCA, testing alone
             // 0xCE, and extended mode alone the same 0xCD as neither.
             s.BerTestingEnabled = 1;
             s.ExtBerMode = 1;
         },
         {0xC1, 0xC3, 0xC8, 0xCA, 0xCB}},
        {"extended BER mode alone",
         [](setup::BitsyncSetupRecord& s) { s.ExtBerMode = 1; },
         {0xC1, 0xC3, 0xC8, 0xCD, 0xCB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setup::BitsyncSetupRecord setup = DefaultSetup();
        c.set(setup);
        const std::vector<std::uint8_t> bytes = Bytes(BuildSetupCommands(setup, 145, true));
        // 0, eight digits, loop bandwidth, two codes, detector; quick react and 10 at the end.
        ASSERT_GE(bytes.size(), 15u);
        // The thirteen fixed bytes in front and the two at the end are cut away. The size check
        // above keeps the range from running backwards when there are no options.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 13, bytes.end() - 2), c.options);
    }
}

TEST(PellCommandsTest, LoopBandwidthBytesAndDefaults) {
    // The codes 0 to 7 have their own bytes; 8 and -1 are outside the table and fall back to 0x82,
    // the byte of code 3.
    const std::int32_t codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1};
    const std::uint8_t bytes[] = {0x8B, 0x88, 0x85, 0x82, 0x81, 0x8F, 0x8E, 0x8D, 0x82, 0x82};
    for (std::size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(LoopBandwidthByte(codes[i]), bytes[i]) << codes[i];

    // Neighbouring rates pin the exact limits: 400,009 still gives 0 and 400,010 gives 1, while
    // 10,000,999 gives 5 and 10,001,000 gives 6. Above 25,000,000 the result returns to 0.
    const std::pair<std::uint32_t, std::int32_t> rates[] = {
        {0, 0},          {49, 0},         {400'009, 0},    {400'010, 1},   {800'010, 2},
        {1'024'000, 2},  {1'600'100, 3},  {3'200'100, 4},  {5'000'100, 5}, {10'000'999, 5},
        {10'001'000, 6}, {25'000'000, 6}, {25'000'001, 0},
    };
    for (const auto& [rate, code] : rates) EXPECT_EQ(DefaultLoopBandwidth(rate), code) << rate;
}

TEST(PellCommandsTest, FspPatternMovesItsFirstSetBitToTheTop) {
    struct Case {
        std::uint32_t high;
        std::uint32_t low;
        std::uint64_t aligned;
    };
    // The two halves form one 64-bit value that is shifted left until bit 63 is set. High 1 with
    // low 0x80000000 has its first set bit at 32, so it moves by 31. Zero has no set bit and must
    // stay zero.
    const Case cases[] = {
        {0, 0, 0},
        {0, 0xFAF320, 0xFAF3200000000000},  // carried from the low half
        {0, 1, 0x8000000000000000},
        {0x00000001, 0x80000000, 0xC000000000000000},  // across the halves
        {0x80000000, 0x00000001, 0x8000000000000001},  // already aligned
        {0x0000EB90, 0x12345678, 0xEB90123456780000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlignFspPattern(c.high, c.low), c.aligned) << std::hex << c.high << " " << c.low;
}

TEST(PellCommandsTest, FspOnCommandCarriesTheAlignedPatternAndFrameSize) {
    // The pattern goes out high byte first over eight bytes, then length and tolerance, then the
    // frame size high byte first, so 0x1234 becomes 0x12, 0x34.
    const auto command = BuildFspOnCommand(0x1234, 24, 3, 0xFAF3200000000000);
    EXPECT_EQ(
        std::vector<std::uint8_t>(command.begin(), command.end()),
        (std::vector<std::uint8_t>{5, 0xFA, 0xF3, 0x20, 0, 0, 0, 0, 0, 24, 3, 0x12, 0x34, 10}));
}

TEST(PellCommandsTest, FspArgumentLimits) {
    struct Case {
        std::uint32_t bitsPerFrame;
        std::uint32_t length;
        std::uint32_t tolerance;
        bool valid;
    };
    // A length of 1 to 64, a tolerance up to 14 and a frame size up to 65,535 pass, but the frame
    // must also hold the whole pattern: 24 bits for length 24 pass and 23 do not.
    const Case cases[] = {
        {64, 1, 0, true},    {65'535, 64, 14, true}, {24, 24, 0, true},  {100, 0, 0, false},
        {100, 65, 0, false}, {100, 24, 15, false},   {23, 24, 0, false}, {65'536, 24, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidFspArguments(c.bitsPerFrame, c.length, c.tolerance), c.valid)
            << c.bitsPerFrame << " " << c.length << " " << c.tolerance;
}

}  // namespace
}  // namespace driver::test
