/*
 * Checks the binary read and write helpers on temporary files, which vanish when closed. Values
 * are written, compared byte for byte with the expected layout, and then read back through the
 * matching helpers. The failure cases fix the contract callers rely on: a read that cannot be
 * completed returns false and leaves an integer target unchanged, and a null stream is accepted
 * everywhere.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/BinaryFiles.h"

namespace common {
namespace {

// Returns the whole file from its start and leaves the stream at the end, so a caller must rewind
// before reading again. c is an int so that a byte 0xFF stays distinct from EOF.
std::string Bytes(std::FILE* stream) {
    std::rewind(stream);
    std::string bytes;
    for (int c; (c = std::fgetc(stream)) != EOF;) bytes.push_back(static_cast<char>(c));
    return bytes;
}

TEST(BinaryFilesTest, WritesLittleEndianAndReadsItBack) {
    std::FILE* stream = std::tmpfile();
    FileWriteByte(stream, 0x1234);  // the low byte only
    FileWriteInt32(stream, -2);
    FileWriteUInt32(stream, 0x11223344u);
    FileWriteBlock(stream, "xyz", 3);
    // The twelve bytes are 1 + 4 + 4 + 3: 0x1234 keeps only 0x34, and -2 is stored in two's
    // complement as FE FF FF FF.
    EXPECT_EQ(Bytes(stream), std::string("\x34\xFE\xFF\xFF\xFF\x44\x33\x22\x11xyz", 12));

    std::rewind(stream);
    std::uint8_t byte = 0;
    std::int32_t signedValue = 0;
    std::uint32_t unsignedValue = 0;
    char block[3] = {};
    EXPECT_TRUE(FileReadByte(stream, byte));
    EXPECT_TRUE(FileReadInt32(stream, signedValue));
    EXPECT_TRUE(FileReadUInt32(stream, unsignedValue));
    EXPECT_TRUE(FileReadBlock(stream, block, 3));
    EXPECT_EQ(byte, 0x34);
    EXPECT_EQ(signedValue, -2);
    EXPECT_EQ(unsignedValue, 0x11223344u);
    EXPECT_EQ(std::string(block, 3), "xyz");
    EXPECT_FALSE(FileReadByte(stream, byte));  // end of file
    std::fclose(stream);
}

TEST(BinaryFilesTest, ShortReadsFailAndKeepTheOldValue) {
    std::FILE* stream = std::tmpfile();
    FileWriteBlock(stream, std::string(60, 'a').data(), 60);
    std::rewind(stream);
    char block[100] = {};
    EXPECT_FALSE(FileReadBlock(stream, block, 100));
    EXPECT_EQ(std::string(block, 60), std::string(60, 'a'));  // what came is there

    std::rewind(stream);
    // Two of the 60 bytes remain, fewer than the four an integer needs.
    std::fseek(stream, 58, SEEK_SET);
    std::uint32_t value = 7;
    EXPECT_FALSE(FileReadUInt32(stream, value));
    EXPECT_EQ(value, 7u);
    std::fclose(stream);
}

TEST(BinaryFilesTest, NullStreamsWriteNothingAndReadFalse) {
    FileWriteByte(nullptr, 1);
    FileWriteInt32(nullptr, 1);
    FileWriteUInt32(nullptr, 1);
    FileWriteBlock(nullptr, "x", 1);
    // Nonzero start values show that a refused read does not even clear its target.
    std::uint8_t byte = 9;
    std::int32_t value = 9;
    char block[1] = {'k'};
    EXPECT_FALSE(FileReadByte(nullptr, byte));
    EXPECT_FALSE(FileReadInt32(nullptr, value));
    EXPECT_FALSE(FileReadBlock(nullptr, block, 1));
    EXPECT_EQ(byte, 9);
    EXPECT_EQ(value, 9);
}

}  // namespace
}  // namespace common
