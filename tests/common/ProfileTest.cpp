/*
 * Checks the typed readers, the typed writers and the write batch on INI files under the scratch
 * root. Reader tests preload a variable, read into it, and compare both the result and the
 * variable, because a failed read must leave the preload alone. Writer tests compare the whole
 * file byte by byte and then read some values back. The batch test follows edits through two moves
 * to a single commit, and the last test repeats number handling under a locale with a decimal
 * comma.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>

#include "ScratchRoot.h"
#include "common/Profile.h"
#include "support/ScopedLocale.h"

namespace common {
namespace {

class ProfileTest : public test::ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("USER/SERVERFILES/DDBASE");
        // The quotes matter in TwelveBlank and BlankTwelve: they keep the blank as part of the
        // value, where the number readers treat a trailing blank differently from a leading one.
        WriteFile("USER/SERVERFILES/DDBASE/Stream1.ini",
                  "[Values]\r\n"
                  "Empty=\r\n"
                  "Twelve=12\r\n"
                  "TwelveBlank=\"12 \"\r\n"
                  "BlankTwelve= \" 12\"\r\n"
                  "Hex=0x1F\r\n"
                  "HexBare=1F\r\n"
                  "Big=70000\r\n"
                  "Beyond=2147483648\r\n"
                  "Minus=-1\r\n"
                  "Junk=12abc\r\n"
                  "Half=1.5\r\n"
                  "Exp=1e3\r\n"
                  "Inf=inf\r\n"
                  "Yes=YES\r\n"
                  "yesLower=yes\r\n"
                  "One=1\r\n"
                  "Bogus=BOGUS SECTION or KEY\r\n");
    }

    const std::string file_ = "\\USER\\SERVERFILES\\DDBASE\\Stream1.ini";
};

// A reader's outcome: the result and the value after a preload of `preload`.
template <class T>
struct Outcome {
    bool ok;
    T value;
    bool operator==(const Outcome&) const = default;
};

template <class T>
std::ostream& operator<<(std::ostream& out, const Outcome<T>& o) {
    // Unary plus promotes narrow types to int, so even a character-sized value would print as a
    // number.
    return out << (o.ok ? "true " : "false ") << +o.value;
}

TEST_F(ProfileTest, NumberReadersTakeWholeTextsOnlyAndOtherwiseKeepTheDefault) {
    // None of the four defaults is the expected result of a successful read below, so an untouched
    // variable cannot be mistaken for one that was stored.
    constexpr std::int32_t kIntDefault = -7;
    constexpr std::uint32_t kUIntDefault = 777;
    constexpr std::uint16_t kUShortDefault = 77;
    constexpr double kDoubleDefault = -0.25;
    // Each of these helpers loads the default anew on every call, so one case cannot leak its
    // value into the next.
    auto readInt = [&](const std::string& key) {
        std::int32_t v = kIntDefault;
        const bool ok = ReadProfileInt(file_, "Values", key, v);
        return Outcome<std::int32_t>{ok, v};
    };
    auto readUInt = [&](const std::string& key, int radix) {
        std::uint32_t v = kUIntDefault;
        const bool ok = ReadProfileUInt(file_, "Values", key, radix, v);
        return Outcome<std::uint32_t>{ok, v};
    };
    auto readUShort = [&](const std::string& key, int radix) {
        std::uint16_t v = kUShortDefault;
        const bool ok = ReadProfileUShort(file_, "Values", key, radix, v);
        return Outcome<std::uint16_t>{ok, v};
    };
    auto readDouble = [&](const std::string& key) {
        double v = kDoubleDefault;
        const bool ok = ReadProfileDouble(file_, "Values", key, v);
        return Outcome<double>{ok, v};
    };

    // An empty value is a successful zero. Out-of-range numbers still succeed, but differ by type:
    // 2147483648 is held at 2147483647 as a signed int, fits as unsigned, and leaves 0 in 16 bits.
    // The 16-bit reader keeps the low bits, so 70000 gives 70000 - 65536 = 4464, and -1 gives
    // 65535. Leading blanks are accepted, while trailing blanks or letters refuse the whole text.
    // Fractions and exponents suit the double reader alone, and "inf" suits none.
    const struct {
        std::string key;
        Outcome<std::int32_t> asInt;
        Outcome<std::uint32_t> asUInt10;
        Outcome<std::uint16_t> asUShort10;
        Outcome<double> asDouble;
    } cases[] = {
        {"Empty", {true, 0}, {true, 0}, {true, 0}, {true, 0.0}},
        {"Twelve", {true, 12}, {true, 12}, {true, 12}, {true, 12.0}},
        {"TwelveBlank",
         {false, kIntDefault},
         {false, kUIntDefault},
         {false, kUShortDefault},
         {false, kDoubleDefault}},
        {"BlankTwelve", {true, 12}, {true, 12}, {true, 12}, {true, 12.0}},
        {"Big", {true, 70000}, {true, 70000}, {true, 4464}, {true, 70000.0}},
        {"Beyond", {true, 2147483647}, {true, 2147483648u}, {true, 0}, {true, 2147483648.0}},
        {"Minus", {true, -1}, {true, 4294967295u}, {true, 65535}, {true, -1.0}},
        {"Junk",
         {false, kIntDefault},
         {false, kUIntDefault},
         {false, kUShortDefault},
         {false, kDoubleDefault}},
        {"HexBare",
         {false, kIntDefault},
         {false, kUIntDefault},
         {false, kUShortDefault},
         {false, kDoubleDefault}},
        {"Half", {false, kIntDefault}, {false, kUIntDefault}, {false, kUShortDefault}, {true, 1.5}},
        {"Exp",
         {false, kIntDefault},
         {false, kUIntDefault},
         {false, kUShortDefault},
         {true, 1000.0}},
        {"Inf",
         {false, kIntDefault},
         {false, kUIntDefault},
         {false, kUShortDefault},
         {false, kDoubleDefault}},
        {"Missing",
         {false, kIntDefault},
         {false, kUIntDefault},
         {false, kUShortDefault},
         {false, kDoubleDefault}},
        {"Bogus",
         {false, kIntDefault},
         {false, kUIntDefault},
         {false, kUShortDefault},
         {false, kDoubleDefault}},
    };
    // The key is printed on failure, since the four checks share their source lines across all
    // rows.
    for (const auto& c : cases) {
        EXPECT_EQ(readInt(c.key), c.asInt) << c.key;
        EXPECT_EQ(readUInt(c.key, 10), c.asUInt10) << c.key;
        EXPECT_EQ(readUShort(c.key, 10), c.asUShort10) << c.key;
        EXPECT_EQ(readDouble(c.key), c.asDouble) << c.key;
    }
    // Radix 16, with and without the prefix.
    EXPECT_EQ(readUInt("Hex", 16), (Outcome<std::uint32_t>{true, 31}));
    // 1F is 1 * 16 + 15 = 31; the same text is refused in radix 10 above. The outer parentheses
    // keep the comma inside the braces from splitting the macro's argument.
    EXPECT_EQ(readUInt("HexBare", 16), (Outcome<std::uint32_t>{true, 31}));
    EXPECT_EQ(readUShort("HexBare", 16), (Outcome<std::uint16_t>{true, 31}));
    // A missing file reads nothing.
    std::int32_t untouched = 5;
    EXPECT_FALSE(ReadProfileInt("\\USER\\Absent.ini", "Values", "Twelve", untouched));
    EXPECT_EQ(untouched, 5);
}

// A bool read succeeds whenever the key has a value, but just the exact text "YES" gives true:
// "yes", "1" and an empty value store false. The text "BOGUS SECTION or KEY" counts as no value at
// all, so it behaves like a missing key and both presets stay.
TEST_F(ProfileTest, StringAndBoolReaders) {
    const struct {
        std::string key;
        bool ok;
        std::string text;
        bool flag;
    } cases[] = {
        {"Yes", true, "YES", true},         {"yesLower", true, "yes", false},
        {"One", true, "1", false},          {"Empty", true, "", false},
        {"Missing", false, "preset", true}, {"Bogus", false, "preset", true},
    };
    for (const auto& c : cases) {
        std::string text = "preset";
        // Preset to true, so that a stored false can be told from a variable left alone.
        bool flag = true;
        // The section is spelled "values" here and "VALUES" below, against "Values" in the file,
        // so both readers must ignore its case.
        EXPECT_EQ(ReadProfileString(file_, "values", c.key, text), c.ok) << c.key;
        EXPECT_EQ(text, c.text) << c.key;
        EXPECT_EQ(ReadProfileBool(file_, "VALUES", c.key, flag), c.ok) << c.key;
        EXPECT_EQ(flag, c.flag) << c.key;
    }
}

TEST_F(ProfileTest, WritersProduceTheSystemsTexts) {
    const std::string file = "\\USER\\SERVERFILES\\DDBASE\\Written.ini";
    ASSERT_TRUE(WriteProfileInt(file, "W", "IntMinus", -1));
    ASSERT_TRUE(WriteProfileInt(file, "W", "IntMin", INT32_MIN));
    // The radix writer takes the number as unsigned, so all bits set gives 4294967295 and not -1.
    ASSERT_TRUE(WriteProfileIntRadix(file, "W", "Radix10", 10, 0xFFFFFFFFu));
    // Radix 7 falls back to decimal: the file holds 42, where base 7 would give 60.
    ASSERT_TRUE(WriteProfileIntRadix(file, "W", "Radix7", 7, 42));
    // Radix 16, 8 and 2 are padded with zeros to 8, 11 and 32 digits, enough for a full 32-bit
    // number. 1023 thus becomes 000003FF here and 00000001777 in octal.
    ASSERT_TRUE(WriteProfileIntRadix(file, "W", "Radix16", 16, 1023));
    ASSERT_TRUE(WriteProfileIntRadix(file, "W", "Radix8", 8, 1023));
    ASSERT_TRUE(WriteProfileIntRadix(file, "W", "Radix2", 2, 5));
    // This large number is written with eight decimals, the two smaller ones below with nine.
    ASSERT_TRUE(WriteProfileDouble(file, "W", "Long", 123456789.5));
    ASSERT_TRUE(WriteProfileDouble(file, "W", "Tenth", 0.1));
    ASSERT_TRUE(WriteProfileDouble(file, "W", "Negative", -2.5));
    ASSERT_TRUE(WriteProfileBool(file, "W", "On", true));
    ASSERT_TRUE(WriteProfileBool(file, "W", "Off", false));
    ASSERT_TRUE(WriteProfileString(file, "W", "Empty", ""));
    ASSERT_TRUE(WriteProfileString(file, "W", "Text", "C:\\a b"));
    ASSERT_TRUE(FlushProfileFile(file));
    // Keys stand in the order they were written, each on its own CRLF line.
    EXPECT_EQ(ReadFile("USER/SERVERFILES/DDBASE/Written.ini"),
              "[W]\r\n"
              "IntMinus=-1\r\n"
              "IntMin=-2147483648\r\n"
              "Radix10=4294967295\r\n"
              "Radix7=42\r\n"
              "Radix16=000003FF\r\n"
              "Radix8=00000001777\r\n"
              "Radix2=00000000000000000000000000000101\r\n"
              "Long=123456789.50000000\r\n"
              "Tenth=0.100000000\r\n"
              "Negative=-2.500000000\r\n"
              "On=YES\r\n"
              "Off=NO\r\n"
              "Empty=\r\n"
              "Text=C:\\a b\r\n");
    // What is written reads back.
    std::uint32_t octal = 0;
    // The reader must be given the radix used for writing: 1777 in octal is 512 + 448 + 56 + 7 =
    // 1023.
    EXPECT_TRUE(ReadProfileUInt(file, "W", "Radix8", 8, octal));
    EXPECT_EQ(octal, 1023u);
    double tenth = 0;
    EXPECT_TRUE(ReadProfileDouble(file, "W", "Tenth", tenth));
    // Exact comparison is right here: 0.100000000 and the literal 0.1 both parse to the same
    // nearest double.
    EXPECT_EQ(tenth, 0.1);
}

// A batch's edits point into the texts it keeps: it cannot be copied, and a
// batch gathered in one place and committed from another (moved, and moved
// again into one that held edits of its own) writes what was gathered. Short
// texts too, which a string keeps inside itself.
static_assert(!std::is_copy_constructible_v<ProfileWriteBatch>);
static_assert(!std::is_copy_assignable_v<ProfileWriteBatch>);

TEST_F(ProfileTest, AMovedBatchWritesWhatItGathered) {
    const std::string file = "\\USER\\SERVERFILES\\DDBASE\\Batch.ini";
    // The batch is a local of this lambda, filled before it is handed out, so edits that still
    // pointed into the local's texts would dangle after the return.
    auto gather = [&] {
        ProfileWriteBatch batch(file);
        batch.WriteString("S", "k", "v");
        batch.WriteInt("S", "Count", 12);
        batch.WriteString("A section name longer than a string keeps inside",
                          "a key name longer than a string keeps inside", std::string(100, 'x'));
        return batch;
    };
    ProfileWriteBatch moved(gather());
    ProfileWriteBatch assigned("\\USER\\SERVERFILES\\DDBASE\\Other.ini");
    // This edit and its target file must both be dropped by the assignment below; the last check
    // finds no Other.ini.
    assigned.WriteString("Other", "gone", "never written");
    assigned = std::move(moved);
    ASSERT_TRUE(assigned.AllStorable());
    ASSERT_TRUE(assigned.Commit());
    // Two edits share [S], so they land under one header, and a blank line parts the next section
    // from it.
    EXPECT_EQ(ReadFile("USER/SERVERFILES/DDBASE/Batch.ini"),
              "[S]\r\nk=v\r\nCount=12\r\n\r\n"
              "[A section name longer than a string keeps inside]\r\n"
              "a key name longer than a string keeps inside=" +
                  std::string(100, 'x') + "\r\n");
    EXPECT_FALSE(std::filesystem::exists(Path("USER/SERVERFILES/DDBASE/Other.ini")));
}

// Formatting that followed the locale would write 1,500000000, and parsing that followed it would
// take "1,5" as a number.
TEST_F(ProfileTest, NumbersStayInTheCLocaleUnderADecimalCommaLocale) {
    const std::string file = "\\USER\\SERVERFILES\\DDBASE\\Locale.ini";
    double half = 0;
    double comma = -1;
    {
        test::DecimalCommaLocale locale;
        // Without such a locale the test fails instead of passing with nothing tried.
        ASSERT_TRUE(locale.Active()) << "no decimal-comma locale (de_DE) could be had";
        EXPECT_TRUE(WriteProfileDouble(file, "L", "Half", 1.5));
        EXPECT_TRUE(ReadProfileDouble(file, "L", "Half", half));
        EXPECT_TRUE(WriteProfileString(file, "L", "Comma", "1,5"));
        EXPECT_FALSE(ReadProfileDouble(file, "L", "Comma", comma));
    }
    EXPECT_EQ(ReadFile("USER/SERVERFILES/DDBASE/Locale.ini"),
              "[L]\r\nHalf=1.500000000\r\nComma=1,5\r\n");
    EXPECT_EQ(half, 1.5);
    // The preload survives, so "1,5" was read neither as 1.5 nor as 1.
    EXPECT_EQ(comma, -1);
}

}  // namespace
}  // namespace common
