// The frame buffer's stores: a run of words at any offset and of any length
// lands whole, and the words beside it, which share its first and last
// four-word units, keep what they held.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "screens/monitor/dump/DumpFrameBuffer.h"

namespace {

using namespace screens::dump;

// Copies the words in the machine's own byte order, because Store takes bytes but counts in words.
// An empty vector may give a null data pointer, which memcpy must not get even for a size of zero.
std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes(words.size() * 2);
    if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

TEST(DumpFrameBuffer, ARunLandsWholeAndLeavesItsNeighbours) {
    constexpr std::size_t kAround = 12;
    // Starts 12 to 19 meet each position within a four-word unit twice, and lengths 0 to 13 go
    // from nothing, through runs inside one unit, to runs over several. A run of 13 at 12 fills
    // words 12 to 23 and takes only the first word of the next unit.
    for (std::size_t at = kAround; at < kAround + 8; ++at) {
        for (std::size_t length = 0; length <= 13; ++length) {
            DumpFrameBuffer buffer;
            const std::size_t span = at + length + kAround;
            std::vector<std::uint16_t> before(span);
            // The background and the run use separate ranges that rise by one, so a word that is
            // lost, shifted or overwritten shows up as a wrong value.
            for (std::size_t i = 0; i < span; ++i) before[i] = static_cast<std::uint16_t>(0xA000 + i);
            ASSERT_TRUE(buffer.Store(0, Bytes(before).data(), span));
            std::vector<std::uint16_t> run(length);
            for (std::size_t i = 0; i < length; ++i) run[i] = static_cast<std::uint16_t>(0x5000 + i);
            ASSERT_TRUE(buffer.Store(at, Bytes(run).data(), length));
            for (std::size_t i = 0; i < span; ++i) {
                const bool inRun = i >= at && i < at + length;
                EXPECT_EQ(buffer.Word(i), inRun ? run[i - at] : before[i])
                    << "word " << i << " of a run of " << length << " at " << at;
            }
        }
    }
}

TEST(DumpFrameBuffer, ARunThatWouldNotFitWritesNothing) {
    DumpFrameBuffer buffer;
    const std::vector<std::uint8_t> bytes = Bytes({1, 2, 3, 4, 5});
    EXPECT_TRUE(buffer.Store(kFrameBufferWords - 5, bytes.data(), 5));
    EXPECT_EQ(buffer.Word(kFrameBufferWords - 1), 5);
    // Clears the five words just stored at the end, so that the zeros checked below prove the
    // refused runs wrote nothing.
    buffer.Zero();
    EXPECT_FALSE(buffer.Store(kFrameBufferWords - 4, bytes.data(), 5));
    // The start is checked even for an empty run: one word past the end is refused although
    // nothing would be written.
    EXPECT_FALSE(buffer.Store(kFrameBufferWords + 1, bytes.data(), 0));
    for (std::size_t i = kFrameBufferWords - 8; i < kFrameBufferWords; ++i) EXPECT_EQ(buffer.Word(i), 0);
}

}  // namespace
