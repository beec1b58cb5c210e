// The framed exchange against reply faults, on a fake clock.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "TestLinks.h"
#include "bitsync/protocol/TarnixComm.h"

namespace bitsync::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A parameter-access reply: header echoing 0x1001, then p0-p3.
Bytes ParameterReply(const Bytes& p = {0x00, 0x00, 0x34, 0x12}) { return TarnReply(0x1001, p); }

class ExchangeTest : public ::testing::Test {
  protected:
    void SetUp() override { comm_.Link = &link_; }

    ::test::FakeClock clock_;
    ScriptedLink link_{clock_};
    CTarnix_Comm comm_;
};

TEST_F(ExchangeTest, WritesOneFrameWithHeaderAndPayloadLittleEndian) {
    link_.Queue(ParameterReply());
    std::array<std::uint8_t, 4> p{};
    ASSERT_TRUE(comm_.ReadParameter(0x0006, 0x3400, p));
    EXPECT_EQ(link_.Written(), (Bytes{'E', 0, 0x01, 0x10, 6, 0, 0x06, 0x00, 0x00, 0x34, 0, 0}));
    EXPECT_EQ(p, (std::array<std::uint8_t, 4>{0x00, 0x00, 0x34, 0x12}));
    EXPECT_EQ(comm_.LastExchangeOk, 1);
}

struct ReplyFault {
    const char* name;
    Bytes reply;
    std::int64_t lastByteAtMs;  // when the reply's last byte arrives
    bool succeeds;
};

class ReplyFaultTest : public ExchangeTest, public ::testing::WithParamInterface<ReplyFault> {};

TEST_P(ReplyFaultTest, DecidesTheExchange) {
    const ReplyFault& fault = GetParam();
    if (!fault.reply.empty()) {
        Bytes head(fault.reply.begin(), fault.reply.end() - 1);
        link_.Queue(head);
        link_.Queue({fault.reply.back()}, fault.lastByteAtMs);
    }
    std::array<std::uint8_t, 4> p{};
    EXPECT_EQ(comm_.ReadParameter(0x0006, 0x3400, p), fault.succeeds);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReplyFaultTest,
    ::testing::Values(
        ReplyFault{"Whole", ParameterReply(), 0, true},
        ReplyFault{"Silence", {}, 0, false},
        ReplyFault{"Truncated", Bytes{'E', 0, 0x01, 0x10, 4, 0, 1, 2}, 0, false},
        ReplyFault{"LastByteJustBeforeTheLimit", ParameterReply(), 990, true},
        ReplyFault{"LastByteExactlyAtTheLimit", ParameterReply(), 1000, false},
        ReplyFault{"WrongFirstByte", Bytes{'F', 0, 0x01, 0x10, 4, 0, 0, 0, 0, 0}, 0, false},
        ReplyFault{"WrongEcho", Bytes{'E', 0, 0x00, 0x20, 4, 0, 0, 0, 0, 0}, 0, false}),
    [](const auto& info) { return info.param.name; });

// Milliseconds were taken as ticks x 1000 / frequency, which leaves 64 bits
// once the counter passes 2^63 / 1000 (106.75 days of uptime on the system's
// nanosecond clock): across that point a late reply never timed out.
TEST_F(ExchangeTest, TheReplyLimitHoldsWhereTicksTimesAThousandLeave64Bits) {
    constexpr std::int64_t kWrapTicks = std::numeric_limits<std::int64_t>::max() / 1000;
    clock_.SetCounter(kWrapTicks - ::test::FakeClock::kFrequency / 2);
    link_.Queue(ParameterReply(), 1500);
    std::array<std::uint8_t, 4> p{};
    EXPECT_FALSE(comm_.ReadParameter(0x0006, 0x3400, p));
    EXPECT_GT(clock_.Counter(), kWrapTicks) << "the exchange ran across the point";
}

TEST_F(ExchangeTest, StrayBytesLeftByATimedOutExchangeAreDrainedFirst) {
    // What a late reply left behind would otherwise be read as this reply.
    link_.QueueStray({'E', 0, 0x00, 0x20, 9, 0, 1, 2, 3});
    link_.Queue(ParameterReply({0, 0, 0x78, 0x56}));
    std::array<std::uint8_t, 4> p{};
    ASSERT_TRUE(comm_.ReadParameter(0x0006, 0x3400, p));
    EXPECT_EQ(link_.Drained(), 9);
    EXPECT_EQ(p[2], 0x78);
}

TEST_F(ExchangeTest, AWriteThatFailsReadsNothing) {
    link_.FailWrites();
    link_.Queue(ParameterReply());
    std::array<std::uint8_t, 4> p{};
    EXPECT_FALSE(comm_.ReadParameter(0x0006, 0x3400, p));
    EXPECT_EQ(comm_.LastExchangeOk, 0);
    EXPECT_EQ(p, (std::array<std::uint8_t, 4>{}));
}

TEST_F(ExchangeTest, ACardWithoutALinkFailsEveryExchange) {
    comm_.Link = nullptr;
    EXPECT_FALSE(comm_.Ping());
    EXPECT_FALSE(comm_.ReadCurrentSetup(0));
}

}  // namespace
}  // namespace bitsync::test
