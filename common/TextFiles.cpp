/*
 * Reads and writes text files line by line and turns single lines into numbers. Both line readers
 * take their text from ReadChunk, one bounded fgets, and then strip line breaks; the value readers
 * go through NextValueLine. What carries over between calls is the stream's position, so values
 * must be asked for in the order of the file's lines.
 */
#include "common/TextFiles.h"

#include <algorithm>

#include "common/NumberText.h"
#include "common/TextEdit.h"

namespace common {

namespace {

// One fgets of at most size - 1 characters into the caller's buffer, the size
// kept within the buffer whatever the caller asked for.
bool ReadChunk(std::FILE* stream, char* buffer, int capacity, int size, std::string& text) {
    // A size below 1 is raised to 1, at which fgets stores only the terminator. A failure leaves
    // `text` as it was, so both callers clear it.
    if (stream == nullptr || std::fgets(buffer, std::clamp(size, 1, capacity), stream) == nullptr) {
        return false;
    }
    text.assign(buffer);
    return true;
}

// Room for 78 characters and their line feed; after 79, the line feed is left over and the next
// value reads as 0.
constexpr int kValueLineSize = 80;

// The line that holds the next value; empty at the end of the file.
std::string NextValueLine(std::FILE* stream) {
    std::string line;
    ReadNextLine(stream, line, kValueLineSize);
    return line;
}

// The next line's signed decimal reading, whatever followed the digits.
std::int32_t NextLineInt32(std::FILE* stream) {
    std::int32_t value = 0;
    TextToInt(NextValueLine(stream), value);
    return value;
}

}  // namespace

bool ReadTextLine(std::FILE* stream, std::string& line, int size) {
    char buffer[kTextLineBufferSize];
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (!ReadChunk(stream, buffer, kTextLineBufferSize, size, line)) {
            line.clear();
            return false;
        }
        // A blank line still holds its line feed here and ends the loop; a chunk is empty when it
        // starts with a NUL.
        if (!line.empty()) break;
    }
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.pop_back();
    // The trailing breaks are gone already; this takes out a CR inside the line.
    line = RemoveLineBreaks(line);
    return true;
}

void WriteTextLine(std::FILE* stream, const std::string& text) {
    if (stream == nullptr) return;
    const std::string withLineFeed = text + '\n';
    std::fwrite(withLineFeed.data(), 1, withLineFeed.size(), stream);
}

bool ReadNextLine(std::FILE* stream, std::string& line, int size) {
    char buffer[kNextLineBufferSize];
    if (!ReadChunk(stream, buffer, kNextLineBufferSize, size, line)) {
        line.clear();
        return false;
    }
    line = RemoveLineBreaks(line);
    return true;
}

void ReadLineInt32(std::FILE* stream, std::int32_t* value) {
    const std::int32_t reading = NextLineInt32(stream);
    if (value != nullptr) *value = reading;
}

void ReadLineUInt32(std::FILE* stream, std::uint32_t* value) {
    std::uint32_t reading = 0;
    TextToUInt(NextValueLine(stream), reading, 10);
    if (value != nullptr) *value = reading;
}

void ReadLineUInt16(std::FILE* stream, std::uint16_t* value) {
    const std::int32_t reading = NextLineInt32(stream);
    // 70000 is stored as 4464 and -1 as 65535.
    if (value != nullptr) *value = static_cast<std::uint16_t>(reading);
}

void ReadLineUInt8(std::FILE* stream, std::uint8_t* value) {
    const std::int32_t reading = NextLineInt32(stream);
    if (value != nullptr) *value = static_cast<std::uint8_t>(reading);
}

void ReadLineDouble(std::FILE* stream, double* value) {
    double reading = 0.0;
    TextToDouble(NextValueLine(stream), reading);
    if (value != nullptr) *value = reading;
}

// A word such as "true" has no leading digits, so it reads as 0 and gives false.
void ReadLineBool(std::FILE* stream, bool* value) {
    const std::int32_t reading = NextLineInt32(stream);
    if (value != nullptr) *value = reading != 0;
}

}  // namespace common
