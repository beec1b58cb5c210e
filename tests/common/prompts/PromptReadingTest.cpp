/*
 * Tests how typed text becomes a number and how a number prompt ends. The first tests call the
 * readers and formatters directly, with tables of text, radix and expected result. The later ones
 * follow a prompt's path: the prompt texts are built from value, limits and radix, then handed
 * with the typed text to a finish function, which changes the value, clamps it or refuses it.
 * Beeps and message boxes are recorded by the platform layer, so each test starts from cleared
 * records.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/Speaker.h"
#include "common/prompts/PromptReading.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"

namespace common {
namespace {

constexpr std::int32_t kIntMax = 2147483647;
// Written as a subtraction because 2147483648 does not fit a 32-bit int, and the minus sign would
// be applied only after the literal.
constexpr std::int32_t kIntMin = -2147483647 - 1;
constexpr std::uint32_t kUIntMax = 4294967295u;
// Differs from every number the tables expect, so a value that still holds it was not written.
constexpr std::int32_t kUntouched = 12345;

using R = TextReading;

// Three outcomes are kept apart: a number, which may have been clamped to the 32-bit range; a text
// that cannot be read; and an exponent form that is not finite. Only the first may store anything.
// Exponents too large are refused even with a zero mantissa ("0e999"), while a large finite value
// such as "3e9" saturates.
TEST(PromptReadingTest, SignedTextsInEveryForm) {
    const struct {
        int radix;
        const char* text;
        TextReading reading;
        std::int32_t value;  // kUntouched when nothing may be stored
    } cases[] = {
        // decimal integers by the strtol rules, saturating
        {10, "500", R::Number, 500},
        {10, "-7", R::Number, -7},
        {10, "2147483647", R::Number, kIntMax},
        {10, "99999999999", R::Number, kIntMax},
        {10, "-99999999999", R::Number, kIntMin},
        {10, "", R::Number, 0},
        {10, " 12", R::Number, 12},
        {10, "12 ", R::Unreadable, kUntouched},
        {10, "1 2", R::Unreadable, kUntouched},
        {10, "abc", R::Unreadable, kUntouched},
        {10, "0x1F", R::Number, 31},
        {10, "0xFFFFFFFFF", R::Number, kIntMax},
        // exponent form: rounded halves down, saturating, never infinite or NaN
        {10, "1e3", R::Number, 1000},
        {10, "1.5e3", R::Number, 1500},
        {10, "2E2", R::Number, 200},
        {10, "7e", R::Number, 7},
        {10, "2.5e0", R::Number, 2},
        {10, "-2.5e0", R::Number, -3},
        {10, "3e9", R::Number, kIntMax},
        {10, "-3e9", R::Number, kIntMin},
        {10, "1e999", R::NotFinite, kUntouched},
        {10, "-1e999", R::NotFinite, kUntouched},
        {10, "0e999", R::NotFinite, kUntouched},
        {10, "e999", R::NotFinite, kUntouched},
        {10, "inf", R::Unreadable, kUntouched},
        {10, "nan", R::Unreadable, kUntouched},
        {10, "1e3 ", R::Unreadable, kUntouched},
        // suffixes replace the letter where it stands
        {10, "2k", R::Number, 2000},
        {10, "3M", R::Number, 3000000},
        {10, "1g", R::Number, 1000000000},
        {10, "5g", R::Number, kIntMax},
        {10, "10m", R::Number, 10000000},
        {10, "1.5k", R::Unreadable, kUntouched},
        // hexadecimal: E is a digit, not an exponent
        {16, "1E", R::Number, 30},
        {16, "FE", R::Number, 254},
        {16, "1e3", R::Number, 0x1E3},
        {16, "0x1E", R::Number, 30},
        {16, "ff", R::Number, 255},
        {16, "7FFFFFFFF", R::Number, kIntMax},
        {16, "", R::Number, 0},
        {16, "FZ", R::Unreadable, kUntouched},
        {16, "Fg", R::Number, kIntMax},  // the suffix comes first: F000000000
        // binary and octal keep the exponent form
        {2, "101", R::Number, 5},
        {2, "102", R::Unreadable, kUntouched},
        {2, "1e3", R::Number, 1000},
        {8, "17", R::Number, 15},
        {8, "8", R::Unreadable, kUntouched},
    };
    // Suffixes work on the text, not on the number: "5g" becomes 5000000000 and saturates, while
    // "1.5k" becomes "1.5000", which has a point but no exponent and so cannot be read. The radix
    // decides what an e means: "1e3" is 1000 in radix 10, 2 and 8, but 0x1E3 = 483 in radix 16.
    for (const auto& c : cases) {
        // Set afresh for each case, so that the second check also proves that a refused text left
        // the caller's value alone.
        std::int32_t value = kUntouched;
        EXPECT_EQ(ReadSignedText(c.text, c.radix, value), c.reading)
            << "radix " << c.radix << " \"" << c.text << "\"";
        EXPECT_EQ(value, c.value) << "radix " << c.radix << " \"" << c.text << "\"";
    }
}

// The unsigned reader differs from the signed one in more than its range: it takes no suffixes,
// and its two forms treat a minus sign differently. Plain "-1" wraps round to 4294967295, whereas
// "-1e3" is clamped to 0. "3e9" fits here but saturates in the signed reader.
TEST(PromptReadingTest, UnsignedTextsInEveryForm) {
    const struct {
        int radix;
        const char* text;
        TextReading reading;
        std::uint32_t value;
    } cases[] = {
        {10, "5000", R::Number, 5000},
        {10, "4294967295", R::Number, kUIntMax},
        {10, "4294967296", R::Number, kUIntMax},
        {10, "-1", R::Number, kUIntMax},  // strtoul's rule
        {10, "", R::Number, 0},
        {10, " 7", R::Number, 7},
        {10, "7 ", R::Unreadable, kUntouched},
        {10, "10k", R::Unreadable, kUntouched},  // no suffixes
        {10, "0x1F", R::Number, 31},
        {10, "3e9", R::Number, 3000000000u},
        {10, "5e9", R::Number, kUIntMax},
        {10, "-1e3", R::Number, 0},
        {10, "1e999", R::NotFinite, kUntouched},
        {10, "0e999", R::NotFinite, kUntouched},
        {10, "nan", R::Unreadable, kUntouched},
        {16, "1E", R::Number, 30},
        {16, "FFFFFFFF", R::Number, kUIntMax},
        {16, "1FFFFFFFF", R::Number, kUIntMax},
        {2, "11", R::Number, 3},
    };
    for (const auto& c : cases) {
        std::uint32_t value = kUntouched;
        EXPECT_EQ(ReadUnsignedText(c.text, c.radix, value), c.reading)
            << "radix " << c.radix << " \"" << c.text << "\"";
        EXPECT_EQ(value, c.value) << "radix " << c.radix << " \"" << c.text << "\"";
    }
}

TEST(PromptReadingTest, RadixTextsAndExponentForm) {
    const struct {
        int radix;
        std::int32_t value;
        const char* text;
    } texts[] = {
        {16, 255, "FF"},      {8, 255, "377"},
        {2, 255, "11111111"}, {10, 255, "255"},
        {3, 255, "255"},      {16, 0, "0"},
        {8, 0, "0"},          {2, 0, "0"},
        {10, 0, "0"},         {16, 256, "100"},
        {8, 8, "10"},         {10, -5, "-5"},
        {16, -1, "FFFFFFFF"}, {2, -1, "11111111111111111111111111111111"},
    };
    // Hexadecimal and binary show a negative value as its 32-bit pattern, so -1 gives eight Fs or
    // 32 ones, while decimal keeps the sign. A radix with no form of its own, such as 3, falls
    // back to decimal: 255 stays "255".
    for (const auto& t : texts)
        EXPECT_EQ(IntToRadixText(t.radix, t.value), t.text) << t.radix << " " << t.value;

    std::int32_t value = kUntouched;
    EXPECT_TRUE(SciTextToInt("1.5e3", value));
    EXPECT_EQ(value, 1500);
    EXPECT_TRUE(SciTextToInt("3e9", value));
    EXPECT_EQ(value, kIntMax);
    // Needed again because the calls above stored a number; without it the refusals below could
    // not be told from a write.
    value = kUntouched;
    // Each text fails for its own reason: no exponent, a mantissa that is not decimal, a result
    // that is not finite (twice), and a letter left over at the end. The function answers only
    // true or false, so its caller cannot tell these apart.
    for (const char* refused : {"12", "Fe2", "0e999", "1e999", "1e3x"}) {
        EXPECT_FALSE(SciTextToInt(refused, value)) << refused;
        EXPECT_EQ(value, kUntouched) << refused;
    }
}

TEST(PromptReadingTest, DialogTextsFromValueLimitsAndRadix) {
    // The upper limit comes before the lower in the arguments, but the caption shows the lower
    // first. Swapped arguments would still compile.
    const PromptTexts plain = SignedPromptTexts(5, 1024, 1, 10);
    EXPECT_EQ(plain.caption, "Input Range 1 - 1024");
    EXPECT_EQ(plain.valueText, "5");
    // A signed decimal prompt starts empty, unlike the unsigned one below, which starts with the
    // value's text.
    EXPECT_EQ(plain.startText, "");
    EXPECT_FALSE(plain.hexDisplay);

    // A negative radix is taken by its size, so -16 gives radix 16 with hexadecimal display. The
    // caption pads limits to eight digits (1023 is 0x000003FF), while the value stays short: "FF",
    // or "0xFF" as starting text.
    const PromptTexts hex = SignedPromptTexts(255, 1023, 0, -16);
    EXPECT_EQ(hex.caption, "Input Range 0x00000000 - 0x000003FF");
    EXPECT_EQ(hex.valueText, "FF");
    EXPECT_EQ(hex.startText, "0xFF");
    EXPECT_EQ(hex.radix, 16);
    EXPECT_TRUE(hex.hexDisplay);

    EXPECT_EQ(SignedPromptTexts(0, kIntMax, kIntMin, 10).caption,
              "Input Range -2147483648 - 2147483647");
    // A negative limit appears as its bit pattern: -16 is 0xFFFFFFF0.
    EXPECT_EQ(SignedPromptTexts(-1, 0, -16, 16).caption, "Input Range 0xFFFFFFF0 - 0x00000000");

    const PromptTexts unsignedPlain = UnsignedPromptTexts(5000, kUIntMax, 0, 10);
    EXPECT_EQ(unsignedPlain.caption, "Input Range 0 - 4294967295");
    EXPECT_EQ(unsignedPlain.startText, "5000");
    EXPECT_EQ(UnsignedPromptTexts(kUIntMax, kUIntMax, 0, 10).valueText, "4294967295");
    EXPECT_EQ(UnsignedPromptTexts(255, 1023, 0, -16).startText, "0xFF");
}

// Gives each test silent beeps and empty records. Speaker() is called before the records are
// cleared, so that nothing recorded up to then counts in a test.
class PromptFinishTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::SetBeepWaiting(false);
        Speaker();
        platform::ClearRecordedBeeps();
        platform::ClearUnattendedBoxes();
    }
    // The setting is global, not part of the fixture, so it has to be put back for the tests that
    // run afterwards.
    void TearDown() override { platform::SetBeepWaiting(true); }

    static bool Beeped() { return !platform::RecordedBeeps().empty(); }
};

// Compared with the whole record, so a missing tone, a wrong order or a second warning fails the
// test.
const std::vector<platform::BeepRecord> kWarningBeep = {{800, 50}, {700, 50}};

// The range test runs after a cancel as well: an old value of 5000 with limits 1 to 1024 becomes
// 1024 with a beep, while 7 stays 7 in silence. Clamping still counts as success, so the function
// returns true in every case here.
TEST_F(PromptFinishTest, RangeTestClampsToTheNearerLimitWithTheWarningBeep) {
    const struct {
        const char* typed;  // null: cancelled
        std::int32_t before, upper, lower, after;
        bool beep;
    } cases[] = {
        {"", 5, 1024, 1, 1, true},          // an empty text reads 0
        {"1024", 5, 1024, 1, 1024, false},  // inclusive
        {"1", 5, 1024, 1, 1, false},
        {"2000", 5, 1024, 1, 1024, true},
        {"2000", 5, 1, 1024, 1024, true},  // limits in either order
        {nullptr, 5000, 1024, 1, 1024, true},
        {nullptr, -3, 1024, 1, 1, true},
        {nullptr, 7, 1024, 1, 7, false},
        {"5", 5, 1024, 1, 5, false},  // the value's own text is not read again
    };
    for (const auto& c : cases) {
        platform::ClearRecordedBeeps();
        // A std::string must not be built from null, so a cancelled case gets an empty text here
        // and passes a null pointer below instead. That keeps a cancel apart from an empty entry,
        // which reads as 0 and is clamped to 1.
        const std::string typed = c.typed ? c.typed : "";
        std::int32_t value = c.before;
        const PromptTexts texts = SignedPromptTexts(value, c.upper, c.lower, 10);
        EXPECT_TRUE(FinishSignedPrompt(texts, c.typed ? &typed : nullptr, value, c.upper, c.lower))
            << (c.typed ? c.typed : "(cancel)");
        EXPECT_EQ(value, c.after) << (c.typed ? c.typed : "(cancel)");
        EXPECT_EQ(platform::RecordedBeeps(),
                  c.beep ? kWarningBeep : std::vector<platform::BeepRecord>{})
            << (c.typed ? c.typed : "(cancel)");
    }
}

TEST_F(PromptFinishTest, RefusedTextsKeepTheValue) {
    std::int32_t value = 7;
    const PromptTexts texts = SignedPromptTexts(value, 1024, 1, 10);
    const std::string unreadable = "1.5k";
    // An unreadable text is refused silently, with neither a beep nor a box; only the false return
    // tells the caller.
    EXPECT_FALSE(FinishSignedPrompt(texts, &unreadable, value, 1024, 1));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(Beeped());
    EXPECT_TRUE(platform::UnattendedBoxes().empty());

    // A non-finite number is refused with the range shown.
    const std::string infinite = "0e999";
    EXPECT_FALSE(FinishSignedPrompt(texts, &infinite, value, 1024, 1));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(platform::RecordedBeeps(), kWarningBeep);
    // The box is recorded instead of waiting for an answer. Its text is the caption of the prompt.
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Input Range 1 - 1024");
    EXPECT_EQ(boxes[0].caption, "WARNING");

    std::uint32_t unsignedValue = 9;
    const PromptTexts unsignedTexts = UnsignedPromptTexts(unsignedValue, 100, 0, 10);
    const std::string big = "1e999";
    EXPECT_FALSE(FinishUnsignedPrompt(unsignedTexts, &big, unsignedValue, 100, 0));
    EXPECT_EQ(unsignedValue, 9u);
}

TEST_F(PromptFinishTest, UnsignedAndHexPromptsReadTheirStartingText) {
    // OK on the starting text changes nothing.
    std::uint32_t value = 5000;
    PromptTexts texts = UnsignedPromptTexts(value, kUIntMax, 0, 10);
    // The starting text "5000" is passed as if typed, so it must read back to the same number and
    // lie within the limits.
    EXPECT_TRUE(FinishUnsignedPrompt(texts, &texts.startText, value, kUIntMax, 0));
    EXPECT_EQ(value, 5000u);
    value = 3000000000u;
    texts = UnsignedPromptTexts(value, 4000000000u, 0, 10);
    // Seen as signed 32-bit numbers, 3000000000 would be -1294967296 and so below the lower limit
    // 0. The comparison has to be unsigned for the value to survive a cancel.
    EXPECT_TRUE(FinishUnsignedPrompt(texts, nullptr, value, 4000000000u, 0));
    EXPECT_EQ(value, 3000000000u) << "unsigned values above the signed range stay in range";

    std::int32_t hexValue = 255;
    const PromptTexts hex = SignedPromptTexts(hexValue, 1023, 0, -16);
    // The 0x prefix in the starting text must be accepted by the radix 16 reader: "0xFF" gives 255
    // again.
    EXPECT_TRUE(FinishSignedPrompt(hex, &hex.startText, hexValue, 1023, 0));
    EXPECT_EQ(hexValue, 255);
    const std::string typed = "1E";
    // In hexadecimal the E is a digit, giving 30; the decimal reader would take "1E" as 1 with an
    // empty exponent.
    EXPECT_TRUE(FinishSignedPrompt(hex, &typed, hexValue, 1023, 0));
    EXPECT_EQ(hexValue, 30);
    EXPECT_FALSE(Beeped());
}

}  // namespace
}  // namespace common
