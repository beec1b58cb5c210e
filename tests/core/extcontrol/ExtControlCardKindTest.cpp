// A controller's decommutator record (command 13) is held to the limits of
// the card the stream runs on and to the driver library's own rules, as the
// load is: a record the card would refuse or cut is refused with 5 and
// reaches nothing.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "ExtControlFixture.h"
#include "core/app/ControllerCommand.h"
#include "core/extcontrol/ExtControlHandler.h"
#include "setup/DecomSetupRecord.h"

namespace test {
namespace {

using namespace core::extcontrol;

// Card 1: the Tarn on channel A, a 20 MBit Pell on B (the program runs B
// with the Tarn too, but the driver checks B's loads with the Pell's kind).
// Card 2: a 10 MBit Pell. Card 3: counted, but not described by the open.
constexpr int kTarnStream = 0;        // kind 6: the small limits
constexpr int kTarnCardsBStream = 1;  // kind 4: the large limits
constexpr int kSmallPellStream = 2;   // kind 1: the small limits
constexpr int kUnknownStream = 3;     // unknown: the small limits, which every kind has

class ExtControlCardKindTest : public ExtControlTest {
  protected:
    void SetUp() override {
        ExtControlTest::SetUp();
        LoadFakeTarn();
        driver::CardOpenRecord record{};
        SetCard(record, 0, true, 6, 4);
        SetCard(record, 1, false, 1);
        Open(record);
        Fake<fake::SetCards>("FakeSetCards")(3, 0, 0);
        cards_ = &Start();
        ASSERT_EQ(cards_->StreamCount(), 4);
        MakeHandler([] { return core::app::kAppRunning; });
    }
};

// Each case edits the default record: 256 words a minor frame (522 bytes a
// frame), so 62 frames fit the small 32,768-byte block, 251 the large
// 131,072-byte one.
TEST_F(ExtControlCardKindTest, ADecomRecordIsCheckedAgainstTheLimitsOfTheStreamsOwnCard) {
    struct Case {
        const char* name;
        std::function<void(setup::DecomSetupRecord&)> edit;
        bool fitsSmall;  // loads as sent on every kind
        bool fitsLarge;  // loads as sent on kinds 0, 2 and 4
    };
    const Case cases[] = {
        {"256 subframes", [](auto& d) { d.NumSubframes = 256; }, true, true},
        {"257 subframes", [](auto& d) { d.NumSubframes = 257; }, false, true},
        {"8,191 words", [](auto& d) { d.WordsPerFrame = 8191; }, true, true},
        {"8,192 words", [](auto& d) { d.WordsPerFrame = 8192; }, false, true},
        {"62 frames per interrupt", [](auto& d) { d.FramesPerInterrupt = 62; }, true, true},
        {"63 frames per interrupt", [](auto& d) { d.FramesPerInterrupt = 63; }, false, true},
        {"a major frame of 62 subframes",
         [](auto& d) {
             d.bMajorFrameModeEnable = 1;
             d.NumSubframes = 62;
         },
         true, true},
        {"a major frame of 63 subframes",
         [](auto& d) {
             d.bMajorFrameModeEnable = 1;
             d.NumSubframes = 63;
         },
         false, true},
        {"a major frame of 252 subframes",
         [](auto& d) {
             d.bMajorFrameModeEnable = 1;
             d.NumSubframes = 252;
         },
         false, false},
        // The pattern covers words 1 and 2; the ID word is word 3. Counting
        // up, the card's load needs the word clear of the first frame's
        // number as well.
        {"frames numbered up from 1", [](auto& d) { d.FirstFrame = 1; }, true, true},
        {"frames numbered up from 2", [](auto& d) { d.FirstFrame = 2; }, false, false},
        {"frames numbered up from 2, the ID word moved to word 4",
         [](auto& d) {
             d.FirstFrame = 2;
             d.SubFrameIdWord = 4;
         },
         true, true},
        {"frames numbered down from 2",
         [](auto& d) {
             d.FirstFrame = 2;
             d.SubframeDirection = 1;
         },
         true, true},
    };
    struct Stream {
        int number;
        bool large;
    };
    const Stream streams[] = {
        {kTarnStream, false},
        {kTarnCardsBStream, true},
        {kSmallPellStream, false},
        {kUnknownStream, false},
    };
    for (const Stream& s : streams) {
        for (const Case& c : cases) {
            SCOPED_TRACE("stream " + std::to_string(s.number) + ", " + c.name);
            setup::SetDecomSetupDefaults(block_->Decom);
            c.edit(block_->Decom);
            const bool fits = s.large ? c.fitsLarge : c.fitsSmall;
            const auto before =
                std::make_unique<setup::DecomSetupRecord>(cards_->Stream(s.number)->decom);
            ClearCalls();
            EXPECT_EQ(Send(s.number, kCmdWriteDecom), fits ? kAckAccepted : kAckInvalidSetup);
            bool loaded = false;
            for (const auto& call : NewCalls())
                loaded |= call.rfind("OrvaneDecomLoadSetupAndStart", 0) == 0;
            EXPECT_EQ(loaded, fits);
            if (!fits) {
                EXPECT_TRUE(NewCalls().empty()) << "the stream is not even stopped";
                EXPECT_EQ(std::memcmp(&cards_->Stream(s.number)->decom, before.get(),
                                      sizeof(setup::DecomSetupRecord)),
                          0);
            }
        }
    }
    const auto refusals = LogStarting("Ext Ctrl setup refused : ");
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals[0].text, "Ext Ctrl setup refused : Too Many Subframes, Max is 256");
    bool placementRefused = false;
    for (const auto& refusal : refusals)
        placementRefused |=
            refusal.text == "Ext Ctrl setup refused : SfId Word Must be Greater than 3";
    EXPECT_TRUE(placementRefused);
}

}  // namespace
}  // namespace test
