/*
 * Checks the hooks through which platform code reaches a user interface: message boxes, posted
 * messages and sent messages. Each hook is one installed handler, shared by the whole process, so
 * the fixture clears them all around each test and catches log lines in logged_. With no handler,
 * a box answers by its default button and is logged and recorded, a post fails and a send returns
 * 0, both with a log line. With one installed, window handles are resolved to the native pointer
 * before the handler is called, and its result goes back to the caller.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/UiHooks.h"

namespace platform {
namespace {

// Lines the platform logs are caught; no handlers are installed.
class UiHooksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxHandler({});
        SetPostMessageHandler({});
        SetSendMessageHandler({});
        ClearUnattendedBoxes();
        SetPlatformLogSink([this](const std::string& line) { logged_.push_back(line); });
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        SetPostMessageHandler({});
        SetSendMessageHandler({});
        // The sink holds this fixture's address, so it must go before the fixture does, or a later
        // log line would be written into a destroyed vector.
        SetPlatformLogSink({});
        ClearUnattendedBoxes();
    }

    std::vector<std::string> logged_;
};

// A box given up for a close answers Cancel where it has one (the step that
// showed it unwinds, never retries or saves), else its default button.
TEST_F(UiHooksTest, UnattendedBoxesTakeTheirDefaultButtonAndGivenUpOnesCancel) {
    // A style combines a button set, an icon and a default button; the icon does not affect the
    // answer. A default beyond the last button falls back to the first: kMbYesNo with
    // kMbDefButton3 answers Yes. A set without Cancel keeps its default when given up, so kMbYesNo
    // with kMbDefButton2 gives No both times.
    const struct {
        std::uint32_t style;
        int answer;
        int givenUp;
    } cases[] = {
        {kMbOk, kIdOk, kIdOk},
        {kMbOk | kMbIconStop, kIdOk, kIdOk},
        {kMbOk | kMbDefButton2, kIdOk, kIdOk},  // no second button: the first
        {kMbOkCancel, kIdOk, kIdCancel},
        {kMbOkCancel | kMbDefButton2, kIdCancel, kIdCancel},
        {kMbYesNoCancel | kMbIconQuestion, kIdYes, kIdCancel},
        {kMbYesNoCancel | kMbDefButton2, kIdNo, kIdCancel},
        {kMbYesNoCancel | kMbDefButton3, kIdCancel, kIdCancel},
        {kMbYesNo | kMbIconExclamation, kIdYes, kIdYes},
        {kMbYesNo | kMbDefButton2 | kMbIconInformation, kIdNo, kIdNo},
        {kMbYesNo | kMbDefButton3, kIdYes, kIdYes},
        {kMbAbortRetryIgnore | kMbDefButton3, kIdIgnore, kIdIgnore},
        {kMbRetryCancel, kIdRetry, kIdCancel},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShowMessageBox("text", "CAPTION", c.style), c.answer) << "style " << c.style;
        EXPECT_EQ(DefaultMessageBoxAnswer(c.style), c.answer) << "style " << c.style;
        EXPECT_EQ(CancelMessageBoxAnswer(c.style), c.givenUp) << "style " << c.style;
    }
    // One entry per case, though three functions ran for each: working out an answer neither logs
    // nor records, only showing the box does.
    EXPECT_EQ(UnattendedBoxes().size(), std::size(cases));
    EXPECT_EQ(logged_.size(), std::size(cases));
}

TEST_F(UiHooksTest, UnattendedBoxIsLoggedAndRecorded) {
    const std::string text =
        "Found a card with a problem (probably in DOS mode).  See Error Log\r\nYou Need to REBOOT "
        "the PC";
    EXPECT_EQ(ShowMessageBox(text, "Need to Reboot", kMbOk), kIdOk);

    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "\"Need to Reboot\"", logged_[0]);
    // The text must appear in the log line unchanged, its line break included.
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, text, logged_[0]);
    const auto boxes = UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].caption, "Need to Reboot");
    EXPECT_EQ(boxes[0].style, kMbOk);
    EXPECT_EQ(boxes[0].answer, kIdOk);
}

TEST_F(UiHooksTest, UnattendedRecordKeepsTheNewest) {
    // Ten more boxes than the record holds: "0" to "9" are dropped, "10" becomes the oldest, and
    // the last is capacity + 9.
    for (std::size_t i = 0; i < kUnattendedBoxCapacity + 10; ++i) {
        ShowMessageBox(std::to_string(i), "C", kMbOk);
    }
    const auto boxes = UnattendedBoxes();
    ASSERT_EQ(boxes.size(), kUnattendedBoxCapacity);
    EXPECT_EQ(boxes.front().text, "10");
    EXPECT_EQ(boxes.back().text, std::to_string(kUnattendedBoxCapacity + 9));
}

TEST_F(UiHooksTest, InstalledHandlerShowsTheBox) {
    std::string seenText, seenCaption;
    std::uint32_t seenStyle = 0;
    SetMessageBoxHandler(
        [&](const std::string& text, const std::string& caption, std::uint32_t style) {
            seenText = text;
            seenCaption = caption;
            seenStyle = style;
            // No differs from this style's default, Yes, so the result can only have come from the
            // handler.
            return kIdNo;
        });
    const std::uint32_t style = kMbYesNoCancel | kMbIconQuestion;
    EXPECT_EQ(ShowMessageBox("Setup Edited Without Saving.  Save First?", "SAVE", style), kIdNo);
    EXPECT_EQ(seenText, "Setup Edited Without Saving.  Save First?");
    EXPECT_EQ(seenCaption, "SAVE");
    EXPECT_EQ(seenStyle, style);
    EXPECT_TRUE(logged_.empty());
    EXPECT_TRUE(UnattendedBoxes().empty());

    // An empty function uninstalls the handler, and the same style falls back to its default
    // button and a log line.
    SetMessageBoxHandler({});
    EXPECT_EQ(ShowMessageBox("again", "SAVE", style), kIdYes);
    EXPECT_EQ(logged_.size(), 1u);
}

TEST_F(UiHooksTest, PostsReachTheHandlerWithTheRegisteredWindow) {
    int widget = 0;
    // The handle stands for the address of a plain int: the pointer is only passed along and
    // compared, so no real window is needed.
    const Handle window = RegisterWindow(&widget);
    ASSERT_NE(window, kInvalidHandle);
    EXPECT_EQ(ResolveHandle(window)->Kind(), ObjectKind::Window);
    EXPECT_EQ(ResolveWindow(window), &widget);

    struct Post {
        void* window;
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    std::vector<Post> posts;
    bool accept = true;
    SetPostMessageHandler(
        [&](void* native, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
            posts.push_back({native, message, wParam, lParam});
            return accept;
        });

    // The negative lParam checks that the sign survives the trip to the handler.
    EXPECT_TRUE(PostWindowMessage(window, 0x401, 7, -3));
    accept = false;
    // The handler's refusal becomes the caller's result, yet the message did reach it, so two
    // posts are recorded.
    EXPECT_FALSE(PostWindowMessage(window, 0x402, 0, 0));
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].window, &widget);
    EXPECT_EQ(posts[0].message, 0x401u);
    EXPECT_EQ(posts[0].wParam, 7u);
    EXPECT_EQ(posts[0].lParam, -3);
    EXPECT_EQ(posts[1].message, 0x402u);

    // Not a window: never reaches the handler.
    int other = 0;
    const Handle address = RegisterAddress(&other);
    // The handler would accept again, so the failures that follow come from the handle: one of
    // another kind, an invalid one, and a window already closed. The post count staying at 2
    // confirms it.
    accept = true;
    EXPECT_FALSE(PostWindowMessage(address, 0x401, 0, 0));
    EXPECT_FALSE(PostWindowMessage(kInvalidHandle, 0x401, 0, 0));
    EXPECT_TRUE(CloseHandle(window));
    EXPECT_FALSE(PostWindowMessage(window, 0x401, 0, 0));
    EXPECT_EQ(ResolveWindow(window), nullptr);
    EXPECT_EQ(posts.size(), 2u);
    EXPECT_TRUE(CloseHandle(address));
}

TEST_F(UiHooksTest, PostWithoutHandlerIsLoggedAndFails) {
    int widget = 0;
    const Handle window = RegisterWindow(&widget);
    EXPECT_FALSE(PostWindowMessage(window, 0x4D2, 1, 2));
    ASSERT_EQ(logged_.size(), 1u);
    // The message number is logged in hexadecimal with capital digits.
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "0x4D2", logged_[0]);
    EXPECT_TRUE(CloseHandle(window));
}

TEST_F(UiHooksTest, SendReturnsTheHandlersResultOnlyForWindows) {
    int widget = 0;
    const Handle window = RegisterWindow(&widget);
    int other = 0;
    const Handle address = RegisterAddress(&other);

    // A send without a handler also returns 0, a value a handler could return itself, so the log
    // line is what tells the two apart.
    EXPECT_EQ(SendWindowMessage(window, 0x8002, 3, 200), 0);  // no handler yet
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "0x8002", logged_[0]);

    std::vector<std::intptr_t> lParams;
    SetSendMessageHandler([&](void* native, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) -> std::intptr_t {
        EXPECT_EQ(native, &widget);
        EXPECT_EQ(message, 0x8002u);
        EXPECT_EQ(wParam, 3u);
        // Each send below carries its own lParam, so finding just 100 in the list shows that the
        // calls with 200 and 300, whose handles are not windows, stopped before the handler.
        lParams.push_back(lParam);
        return 42;
    });
    EXPECT_EQ(SendWindowMessage(window, 0x8002, 3, 100), 42);
    EXPECT_EQ(SendWindowMessage(address, 0x8002, 3, 200), 0);
    EXPECT_EQ(SendWindowMessage(kInvalidHandle, 0x8002, 3, 300), 0);
    EXPECT_EQ(lParams, std::vector<std::intptr_t>{100});
    EXPECT_TRUE(CloseHandle(window));
    EXPECT_TRUE(CloseHandle(address));
}

}  // namespace
}  // namespace platform
