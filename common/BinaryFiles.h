#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace common {

// Single values and blocks of the whole-record binary files, on streams the
// caller opened. Values are little-endian whatever the machine. A null stream
// is allowed: writers do nothing, readers answer false. Writers do not report
// a short write.

void FileWriteByte(std::FILE* stream, std::uint32_t value);  // the low byte
void FileWriteInt32(std::FILE* stream, std::int32_t value);
void FileWriteUInt32(std::FILE* stream, std::uint32_t value);
void FileWriteBlock(std::FILE* stream, const void* data, std::size_t length);

// True when the whole item was read; otherwise the value keeps its old
// contents (a block keeps the bytes that did arrive).
bool FileReadByte(std::FILE* stream, std::uint8_t& value);
bool FileReadInt32(std::FILE* stream, std::int32_t& value);
bool FileReadUInt32(std::FILE* stream, std::uint32_t& value);
bool FileReadBlock(std::FILE* stream, void* data, std::size_t length);

}  // namespace common
