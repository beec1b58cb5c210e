/*
 * Runs the two range-checked integer prompts against a real QInputDialog and checks what it
 * showed, the value left behind, the flags and the recorded beeps. Answer has to be armed before
 * each prompt call, because the call blocks in the dialog's event loop and the answer comes from a
 * timer firing inside that loop.
 */
#include <gtest/gtest.h>

#include <QInputDialog>
#include <optional>
#include <string>

#include "ModalAnswer.h"
#include "common/Speaker.h"
#include "common/qt/Kelvopromptsunit.h"
#include "platform/Speaker.h"

namespace {

// What the dialog showed, and the answer given to it.
struct Seen {
    QString caption, label, startText;
};

// The callback writes through the reference during the prompt call, so seen must outlive that
// call. A nullopt answer rejects the dialog.
void Answer(Seen& seen, std::optional<QString> typed) {
    test::AnswerNextModal([&seen, typed](QWidget* widget) {
        auto* dialog = qobject_cast<QInputDialog*>(widget);
        ASSERT_NE(dialog, nullptr);
        // Read before the answer is typed, so startText is the text the prompt itself put in.
        seen = {dialog->windowTitle(), dialog->labelText(), dialog->textValue()};
        if (typed) {
            dialog->setTextValue(*typed);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

class PromptDialogTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::SetBeepWaiting(false);
        common::Speaker();
        platform::ClearRecordedBeeps();
    }
    // The setting outlives the fixture, so it is put back for later tests.
    void TearDown() override { platform::SetBeepWaiting(true); }
};

TEST_F(PromptDialogTest, SignedPromptShowsItsRangeAndReadsTheAnswer) {
    const struct {
        std::int32_t value, upper, lower;
        int radix;
        std::optional<QString> typed;  // nullopt: Cancel
        const char* caption;
        const char* startText;
        // A cancel still returns true and is told apart by cancelled alone; false goes with text
        // that was refused, and the value then stays as it was.
        bool result, cancelled, beep;
        std::int32_t after;
    } cases[] = {
        {5, 1024, 1, 10, "", "Input Range 1 - 1024", "", true, false, true, 1},
        {5, 1024, 1, 10, "2k", "Input Range 1 - 1024", "", true, false, true, 1024},
        {5, 1024, 1, 10, "1.5k", "Input Range 1 - 1024", "", false, false, false, 5},
        {5, 1024, 1, 10, "0x1F", "Input Range 1 - 1024", "", true, false, false, 31},
        {5000, 1024, 1, 10, std::nullopt, "Input Range 1 - 1024", "", true, true, true, 1024},
        {255, 1023, 0, -16, "0xFF", "Input Range 0x00000000 - 0x000003FF", "0xFF", true, false,
         false, 255},
        {255, 1023, 0, -16, "1E", "Input Range 0x00000000 - 0x000003FF", "0xFF", true, false, false,
         30},
    };
    for (const auto& c : cases) {
        platform::ClearRecordedBeeps();
        Seen seen;
        Answer(seen, c.typed);
        std::int32_t value = c.value;
        // Starts as the opposite of the expected flag, so a prompt that never writes it fails the
        // row.
        bool cancelled = !c.cancelled;
        const bool result = InputIntegerInRange("Enter the number of Minor Frames per Major Frame",
                                                value, c.upper, c.lower, c.radix, &cancelled);
        const QString what = c.typed ? *c.typed : QString("(cancel)");
        EXPECT_EQ(seen.caption, c.caption) << what.toStdString();
        EXPECT_EQ(seen.label, "Enter the number of Minor Frames per Major Frame");
        EXPECT_EQ(seen.startText, c.startText) << what.toStdString();
        EXPECT_EQ(result, c.result) << what.toStdString();
        EXPECT_EQ(cancelled, c.cancelled) << what.toStdString();
        EXPECT_EQ(value, c.after) << what.toStdString();
        EXPECT_EQ(platform::RecordedBeeps().empty(), !c.beep) << what.toStdString();
    }
}

TEST_F(PromptDialogTest, UnsignedPromptStartsWithItsValue) {
    Seen seen;
    Answer(seen, QString("5000"));
    std::uint32_t value = 5000;
    EXPECT_TRUE(InputUnsignedInRange("Bit rate", value, 4294967295u, 0, 10));
    EXPECT_EQ(seen.caption, "Input Range 0 - 4294967295");
    EXPECT_EQ(seen.startText, "5000");
    EXPECT_EQ(value, 5000u);

    Answer(seen, QString("10k"));
    EXPECT_FALSE(InputUnsignedInRange("Bit rate", value, 4294967295u, 0, 10));
    EXPECT_EQ(value, 5000u);

    // 3000000000 is above the signed 32-bit maximum of 2147483647, so this passes only if the
    // value stays unsigned throughout.
    Answer(seen, QString("3e9"));
    EXPECT_TRUE(InputUnsignedInRange("Bit rate", value, 4294967295u, 0, 10));
    EXPECT_EQ(value, 3000000000u);
    EXPECT_TRUE(platform::RecordedBeeps().empty());
}

}  // namespace
