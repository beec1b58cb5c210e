/*
 * Runs the line readers and the line writer over temporary files filled with known bytes. ReadAll
 * drives a reader until it first answers false and keeps that last answer too, so the tests
 * compare whole sequences of results. The typed readers take one line after another from a single
 * stream, which makes the order of calls part of each expectation. Other tests cover oversized and
 * zero sizes, null streams and reading on several threads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/TextFiles.h"

namespace common {
namespace {

// A stream over the given bytes, closed with the object.
class MemoryStream {
  public:
    // The temporary file disappears when it is closed. The rewind puts the reader at the first
    // byte, and C requires such a repositioning between writing and reading the same stream.
    explicit MemoryStream(const std::string& bytes) : stream_(std::tmpfile()) {
        std::fwrite(bytes.data(), 1, bytes.size(), stream_);
        std::rewind(stream_);
    }
    ~MemoryStream() { std::fclose(stream_); }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    std::FILE* get() const { return stream_; }

    // Moves the shared file position: afterwards the stream stands at its end, so a later read
    // finds nothing more.
    std::string Contents() const {
        std::rewind(stream_);
        std::string bytes;
        // The character stays an int until it has been compared, as a byte of 0xFF held in a char
        // could look like EOF.
        for (int c; (c = std::fgetc(stream_)) != EOF;) bytes.push_back(static_cast<char>(c));
        return bytes;
    }

  private:
    std::FILE* stream_;
};

struct Read {
    bool ok;
    std::string line;
};

// The same string is passed to each read, so text left over from the line before, or "stale" on
// the first read, shows up if a reader does not overwrite it. The final entry is the failed read,
// expected to be empty.
template <class Reader>
std::vector<Read> ReadAll(const std::string& bytes, int size, Reader reader) {
    MemoryStream stream(bytes);
    std::vector<Read> reads;
    std::string line = "stale";
    bool ok = true;
    while (ok) {
        ok = reader(stream.get(), line, size);
        reads.push_back({ok, line});
    }
    return reads;
}

bool operator==(const Read& a, const Read& b) { return a.ok == b.ok && a.line == b.line; }
// Lets the test library print a readable line when two lists differ; it finds this function by the
// argument's namespace.
void PrintTo(const Read& r, std::ostream* out) {
    *out << (r.ok ? "true" : "false") << " '" << r.line << "'";
}

TEST(TextFilesTest, ReadTextLineTrimsAndSplitsLongLines) {
    // An empty line still answers true, and so does "last", which has no line feed. Only the read
    // after it answers false, so callers must test the result, not the text.
    const std::string bytes = "  lead\tand trail \t\r\n   \r\n\r\nabcdefghij\nlast";
    EXPECT_EQ(ReadAll(bytes, 128, ReadTextLine), (std::vector<Read>{{true, "  lead\tand trail"},
                                                                    {true, ""},  // blanks only
                                                                    {true, ""},
                                                                    {true, "abcdefghij"},
                                                                    {true, "last"},
                                                                    {false, ""}}));
    // At most size - 1 characters a read; the rest comes next.
    EXPECT_EQ(ReadAll("abcdefghij\n", 5, ReadTextLine),
              (std::vector<Read>{{true, "abcd"}, {true, "efgh"}, {true, "ij"}, {false, ""}}));
}

TEST(TextFilesTest, ReadNextLineKeepsTrailingBlanks) {
    // Only the line ending goes: the blank before "\r\n" stays, where ReadTextLine would drop it.
    EXPECT_EQ(ReadAll(" a b \r\n\r\nc", 80, ReadNextLine),
              (std::vector<Read>{{true, " a b "}, {true, ""}, {true, "c"}, {false, ""}}));
}

TEST(TextFilesTest, SizesBeyondTheBufferAreBounded) {
    const std::string huge(100000, 'x');
    auto textReads = ReadAll(huge + "\n", 1 << 30, ReadTextLine);
    ASSERT_GE(textReads.size(), 2u);
    // The requested size is far above the buffer, so the buffer decides, less one character for
    // the terminating zero.
    EXPECT_EQ(textReads[0].line.size(), static_cast<std::size_t>(kTextLineBufferSize - 1));
    auto nextReads = ReadAll(huge + "\n", 1 << 30, ReadNextLine);
    EXPECT_EQ(nextReads[0].line.size(), static_cast<std::size_t>(kNextLineBufferSize - 1));
    // A size below 1 reads nothing: an empty line, the text left for later.
    MemoryStream stream("abc\n");
    std::string line;
    EXPECT_TRUE(ReadTextLine(stream.get(), line, 0));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(ReadTextLine(stream.get(), line, 128));
    EXPECT_EQ(line, "abc");
}

TEST(TextFilesTest, ReadersOnSeveralThreadsKeepTheirOwnLines) {
    std::vector<std::thread> readers;
    // Each thread has its own stream, its own string and its own letter. Lines could mix only
    // through storage shared inside the reader, and a foreign letter would then show.
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([t] {
            std::string bytes;
            for (int i = 0; i < 500; ++i)
                bytes += std::string(100, static_cast<char>('a' + t)) + "\n";
            MemoryStream stream(bytes);
            std::string line;
            for (int i = 0; i < 500; ++i) {
                ASSERT_TRUE(ReadTextLine(stream.get(), line, 256));
                ASSERT_EQ(line, std::string(100, static_cast<char>('a' + t)));
            }
        });
    }
    for (auto& reader : readers) reader.join();
}

TEST(TextFilesTest, TypedLineReadersStoreWhatTheLeadingDigitsGive) {
    MemoryStream stream("70000\n70000\n300\n12abc\n-1\n2.5e1 \n2\nabc\n" + std::string(90, '1') +
                        "\n");
    // The start values differ from the first expected results, so a reader that stores nothing is
    // noticed.
    std::uint16_t u16 = 1;
    std::uint32_t u32 = 1;
    std::uint8_t u8 = 1;
    std::int32_t i32 = 1;
    double d = 0;
    bool two = false;
    bool letters = true;
    ReadLineUInt16(stream.get(), &u16);
    ReadLineUInt32(stream.get(), &u32);
    ReadLineUInt8(stream.get(), &u8);
    ReadLineInt32(stream.get(), &i32);
    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(u16, 4464);
    EXPECT_EQ(u32, 70000u);
    EXPECT_EQ(u8, 44);  // 300 & 0xFF
    EXPECT_EQ(i32, 12);
    ReadLineUInt32(stream.get(), &u32);
    // "-1" wraps to the highest unsigned value instead of being refused.
    EXPECT_EQ(u32, 4294967295u);
    ReadLineDouble(stream.get(), &d);
    EXPECT_EQ(d, 25.0);
    ReadLineBool(stream.get(), &two);
    ReadLineBool(stream.get(), &letters);
    // The 2 counts as true, while a line without leading digits gives 0 and so false.
    EXPECT_TRUE(two);
    EXPECT_FALSE(letters);
    // A long line counts its first 79 characters (saturated) and leaves the
    // rest for the next read; then the end of the file gives 0.
    ReadLineInt32(stream.get(), &i32);
    EXPECT_EQ(i32, INT32_MAX);
    // 90 - 79 leaves 11 digits, and 11111111111 is still above the 32-bit maximum of 2147483647.
    ReadLineInt32(stream.get(), &i32);  // the other 11 ones
    EXPECT_EQ(i32, INT32_MAX);
    ReadLineInt32(stream.get(), &i32);
    ReadLineDouble(stream.get(), &d);
    EXPECT_EQ(i32, 0);
    EXPECT_EQ(d, 0.0);
    ReadLineInt32(stream.get(), nullptr);  // no target: nothing happens
}

TEST(TextFilesTest, WriteTextLineEndsWithOneLineFeedAndNullStreamsAreHarmless) {
    MemoryStream stream("");
    WriteTextLine(stream.get(), "one");
    WriteTextLine(stream.get(), "");
    EXPECT_EQ(stream.Contents(), "one\n\n");
    std::string line = "kept?";
    WriteTextLine(nullptr, "x");
    // A null stream fails like the end of a file and also empties the line, so the earlier text is
    // not kept.
    EXPECT_FALSE(ReadTextLine(nullptr, line, 128));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(ReadNextLine(nullptr, line, 128));
}

}  // namespace
}  // namespace common
