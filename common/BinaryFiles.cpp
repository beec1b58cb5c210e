/*
 * Moves bytes, 32-bit values and blocks between memory and open streams. The typed functions
 * convert to or from a byte array and pass it to FileWriteBlock or FileReadBlock, which hold the
 * null-stream checks for all of them.
 */
#include "common/BinaryFiles.h"

namespace common {

void FileWriteByte(std::FILE* stream, std::uint32_t value) {
    const auto byte = static_cast<std::uint8_t>(value);
    FileWriteBlock(stream, &byte, 1);
}

void FileWriteInt32(std::FILE* stream, std::int32_t value) {
    FileWriteUInt32(stream, static_cast<std::uint32_t>(value));
}

void FileWriteUInt32(std::FILE* stream, std::uint32_t value) {
    // Shifts fix the byte order whatever the machine: 0x01020304 is written as 04 03 02 01.
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    FileWriteBlock(stream, bytes, sizeof(bytes));
}

void FileWriteBlock(std::FILE* stream, const void* data, std::size_t length) {
    if (stream == nullptr || length == 0) return;
    std::fwrite(data, 1, length, stream);
}

bool FileReadBlock(std::FILE* stream, void* data, std::size_t length) {
    if (stream == nullptr) return false;
    // A length of zero succeeds on an open stream, as fread then returns 0.
    return std::fread(data, 1, length, stream) == length;
}

bool FileReadByte(std::FILE* stream, std::uint8_t& value) {
    std::uint8_t byte = 0;
    if (!FileReadBlock(stream, &byte, 1)) return false;
    value = byte;
    return true;
}

bool FileReadUInt32(std::FILE* stream, std::uint32_t& value) {
    std::uint8_t bytes[4] = {};
    if (!FileReadBlock(stream, bytes, sizeof(bytes))) return false;
    // Widened before shifting, because a byte of 0x80 or more moved up by 24 would not fit a
    // signed int.
    value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
}

bool FileReadInt32(std::FILE* stream, std::int32_t& value) {
    std::uint32_t raw = 0;
    if (!FileReadUInt32(stream, raw)) return false;
    // Keeps the bit pattern, so 0xFFFFFFFF reads back as -1.
    value = static_cast<std::int32_t>(raw);
    return true;
}

}  // namespace common
