#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "IniFixture.h"
#include "common/IniDocument.h"
#include "platform/AsciiCase.h"

namespace common {
namespace {

using test::kMixedIni;

struct Lookup {
    std::string section;
    std::string key;
    std::optional<std::string> expected;
};

// Every lookup the fixture answers, with the Windows profile rules.
const Lookup kLookups[] = {
    {"Options", "Colour", "Blue"},  // blanks around name and value
    {"options", "COLOUR", "Blue"},  // case of section and key ignored
    {" Options ", " Colour ", "Blue"},
    {"Options", "name", "  quoted value  "},  // matching quotes removed, inside kept
    {"Options", "single", "x"},
    {"Options", "half", "\"open"},  // an unmatched quote stays
    {"Options", "Empty", ""},
    {"Options", "Path", "C:\\A=B"},  // the value starts after the first "="
    {"Options", "Bogus", "BOGUS SECTION or KEY"},
    {"Options", "Count", "12"},
    {"Options", "Hidden", std::nullopt},  // comment
    {"Options", "this line has no equals sign", std::nullopt},
    {"Options", "Extra", std::nullopt},  // only the first [Options] is read
    {"Stream 1", "rate", "1024000"},     // LF line ends
    {"Stream 1", "orphan", std::nullopt},
    {"broken", "orphan", std::nullopt},  // "[broken" is no header
    {"", "stray", std::nullopt},         // before any section
    {"Last", "tail", "end"},             // no final line end
    {"Missing", "Colour", std::nullopt},
    {"Options", "Missing", std::nullopt},
};

// Names as the profile rules compare them: case and blanks aside.
std::string Folded(const std::string& name) {
    std::string folded;
    for (char c : name) {
        if (c != ' ') folded.push_back(platform::AsciiLower(c));
    }
    return folded;
}

// Every fixture lookup but those of `changedKey` gives what it gave before,
// with and without a reader's place carried from one look-up to the next
// (the table's order is not the file's, and it holds a later section of
// a name already read).
void ExpectLookups(const IniDocument& document, const std::string& changedKey = "") {
    std::size_t next = 0;
    for (const auto& lookup : kLookups) {
        if (Folded(lookup.key) == Folded(changedKey)) continue;
        for (std::size_t* place : {static_cast<std::size_t*>(nullptr), &next}) {
            const auto found = document.Find(lookup.section, lookup.key, place);
            const auto got = found ? std::optional<std::string>(*found) : std::nullopt;
            EXPECT_EQ(got, lookup.expected)
                << "[" << lookup.section << "] " << lookup.key << (place ? " from a place" : "");
        }
    }
}

TEST(IniDocumentTest, ReadsTheMixedFileByTheProfileRules) { ExpectLookups(IniDocument(kMixedIni)); }

// The place after [Stream 1]'s last entry is the later [OPTIONS]'s first:
// it is not read, as without a place.
TEST(IniDocumentTest, AReadersPlaceSkipsALaterSectionOfANameAlreadyRead) {
    const IniDocument document(kMixedIni);
    std::size_t next = 0;
    ASSERT_EQ(document.Find("Stream 1", "Rate", &next), "1024000");
    EXPECT_EQ(document.Find("Options", "Extra", &next), std::nullopt);
    EXPECT_EQ(document.Find("Options", "Colour", &next), "Blue");
    EXPECT_EQ(document.Find("Options", "Name", &next), "  quoted value  ") << "the next in order";
}

// The look-ups point into the document's own text: a copy, a move and an
// assignment each read their own, short texts (kept inside the string
// object) as well as long ones, and the moved-from document reads nothing.
TEST(IniDocumentTest, CopiesAndMovesReadTheirOwnText) {
    for (const std::string& text : {std::string(kMixedIni), std::string("[S]\nk=v\n")}) {
        const std::string key = text.size() < 16 ? "k" : "Colour";
        const std::string section = text.size() < 16 ? "S" : "Options";
        IniDocument original(text);
        const std::string value(*original.Find(section, key));
        const auto rewritten = original.WithValue(section, key, "new");
        IniDocument copy(original);
        IniDocument moved(std::move(original));
        EXPECT_FALSE(original.Find(section, key).has_value());
        IniDocument assigned;
        assigned = copy;
        IniDocument moveAssigned;
        moveAssigned = std::move(assigned);
        for (const IniDocument* document : {&copy, &moved, &moveAssigned}) {
            ASSERT_TRUE(document->Find(section, key).has_value());
            EXPECT_EQ(*document->Find(section, key), value);
            EXPECT_EQ(document->WithValue(section, key, "new"), rewritten);
        }
        EXPECT_FALSE(assigned.Find(section, key).has_value());
    }
}

TEST(IniDocumentTest, CutsLongValuesAndSkipsAByteOrderMark) {
    const std::string longValue(2000, 'v');
    const IniDocument document("\xEF\xBB\xBF[A]\r\nlong=" + longValue + "\r\nquoted=\"" +
                               longValue + "\"\r\n");
    EXPECT_EQ(document.Find("a", "long"), longValue.substr(0, IniDocument::kMaxValueLength));
    EXPECT_EQ(document.Find("a", "quoted"), longValue.substr(0, IniDocument::kMaxValueLength));
}

std::string Replaced(std::string text, const std::string& old, const std::string& now) {
    return text.replace(text.find(old), old.size(), now);
}

TEST(IniDocumentTest, WritesChangeOneLineAndKeepEveryOtherByte) {
    const IniDocument document(kMixedIni);
    const struct {
        std::string section, key, value, expectedText, readBack;
    } cases[] = {
        // In place: the line keeps its name, blanks and line end.
        {"options", "COLOUR", "Yellow",
         Replaced(kMixedIni, "  Colour  =  Blue  \r\n", "  Colour  =  Yellow\r\n"), "Yellow"},
        {"Stream 1", "Rate", "", Replaced(kMixedIni, "Rate = 1024000\n", "Rate = \n"), ""},
        {"Last", "tail", "new", Replaced(kMixedIni, "tail=end", "tail=new"), "new"},
        // A new key follows the last entry of its section.
        {"Options", "Added", "1", Replaced(kMixedIni, "Count=12\r\n", "Count=12\r\nAdded=1\r\n"),
         "1"},
        {"stream 1", "Mode", "2",
         Replaced(kMixedIni, "Rate = 1024000\n", "Rate = 1024000\nMode=2\r\n"), "2"},
        {"Last", "more", "x", kMixedIni + "\r\nmore=x\r\n", "x"},
        // A new section goes to the end; the value is written as given and
        // reads back trimmed, as on Windows.
        {" New ", " Key ", " v", kMixedIni + "\r\n\r\n[New]\r\nKey= v\r\n", "v"},
    };
    for (const auto& c : cases) {
        const auto text = document.WithValue(c.section, c.key, c.value);
        ASSERT_TRUE(text) << c.key;
        EXPECT_EQ(*text, c.expectedText) << c.key;
        const IniDocument written(*text);
        EXPECT_EQ(written.Find(c.section, c.key), c.readBack);
        ExpectLookups(written, c.key);
    }
}

TEST(IniDocumentTest, StartsEmptyAndHeaderOnlyFiles) {
    EXPECT_EQ(IniDocument().WithValue("S", "k", "v"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(IniDocument("[S]").WithValue("s", "k", "v"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(IniDocument("; note\n").WithValue("S", "k", "v"), "; note\n\r\n[S]\r\nk=v\r\n");
}

TEST(IniDocumentTest, RefusesWhatWouldNotReadBack) {
    const IniDocument document(kMixedIni);
    const struct {
        std::string section, key, value;
    } refused[] = {
        {"", "k", "v"},       {"  ", "k", "v"},   {"S", "", "v"},
        {"S", "k", "a\r\nb"}, {"S", "k", "a\nb"}, {"S", "k", "a\rb"},
        {"S", "a=b", "v"},    {"S", ";k", "v"},   {"S", "[k", "v"},
        {"a]b", "k", "v"},    {"a\nb", "k", "v"}, {"Options", "Colour", "x\n[Evil]"},
        {"S", "k", std::string(IniDocument::kMaxValueLength + 1, 'x')},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(IniDocument::CanStore(r.section, r.key, r.value)) << r.section << "/" << r.key;
        EXPECT_FALSE(document.WithValue(r.section, r.key, r.value)) << r.section << "/" << r.key;
    }
    // The longest value that reads back whole.
    const std::string longest(IniDocument::kMaxValueLength, 'x');
    const auto text = document.WithValue("S", "k", longest);
    ASSERT_TRUE(text);
    EXPECT_EQ(IniDocument(*text).Find("S", "k"), longest);
}

// A file whose last section holds many keys and ends in an empty value with
// no line end: a batch replacing that value and adding keys to the section
// puts both changes at the very end of the text, and only a stable order keeps
// the value before the added lines.
std::string LongLastSection() {
    std::string text = "[First]\r\na=1\r\n[Last]\r\n";
    for (int k = 0; k < 29; ++k) text += "k" + std::to_string(k) + "=" + std::to_string(k) + "\r\n";
    return text + "tail=";
}

// A batch leaves the text exactly as the same writes one by one would:
// existing keys in place, new keys after their section's last entry, new
// sections at the end, a key set twice with its last value. Seeded random
// batches on the mixed fixture (duplicates, junk, no final line end), on an
// empty file and on the long last section above with batches of up to 60.
TEST(IniDocumentTest, BatchMatchesWritesOneByOne) {
    std::vector<std::string> longKeys = {"tail", "TAIL", "fresh", "Fresh2"};
    for (int k = 0; k < 34; ++k) longKeys.push_back("k" + std::to_string(k));
    const std::vector<std::string> mixedSections = {"Options", "options ", "Stream 1",
                                                    "Last",    "New A",    "new a",
                                                    "New B",   "broken",   ""};
    const std::vector<std::string> mixedKeys = {"Colour", "COLOUR", "Count", "tail", "Rate",
                                                "k1",     "K1",     "k2",    "a=b",  "Fresh"};
    const struct {
        const char* name;
        std::string start;
        std::vector<std::string> sections;
        std::vector<std::string> keys;
        std::size_t maxBatch;
        int rounds;
    } cases[] = {
        {"mixed", kMixedIni, mixedSections, mixedKeys, 12, 200},
        {"empty", std::string(), mixedSections, mixedKeys, 12, 200},
        // Most edits go to the last section.
        {"long last section", LongLastSection(), {"Last", "Last", "Last", "First", "New"},
         longKeys, 60, 2000},
    };
    const char* values[] = {"", "1", "Blue", "two words", "C:\\A=B", "x\ny", "\"q\""};
    std::mt19937 random(1234);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < c.rounds; ++round) {
            const std::size_t count = 1 + random() % c.maxBatch;
            std::vector<IniEdit> edits;
            for (std::size_t i = 0; i < count; ++i) {
                edits.push_back({c.sections[random() % c.sections.size()],
                                 c.keys[random() % c.keys.size()],
                                 values[random() % std::size(values)]});
            }
            std::string oneByOne = c.start;
            std::vector<std::size_t> expectedRefused;
            for (std::size_t i = 0; i < edits.size(); ++i) {
                const auto text =
                    IniDocument(oneByOne).WithValue(edits[i].section, edits[i].key, edits[i].value);
                if (text) {
                    oneByOne = *text;
                } else {
                    expectedRefused.push_back(i);
                }
            }
            std::vector<std::size_t> refused;
            ASSERT_EQ(IniDocument(c.start).WithValues(edits, &refused), oneByOne) << round;
            EXPECT_EQ(refused, expectedRefused) << round;
        }
    }
}

}  // namespace
}  // namespace common
