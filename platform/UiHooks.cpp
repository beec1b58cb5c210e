/*
 * Passes message boxes, window messages and log lines to functions that the program installs, and
 * supplies an outcome where none is installed. The functions and the record of unattended boxes
 * share one process-wide structure and one mutex; a request copies its function out under the lock
 * and calls it unlocked. Window messages first turn their handle back into the registered native
 * pointer. With nothing installed, a box gets its default answer, a message is logged and dropped,
 * and a log line goes to standard error.
 */
#include "platform/UiHooks.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// The mutex guards all the other members. An empty function means that nothing is installed.
struct Hooks {
    std::mutex mutex;
    MessageBoxHandler messageBox;
    PostMessageHandler postMessage;
    SendMessageHandler sendMessage;
    PlatformLogSink logSink;
    std::deque<UnattendedBox> unattended;
};

Hooks& TheHooks() {
    static Hooks* hooks = new Hooks;  // boxes may be shown while the process exits
    return *hooks;
}

// Handlers are copied out and called without the lock: a box waits for the
// user, and a handler may itself log or post.
template <class T>
T Copy(T Hooks::*member) {
    Hooks& hooks = TheHooks();
    std::lock_guard lock(hooks.mutex);
    // The copy is complete before the guard unlocks, so a Replace on another thread cannot change
    // it halfway. A caller may therefore still run a handler that has just been replaced.
    return hooks.*member;
}

template <class T>
void Replace(T Hooks::*member, T value) {
    // Locals are destroyed in reverse order, so declaring this before the guard lets captured
    // objects run their destructors unlocked; one that logs would otherwise deadlock on the mutex.
    T old;  // released outside the lock
    Hooks& hooks = TheHooks();
    std::lock_guard lock(hooks.mutex);
    old = std::exchange(hooks.*member, std::move(value));
}

// The pointer is only stored and handed back, never dereferenced or freed here: the window's
// lifetime stays with the program.
class WindowObject final : public KernelObject {
  public:
    explicit WindowObject(void* nativeWindow) : nativeWindow_(nativeWindow) {}
    ObjectKind Kind() const override { return ObjectKind::Window; }
    void* NativeWindow() const { return nativeWindow_; }

  private:
    void* nativeWindow_;
};

// Each style's buttons, in order; 0 past the last.
constexpr int kButtons[][3] = {
    {kIdOk, 0, 0},                    // OK
    {kIdOk, kIdCancel, 0},            // OK, Cancel
    {kIdAbort, kIdRetry, kIdIgnore},  // Abort, Retry, Ignore
    {kIdYes, kIdNo, kIdCancel},       // Yes, No, Cancel
    {kIdYes, kIdNo, 0},               // Yes, No
    {kIdRetry, kIdCancel, 0},         // Retry, Cancel
};

// Style 0x104 masks to 4, the Yes, No row. A value past the table, such as 6, gets the OK row, so
// the result always points at three entries.
const int* ButtonsOf(std::uint32_t style) {
    const std::uint32_t buttons = style & kMbButtonsMask;
    return buttons < std::size(kButtons) ? kButtons[buttons] : kButtons[0];
}

std::string Hex(std::uint64_t value) {
    // The longest result takes 19 characters: "0x", 16 digits and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    Replace(&Hooks::messageBox, std::move(handler));
}

void SetPostMessageHandler(PostMessageHandler handler) {
    Replace(&Hooks::postMessage, std::move(handler));
}

void SetSendMessageHandler(SendMessageHandler handler) {
    Replace(&Hooks::sendMessage, std::move(handler));
}

void SetPlatformLogSink(PlatformLogSink sink) { Replace(&Hooks::logSink, std::move(sink)); }

void WritePlatformLog(const std::string& line) {
    if (auto sink = Copy(&Hooks::logSink)) {
        // Runs without the lock, so several threads can be inside the sink at once.
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

int DefaultMessageBoxAnswer(std::uint32_t style) {
    const int* row = ButtonsOf(style);
    // kMbYesNo with kMbDefButton2 is 0x104: index 1, answer No. With kMbDefButton3 index 2 holds 0
    // in that row, so the answer is the first button, Yes.
    const std::uint32_t defaultButton = (style & kMbDefButtonMask) >> 8;
    return defaultButton < 3 && row[defaultButton] != 0 ? row[defaultButton] : row[0];
}

int CancelMessageBoxAnswer(std::uint32_t style) {
    const int* row = ButtonsOf(style);
    if (std::find(row, row + 3, kIdCancel) != row + 3) return kIdCancel;
    return DefaultMessageBoxAnswer(style);
}

const char* MessageBoxAnswerName(int answer) {
    switch (answer) {
        case kIdOk:
            return "OK";
        case kIdCancel:
            return "CANCEL";
        case kIdAbort:
            return "ABORT";
        case kIdRetry:
            return "RETRY";
        case kIdIgnore:
            return "IGNORE";
        case kIdYes:
            return "YES";
        case kIdNo:
            return "NO";
        default:
            return "?";
    }
}

int ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t style) {
    if (auto handler = Copy(&Hooks::messageBox)) return handler(text, caption, style);

    const int answer = DefaultMessageBoxAnswer(style);
    {
        // This block releases the lock before WritePlatformLog, which takes the same mutex to copy
        // the sink.
        Hooks& hooks = TheHooks();
        std::lock_guard lock(hooks.mutex);
        if (hooks.unattended.size() == kUnattendedBoxCapacity) hooks.unattended.pop_front();
        hooks.unattended.push_back({text, caption, style, answer});
    }
    WritePlatformLog("Message box \"" + caption + "\" (style " + Hex(style) + ", answered " +
                     MessageBoxAnswerName(answer) + "): " + text);
    return answer;
}

Handle RegisterWindow(void* nativeWindow) {
    return AddHandle(std::make_shared<WindowObject>(nativeWindow));
}

void* ResolveWindow(Handle window) {
    auto object = ResolveHandleAs<WindowObject>(window);
    return object ? object->NativeWindow() : nullptr;
}

bool PostWindowMessage(Handle window, std::uint32_t message, std::uintptr_t wParam,
                       std::intptr_t lParam) {
    auto object = ResolveHandleAs<WindowObject>(window);
    // An unknown handle ends here without a log line; only a missing handler is logged.
    if (!object) return false;
    if (auto handler = Copy(&Hooks::postMessage)) {
        return handler(object->NativeWindow(), message, wParam, lParam);
    }
    WritePlatformLog("Window message " + Hex(message) + " to window " + Hex(window) +
                     " dropped: no message handler (wParam " + Hex(wParam) + ", lParam " +
                     std::to_string(lParam) + ")");
    return false;
}

std::intptr_t SendWindowMessage(Handle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
    auto object = ResolveHandleAs<WindowObject>(window);
    if (!object) return 0;
    // The handler waits for the GUI thread, so holding the lock here would deadlock if that thread
    // logged or posted meanwhile. Its result may itself be 0, which the caller cannot tell from a
    // failed delivery.
    if (auto handler = Copy(&Hooks::sendMessage)) {
        return handler(object->NativeWindow(), message, wParam, lParam);
    }
    WritePlatformLog("Window message " + Hex(message) + " to window " + Hex(window) +
                     " not sent: no message handler (wParam " + Hex(wParam) + ", lParam " +
                     std::to_string(lParam) + ")");
    return 0;
}

std::vector<UnattendedBox> UnattendedBoxes() {
    Hooks& hooks = TheHooks();
    std::lock_guard lock(hooks.mutex);
    // Built before the guard unlocks, so the caller owns a consistent copy that later boxes do not
    // change.
    return {hooks.unattended.begin(), hooks.unattended.end()};
}

void ClearUnattendedBoxes() {
    Hooks& hooks = TheHooks();
    std::lock_guard lock(hooks.mutex);
    hooks.unattended.clear();
}

}  // namespace platform
