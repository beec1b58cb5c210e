#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace platform {

// Message-box style: buttons in the low four bits, icon in the next four,
// default button in the next; the values are the system's own.
inline constexpr std::uint32_t kMbOk = 0x0;
inline constexpr std::uint32_t kMbOkCancel = 0x1;
inline constexpr std::uint32_t kMbAbortRetryIgnore = 0x2;
inline constexpr std::uint32_t kMbYesNoCancel = 0x3;
inline constexpr std::uint32_t kMbYesNo = 0x4;
inline constexpr std::uint32_t kMbRetryCancel = 0x5;
inline constexpr std::uint32_t kMbIconStop = 0x10;
inline constexpr std::uint32_t kMbIconQuestion = 0x20;
inline constexpr std::uint32_t kMbIconExclamation = 0x30;
inline constexpr std::uint32_t kMbIconInformation = 0x40;
inline constexpr std::uint32_t kMbDefButton2 = 0x100;
inline constexpr std::uint32_t kMbDefButton3 = 0x200;
inline constexpr std::uint32_t kMbButtonsMask = 0xF;
inline constexpr std::uint32_t kMbIconMask = 0xF0;
inline constexpr std::uint32_t kMbDefButtonMask = 0xF00;

// Message-box answers: the button the user chose.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The program shows the box (on its GUI thread, waiting for the answer) and
// returns the chosen button.
using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, std::uint32_t style)>;

// The program delivers a window message to the window a RegisterWindow handle
// stands for; false when it could not be queued.
using PostMessageHandler = std::function<bool(void* nativeWindow, std::uint32_t message,
                                              std::uintptr_t wParam, std::intptr_t lParam)>;

// The program hands a window message to the window's handler on the GUI
// thread, waits until it has run and returns its result.
using SendMessageHandler = std::function<std::intptr_t(
    void* nativeWindow, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)>;

// Where the platform writes lines nobody else shows (unattended boxes,
// undelivered posts). One line per call, without a line end.
using PlatformLogSink = std::function<void(const std::string& line)>;

// Installed once at start; an empty function removes the handler.
ORVANE_PLATFORM_API void SetMessageBoxHandler(MessageBoxHandler handler);
ORVANE_PLATFORM_API void SetPostMessageHandler(PostMessageHandler handler);
ORVANE_PLATFORM_API void SetSendMessageHandler(SendMessageHandler handler);

// An empty sink restores the default, standard error.
ORVANE_PLATFORM_API void SetPlatformLogSink(PlatformLogSink sink);
ORVANE_PLATFORM_API void WritePlatformLog(const std::string& line);

// The answer of the style's default button (the first button when the style
// names a default button it does not have).
ORVANE_PLATFORM_API int DefaultMessageBoxAnswer(std::uint32_t style);

// The answer of a box given up rather than answered (a close asked for ends
// it so, and the step that showed it unwinds): its Cancel button where it has
// one, else its default button.
ORVANE_PLATFORM_API int CancelMessageBoxAnswer(std::uint32_t style);

// "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"; "?" for another value.
ORVANE_PLATFORM_API const char* MessageBoxAnswerName(int answer);

// Shows a box through the handler and returns its answer. Without a handler
// (tests, headless runs) the box is logged, kept in the unattended record and
// answered with its default button at once: it never blocks.
ORVANE_PLATFORM_API int ShowMessageBox(const std::string& text, const std::string& caption,
                                       std::uint32_t style);

// Window handles: the program registers each window that other threads or
// libraries post to; CloseHandle unregisters it.
ORVANE_PLATFORM_API Handle RegisterWindow(void* nativeWindow);
ORVANE_PLATFORM_API void* ResolveWindow(Handle window);

// Queues a message for a registered window through the handler. False for a
// handle that is not a window, and (logged) when no handler is installed.
ORVANE_PLATFORM_API bool PostWindowMessage(Handle window, std::uint32_t message,
                                           std::uintptr_t wParam, std::intptr_t lParam);

// Delivers a message to a registered window and waits for its handler's
// result. 0 for a handle that is not a window, and (logged) when no handler
// is installed.
ORVANE_PLATFORM_API std::intptr_t SendWindowMessage(Handle window, std::uint32_t message,
                                                    std::uintptr_t wParam, std::intptr_t lParam);

// Boxes answered without a handler, newest last; the oldest are dropped.
struct UnattendedBox {
    std::string text;
    std::string caption;
    std::uint32_t style;
    int answer;
};
inline constexpr std::size_t kUnattendedBoxCapacity = 256;
ORVANE_PLATFORM_API std::vector<UnattendedBox> UnattendedBoxes();
ORVANE_PLATFORM_API void ClearUnattendedBoxes();

}  // namespace platform
