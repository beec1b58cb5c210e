/*
 * Checks that a Wend setup record read from a file has its values held to their ranges, by writing
 * a damaged record to a temporary file and reading it back. A table pairs each kind of damage with
 * the values expected after the read. The last test cuts the file short, and the read must still
 * succeed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "setup/WendSetupFile.h"

namespace setup {
namespace {

// Writes the record whole and reads it back through the range checks.
WendSetupRecord RoundTrip(const WendSetupRecord& written, std::size_t keepBytes = 40) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    EXPECT_TRUE(WriteWendSetupRecord(file, written));
    // The bytes must leave the stream's buffer before the file is cut, or a later flush could
    // write them past the cut.
    std::fflush(file);
    EXPECT_EQ(::ftruncate(fileno(file), static_cast<off_t>(keepBytes)), 0);
    std::rewind(file);
    WendSetupRecord read;
    // Fields that a short file does not fill keep this 0, so the range checks meet a known value.
    std::memset(&read, 0, sizeof(read));
    EXPECT_TRUE(ReadWendSetupRecord(file, read));
    std::fclose(file);
    return read;
}

TEST(WendSetupFile, ValuesOutOfRangeAreHeldToIt) {
    WendSetupRecord good{};
    SetWendSetupDefaults(2, good);
    good.BitRate = 5'000'000;
    good.InputCode = 7;
    struct Case {
        const char* what;
        void (*damage)(WendSetupRecord&);
        void (*check)(const WendSetupRecord&);
    };
    const Case cases[] = {
        {"kept as written", [](WendSetupRecord&) {},
         [](const WendSetupRecord& r) {
             EXPECT_EQ(r.BitRate, 5'000'000u);
             EXPECT_EQ(r.InputCode, 7u);
             EXPECT_EQ(r.Model, 2u);
         }},
        {"SOQPSK beyond its rate",
         [](WendSetupRecord& r) {
             // The type is held to 1 and the rate to that type's cap of 23,000,000; the default
             // type in the next row stops at 20,000,000.
             r.DemodType = 7;
             r.BitRate = 50'000'000;
         },
         [](const WendSetupRecord& r) {
             EXPECT_EQ(r.DemodType, 1u);
             EXPECT_EQ(r.BitRate, 23'000'000u);
         }},
        {"PCM FM beyond its rate", [](WendSetupRecord& r) { r.BitRate = 50'000'000; },
         [](const WendSetupRecord& r) { EXPECT_EQ(r.BitRate, 20'000'000u); }},
        {"no rate", [](WendSetupRecord& r) { r.BitRate = 0; },
         [](const WendSetupRecord& r) { EXPECT_EQ(r.BitRate, 30'000u); }},
        {"negative words are low, not huge",
         [](WendSetupRecord& r) {
             // The words are judged as signed numbers: 0xFFFFFFFF is -1 and goes to the low end.
             // Taken as unsigned, FmDemodIndex would end at 15 instead of 0.
             r.FmDemodIndex = 0xFFFFFFFF;
             r.BitsyncLoopBw = 0x80000000;
             r.BitRate = 0xFFFFFFFF;
         },
         [](const WendSetupRecord& r) {
             EXPECT_EQ(r.FmDemodIndex, 0u);
             EXPECT_EQ(r.BitsyncLoopBw, 0u);
             EXPECT_EQ(r.BitRate, 30'000u);
         }},
        {"large indices",
         [](WendSetupRecord& r) {
             r.FmDemodIndex = 40;
             r.BitsyncLoopBw = 9;
         },
         [](const WendSetupRecord& r) {
             EXPECT_EQ(r.FmDemodIndex, 15u);
             EXPECT_EQ(r.BitsyncLoopBw, 8u);
         }},
        // The pages name the codes from tables of 32 and 19 entries.
        {"codes past their tables",
         [](WendSetupRecord& r) {
             r.InputCode = 32;
             r.OutputCode = 400;
         },
         [](const WendSetupRecord& r) {
             EXPECT_EQ(r.InputCode, 31u);
             EXPECT_EQ(r.OutputCode, 18u);
         }},
        {"negative codes",
         [](WendSetupRecord& r) {
             r.InputCode = 0xFFFFFFFF;
             r.OutputCode = 0x80000000;
         },
         [](const WendSetupRecord& r) {
             EXPECT_EQ(r.InputCode, 0u);
             EXPECT_EQ(r.OutputCode, 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row damages its own copy, so good stays as it is for the next.
        WendSetupRecord written = good;
        c.damage(written);
        c.check(RoundTrip(written));
    }
}

// A file cut after two fields still counts as a successful read. The rest goes through the same
// range checks, which is why BitRate rises to its lowest value of 30,000.
TEST(WendSetupFile, AShortReadKeepsWhatWasReadAndStillSucceeds) {
    WendSetupRecord written{};
    SetWendSetupDefaults(3, written);
    const WendSetupRecord read = RoundTrip(written, 8);  // Model and BitsyncLoopBw only
    EXPECT_EQ(read.Model, 3u);
    EXPECT_EQ(read.BitsyncLoopBw, 8u);
    EXPECT_EQ(read.BitRate, 30'000u);  // the zero left behind, held to the range
}

}  // namespace
}  // namespace setup
