/*
 * Table-driven checks of the text helpers behind the parameter database: identifiers, record file
 * names, access codes, name tables and formula texts. The helpers are called directly, without
 * files or a fixture. For formulas, the local Parse runs BuildFormulaOpList and turns its fixed
 * arrays into a vector of Op, so that a whole result can be compared and printed at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "setup/pdbase/FormulaOps.h"
#include "setup/pdbase/ParamTexts.h"
#include "setup/pdbase/PdbaseNames.h"

namespace setup {
namespace {

TEST(ParamTextsTest, IdentifiersAreEighteenUpperCaseCharacters) {
    // Blanks are removed before the first character is examined, so "  42" becomes "_2": the digit
    // is replaced, not prefixed. Longer names are cut at 18 characters.
    const struct {
        const char* text;
        const char* identifier;
    } cases[] = {
        {"1st stage-temp", "_STSTAGETEMP      "},
        {"a b\tc_9", "ABC_9             "},
        {"", "                  "},
        {"VERYLONGPARAMETERNAME123", "VERYLONGPARAMETERN"},
        {"  42", "_2                "},
        {"\xC4pfel", "PFEL              "},  // not ASCII: dropped
    };
    for (const auto& c : cases) EXPECT_EQ(MakeParamIdentifier(c.text), c.identifier) << c.text;
}

TEST(ParamTextsTest, RecordTwinOfAFileName) {
    // The name is cut at the first ".PDB", so "A.PDB.PDB" gives "A.PBIN". A name with neither
    // extension gives an empty string.
    const struct {
        const char* name;
        const char* twin;
    } cases[] = {
        {"\\USER\\DB\\TEST.PDB", "\\USER\\DB\\TEST.PBIN"},
        {"TEST.PBIN", "TEST.PBIN"},
        {"A.PDB.PDB", "A.PBIN"},
        {"test.pdb", ""},  // case counts
        {"TEST", ""},
        {"TEST.TXT", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolvePdbaseFileName(c.name), c.twin) << c.name;
}

TEST(ParamTextsTest, AccessCodesAndFlags) {
    EXPECT_EQ(AccessCodeMaskToSet(0x1F), 0xFu);
    EXPECT_EQ(AccessCodeMaskToSet(0x30), 0u);
    // Shares a bit with the mask and has no bit outside it.
    EXPECT_EQ(AccessFlagFor(0x3, 0x7), 1);
    // 0x9 shares bit 0 with the mask, but its bit 3 lies outside, so the flag is 0.
    EXPECT_EQ(AccessFlagFor(0x9, 0x7), 0);
    EXPECT_EQ(AccessFlagFor(0x0, 0x7), 0);
    EXPECT_EQ(AccessFlagFor(0xF, kParamAccessMask), 0);
}

TEST(ParamTextsTest, NameTablesAnswerEveryStoredValue) {
    EXPECT_EQ(NameOf(DbaseTypeNames(), 1), "CHAPTER 8");
    EXPECT_EQ(NameOf(FormulaOpNames(), kOpInvert), "INVERT");
    EXPECT_EQ(ModeFunctionNames().size(), 27u);
    EXPECT_EQ(NameOf(ModeFunctionNames(), 0), "Equals");
    EXPECT_EQ(NameOf(ModeFunctionNames(), 9), "Equals - Set INVALID");
    EXPECT_EQ(NameOf(ModeFunctionNames(), 26), "Does Not Equal - Set STALE");
    EXPECT_EQ(NameOf(ClassificationNames(), 12), "USER DEF 6");
    EXPECT_EQ(NameOf(DataFormatNames(), 11), "MULTI WORD DOUBLE");
    EXPECT_EQ(NameOf(SpecialProcessNames(), 5), "Reversed + Byte Swap");
    // A value just past the last name, or a negative one, gives an empty string.
    EXPECT_EQ(NameOf(DataFormatNames(), 12), "");
    EXPECT_EQ(NameOf(DataFormatNames(), -1), "");
}

// Comparison and stream output let the test macros compare vectors of operations and print
// readable differences.
struct Op {
    std::uint32_t code;
    std::uint16_t value;
    friend bool operator==(const Op&, const Op&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Op& op) {
        return out << op.code << ":" << op.value;
    }
};

std::vector<Op> Parse(const std::string& text) {
    FormulaOpList list;
    // The builder must set Count even for an empty text; otherwise the loop below would run on the
    // filled bytes.
    std::memset(&list, 0xAB, sizeof list);  // whatever was there before
    BuildFormulaOpList(text, list);
    std::vector<Op> ops;
    for (std::uint32_t i = 0; i < list.Count; ++i) ops.push_back({list.Code[i], list.Value[i]});
    return ops;
}

TEST(FormulaOpsTest, FormulaTexts) {
    // Spaces go first, so "ADD 1 2" is ADD 12 and "SUB 0x1 0" is 0x10, or 16. Shifts stop at 16,
    // other values at 65535, and MULT 0 becomes 1. In "X ADD 5" the text is "XADD5"; skipping
    // three characters leaves "D5", which is no number, so that operation is dropped.
    const struct {
        const char* text;
        std::vector<Op> ops;
    } cases[] = {
        {"", {}},
        {"XOR 0xFF;SHL 20;BYTESWAP", {{kOpXor, 255}, {kOpShl, 16}, {kOpByteSwap, 0}}},
        {"MULT 0", {{kOpMult, 1}}},
        {"ROR 3", {}},  // "OR" is found first; "R3" is no number
        {"ROL 3;SHR 17;DIV 70000", {{kOpRol, 3}, {kOpShr, 16}, {kOpDiv, 65535}}},
        {"ADD 1 2;SUB 0x1 0", {{kOpAdd, 12}, {kOpSub, 16}}},  // spaces removed
        {"AND 99999999999999999999999", {{kOpAnd, 65535}}},
        {"XOR;AND -1;ADD 0x;SUB 1.5;INVERT", {{kOpInvert, 0}}},
        {"xor 5;NOTHING 3;;", {}},
        {"X ADD 5", {}},  // the value is what follows as many characters as the name has
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.ops) << c.text;
}

TEST(FormulaOpsTest, KeepsAtMost32Operations) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "ADD " + std::to_string(i) + ";";
    const auto ops = Parse(text);
    // Of ADD 0 to ADD 39 the first 32 stay, so the last one kept is ADD 31.
    ASSERT_EQ(ops.size(), 32u);
    EXPECT_EQ(ops.back(), (Op{kOpAdd, 31}));
}

}  // namespace
}  // namespace setup
