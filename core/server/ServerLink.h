#pragma once

// `hwclientsharebaseclass`: the program's link to the Sarvex server. Under
// the server it opens the server's objects, runs the server-event thread,
// dispatches the server's messages to the main window, keeps the heartbeat
// and signals every delivered block. Stand-alone it holds nothing and every
// operation does nothing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/server/ClientAreas.h"

namespace core::server {

class hwsharedmemclass;
class servereventthread;

// What the link asks of the main window. Every one may be called on the
// server-event thread as well as on the main thread.
struct ServerLinkHooks {
    // Posts the close message (WParam 0 orderly, 1 immediate; LParam the code).
    std::function<void(std::uintptr_t wParam, std::intptr_t lParam)> postClose;
    // Posts the controller command message for a code 6-10.
    std::function<void(std::uintptr_t code)> postCommand;
    // Have the GUI thread take the server's size and place, or come to the front.
    std::function<void()> applySizePos;
    std::function<void()> bringToFront;
    std::function<bool()> suspended;
    std::function<std::int32_t()> appState;
    // Whether a close has been asked for outside the window (a termination
    // signal): the server's codes are refused from that moment.
    std::function<bool()> closeAsked;
};

// The main window's place as it is, and what the server's place asks of it.
struct WindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool minimised = false;
    bool normal = true;  // neither minimised nor maximised
};
struct PlaceChange {
    bool move = false;  // take left, top and width
    int left = 0;
    int top = 0;
    int width = 0;
    bool minimise = false;
    bool restore = false;
};

// A width from the server is kept within this range.
inline constexpr int kMinServerWidth = 1;
inline constexpr int kMaxServerWidth = 16'384;
// Dispatch batches alternate between these sizes.
inline constexpr std::uint32_t kLargeBatch = 500;
inline constexpr std::uint32_t kSmallBatch = 10;

class hwclientsharebaseclass {
  public:
    hwclientsharebaseclass(bool underServer, int client, ServerLinkHooks hooks,
                           std::uint8_t statusFlag = 1);
    ~hwclientsharebaseclass();
    hwclientsharebaseclass(const hwclientsharebaseclass&) = delete;
    hwclientsharebaseclass& operator=(const hwclientsharebaseclass&) = delete;

    bool UnderServer() const { return underServer_; }
    // Both of the server's mappings are open.
    bool Linked() const;
    bool Closing() const { return closing_.load(); }

    // The deferred start: messages are dispatched from now on.
    void Start();
    void ProcessServerMessages();
    // The close has begun: no code is taken or acknowledged from now on, and
    // each one taken before has been dispatched (its message posted) when
    // this returns.
    void StopTakingCodes();
    void SendAlive();
    // From a data-ready thread: one more block of the stream is in its
    // channel block.
    void SignalDataReady(int stream, double time);
    // Reports the window's height and the program's state and mode to the
    // server and says how the window should follow the server's place.
    PlaceChange ApplyServerSizePos(const WindowPlace& window, std::int32_t appState, bool playback);
    void ReportState(int height, std::int32_t appState, bool playback);

    // The status area inside the server's mapping; null when not linked.
    std::uint8_t* StatusArea() const;
    // Streams the server shows in playback: counted from stream 0 while its
    // flag is set.
    int PlaybackStreamCount() const;
    // The base name of the stream's project setup file, or empty.
    std::string ProjectSetupName(int stream) const;

  private:
    bool Suspended() const { return hooks_.suspended && hooks_.suspended(); }
    // Dispatches up to `batch` queued codes.
    void DispatchQueued(std::uint32_t batch);
    // Dispatches one code; false stops the batch.
    bool Dispatch(std::uint32_t code, bool& applySizePos);

    bool underServer_;
    int client_;
    ServerLinkHooks hooks_;
    std::atomic<bool> closing_{false};
    std::atomic<bool> started_{false};
    std::atomic<std::uint8_t> batchToggle_{0};
    std::unique_ptr<hwsharedmemclass> memory_;
    std::unique_ptr<servereventthread> eventThread_;
};

// True when the program's arguments (after its own name) name the server:
// "Sarvex8x" first of at least two, or second of at least three. Sets
// `simStart` when any argument from the second on is "SIMSTART". Logs both.
bool IsRunningUnderServer(const std::vector<std::string>& arguments, bool& simStart);

}  // namespace core::server
