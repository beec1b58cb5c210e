// The update thread's status poll takes the latest block's time while the
// stream's data-ready thread may be writing the next block into the frame
// copy, with no lock between them (the data path takes none).

#include <cstring>

#include "CardClientFixture.h"
#include "core/cards/StreamBlock.h"
#include "setup/TimeTag.h"

namespace test {
namespace {

// Two frame headers whose tags differ in every byte: day 111 11:11:11.111111
// and day 222 22:22:22.222222.
struct Tags {
    std::uint16_t older[5] = {};
    std::uint16_t newer[5] = {};
    Tags() {
        setup::PackTimeTag(older, 111 * 86'400.0 + 11 * 3600 + 11 * 60 + 11.111111);
        setup::PackTimeTag(newer, 222 * 86'400.0 + 22 * 3600 + 22 * 60 + 22.222222);
    }
    static double Time(const void* header) {
        double seconds = 0.0;
        std::uint32_t flag13 = 0, counter = 0, flag14 = 0;
        setup::DecodeTimeTag(header, seconds, flag13, counter, flag14);
        return seconds;
    }
};

class StatusPollTest : public CardClientTest {};

// Caught as the thread writes the next block: half of its tag is in the
// frame copy, half is still the last block's. The poll takes the tag the
// thread published whole, never that mix.
TEST_F(StatusPollTest, ThePollNeverTakesATagHalfWrittenIntoTheFrameCopy) {
    driver::CardOpenRecord record{};
    SetCard(record, 0, false, 0);
    Open(record);
    core::cards::progcardclass& cards = Start();
    core::cards::StreamBlock& block = *cards.Stream(0);
    const Tags tags;

    // The last block, copied and published.
    std::memcpy(block.frameCopy, tags.older, sizeof tags.older);
    block.copyTimeTag.Store(block.frameCopy);
    // The next one, half written.
    std::memcpy(block.frameCopy, tags.newer, 4);
    std::uint8_t mix[10];
    std::memcpy(mix, block.frameCopy, sizeof mix);
    ASSERT_NE(Tags::Time(mix), Tags::Time(tags.older));
    ASSERT_NE(Tags::Time(mix), Tags::Time(tags.newer));

    cards.PollCardStatus();
    EXPECT_EQ(cards.Stream(0)->live.frameTime, Tags::Time(tags.older));

    // Written whole and published: the poll takes the new time.
    std::memcpy(block.frameCopy, tags.newer, sizeof tags.newer);
    block.copyTimeTag.Store(block.frameCopy);
    cards.PollCardStatus();
    EXPECT_EQ(cards.Stream(0)->live.frameTime, Tags::Time(tags.newer));
}

}  // namespace
}  // namespace test
