#include "bitsync/links/SharedMemListener.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "bitsync/links/ProcessEnd.h"
#include "platform/Event.h"
#include "platform/Mapping.h"
#include "platform/UiHooks.h"

namespace bitsync {

namespace {

// The listener looks at its stop flag this often while the server is quiet.
constexpr std::uint32_t kListenerPollMs = 100;
// How long a window told to close may take before the process is ended.
constexpr auto kCloseGrace = std::chrono::milliseconds(1000);

std::uint32_t LoadType(std::uint32_t& field) {
    return std::atomic_ref<std::uint32_t>(field).load(std::memory_order_acquire);
}

void StoreType(std::uint32_t& field, std::uint32_t value) {
    std::atomic_ref<std::uint32_t>(field).store(value, std::memory_order_release);
}

}  // namespace

SharedMemNames NamesForLink(int link) {
    const std::string suffix = link == 1 ? "_1" : "";
    return {"fromservertoclient_event" + suffix, kToServerEventName,
            "tarnacknowledge_event" + suffix, kServerMemoryName};
}

Tsharedmem::~Tsharedmem() { Stop(); }

void Tsharedmem::Stop() {
    RequestStop();
    StopAndJoin();
}

bool Tsharedmem::OpenShared(const SharedMemNames& names, std::size_t size, bool openOnly) {
    mapping_ = platform::Mapping::Open(names.mapping);
    if (!mapping_ && !openOnly) mapping_ = platform::Mapping::Create(names.mapping, size).mapping;
    if (!mapping_) {
        errorText_ = "Could not open the mapping " + names.mapping;
        return false;
    }
    // Every offset the link reads lies inside the 64,000 bytes it expects.
    if (mapping_->Size() < sizeof(ShMemBlock)) {
        errorText_ = "The mapping " + names.mapping + " is too small";
        mapping_.reset();
        return false;
    }
    view_ = static_cast<ShMemBlock*>(mapping_->Data());
    fromServer_ = platform::Event::CreateNamed(names.fromServer, false, false).event;
    toServer_ = platform::Event::CreateNamed(names.toServer, false, false).event;
    acknowledge_ = platform::Event::CreateNamed(names.acknowledge, false, false).event;
    if (!fromServer_ || !toServer_) {
        errorText_ = "Could not open the server events";
        return false;
    }
    if (!acknowledge_) {
        errorText_ = "Could not open the acknowledge event";
        return false;
    }
    return true;
}

void Tsharedmem::Run() {
    while (!StopRequested()) {
        if (!fromServer_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (fromServer_->Wait(kListenerPollMs) != platform::WaitResult::Signalled) continue;
        if (StopRequested()) return;
        Dispatch();
    }
}

ClientSharedMem::~ClientSharedMem() { Stop(); }

void ClientSharedMem::Post(std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) const {
    if (window_ != 0 && window_ != platform::kInvalidHandle)
        platform::PostWindowMessage(window_, message, wParam, lParam);
}

// The program's orderly close gets its second; a window still open after
// it is cut short, and so is a client that had no window to close.
void ClientSharedMem::CloseClient() {
    RequestStop();
    const auto windowOpen = [this] { return platform::ResolveWindow(window_) != nullptr; };
    const bool hadWindow = windowOpen();
    Post(kWmClose, 0, 0);
    const auto end = std::chrono::steady_clock::now() + kCloseGrace;
    for (;;) {
        if (hadWindow && !windowOpen()) return;
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EndProcess(kServerCloseExitCode);
}

// A message in the link's slot is handled and the slot set idle; an idle
// (or never used) slot sends the look to the exchange record at the start of
// the view, whose answered request is this client's acknowledgement only
// while it waits for one.
void ClientSharedMem::Dispatch() {
    ShMemBlock* view = View();
    if (view == nullptr) return;
    ShMemMessage& slot = view->messages[link_];
    const std::uint32_t type = LoadType(slot.type);
    switch (type) {
        case kMessageClose:
            StoreType(slot.type, kMessageIdle);
            CloseClient();
            return;
        case kMessageShowParams:
        case kMessageNotTopMost:
        case kMessageForeground: {
            // Bringing the window forward or off the top is the program's
            // part, on the message it receives.
            static constexpr std::uint32_t kPosted[] = {kWmTarnShowParams, kWmTarnNotTopMost,
                                                        kWmTarnForeground};
            StoreType(slot.type, kMessageIdle);
            Post(kPosted[type - kMessageShowParams], slot.wParam,
                 static_cast<std::int32_t>(slot.lParam));
            break;
        }
        case kMessageLoadBitsync:
            // Left set, the slot would hide every later answer.
            StoreType(slot.type, kMessageIdle);
            Post(kWmTarnLoadBitsync, 0, 0);
            break;
        default:
            if (LoadType(view->request.type) == kRequestSetupCopy)
                Post(kWmTarnSetupCopy, reinterpret_cast<std::uintptr_t>(view->setupCopy), 0);
            break;
    }
    if (expecting_.load(std::memory_order_acquire) &&
        LoadType(view->request.type) == kRequestAnswered)
        Acknowledge()->Set();
}

}  // namespace bitsync
