/*
 * Ties the program to the server through shared memory and a thread that collects message codes.
 * The constructor opens the memory and makes the thread suspended; Start lets codes be dispatched.
 * From then on either thread may drain the ring through DispatchQueued, and Dispatch turns the
 * codes into hook calls or a note for the end of the batch. Replies go the other way, as values
 * stored in the write area and the channel blocks. Teardown ends the thread before the memory it
 * refers to.
 */
#include "core/server/ServerLink.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "common/FileNames.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "core/server/ServerEventThread.h"
#include "core/server/SharedMemory.h"
#include "platform/Event.h"
#include "platform/Sleep.h"

namespace core::server {
namespace {

constexpr int kNoClientSlotExitCode = 3;
constexpr std::uint32_t kStopDelayMs = 10;

}  // namespace

hwclientsharebaseclass::hwclientsharebaseclass(bool underServer, int client, ServerLinkHooks hooks,
                                               std::uint8_t statusFlag)
    : underServer_(underServer), client_(client), hooks_(std::move(hooks)) {
    if (!underServer_) return;
    // client_ later indexes per-client arrays in the mapping, such as PlaybackShown[client_], with
    // no further check, so a number outside 0 to kServerClients - 1 ends the process here. _exit
    // runs no destructors or exit handlers.
    if (client_ < 0 || client_ >= kServerClients) {
        common::WriteLogText(
            "NOT ENOUGH PROCESSES DEFINED.  SOFTWARE, ADD A PROCESS,  ABORT PROGRAM", 0);
        common::SpeakerErrorBeep();
        ::_exit(kNoClientSlotExitCode);
    }
    memory_ = std::make_unique<hwsharedmemclass>(client_, static_cast<std::uint32_t>(::getpid()),
                                                 statusFlag);
    SendAlive();
    // Made last, since it refers to *memory_ and calls back into this object. A missing closeAsked
    // hook counts as not closing.
    eventThread_ = std::make_unique<servereventthread>(
        *memory_, [this] { ProcessServerMessages(); },
        [this] { return hooks_.closeAsked && hooks_.closeAsked(); });
}

hwclientsharebaseclass::~hwclientsharebaseclass() {
    if (!underServer_) return;
    platform::Sleep(kStopDelayMs);
    // The thread dispatches into this object: it ends before anything goes.
    eventThread_->Stop();
    eventThread_.reset();
    memory_.reset();
}

bool hwclientsharebaseclass::Linked() const { return memory_ && memory_->HasViews(); }

void hwclientsharebaseclass::Start() {
    if (!eventThread_) return;
    // Set before the thread runs: while started_ is false DispatchQueued returns at once, and a
    // code queued that early would wait in the ring for a later pass.
    started_ = true;
    eventThread_->Resume();
    ProcessServerMessages();
}

// fetch_xor returns the value before the flip: the first call takes up to 500 codes, the second up
// to 10, the third 500 again. Both threads flip the same toggle, so the sizes alternate over all
// calls, not per thread.
void hwclientsharebaseclass::ProcessServerMessages() {
    // Alternating batch sizes let the other dispatcher and the window in between.
    DispatchQueued(batchToggle_.fetch_xor(1) != 0 ? kSmallBatch : kLargeBatch);
}

void hwclientsharebaseclass::StopTakingCodes() {
    if (!eventThread_) return;
    // Refusing comes before draining; the other way round, a code acknowledged between the two
    // steps could stay in the ring.
    eventThread_->StopTaking();
    // Whatever a small batch left in the ring was acknowledged: it goes on now.
    DispatchQueued(ServerMessageRing::kEntries);
}

// Drain holds the ring's lock while the callback runs, and that lock is not recursive, so
// postClose, postCommand and bringToFront must not start another dispatch from inside their call.
// applySizePos is called after the lock is released.
void hwclientsharebaseclass::DispatchQueued(std::uint32_t batch) {
    if (closing_ || Suspended() || !underServer_ || !Linked() || !eventThread_ || !started_) return;
    bool applySizePos = false;
    bool stopped = false;
    eventThread_->Ring().Drain(batch, [&](std::uint32_t code) {
        stopped = !Dispatch(code, applySizePos);
        return !stopped;
    });
    // A close ends the pass here: a size change noted earlier in the batch is dropped and Alive
    // keeps its value.
    if (stopped) return;
    // Codes 1, 1, 6 in one batch give postCommand(6) first and then a single applySizePos.
    if (applySizePos && hooks_.applySizePos) hooks_.applySizePos();
    // Reached with an empty ring too, so a pass that finds no code still marks the program alive.
    StoreByte(memory_->WriteArea()->Alive, 1);
}

bool hwclientsharebaseclass::Dispatch(std::uint32_t code, bool& applySizePos) {
    switch (code) {
        case 0:
        case 2:
            return true;
        case 1:
            applySizePos = true;
            return true;
        case kOrderlyCloseCode:
        case kImmediateCloseCode:
            // The ring is filled with the close, and the other dispatcher may
            // have passed its look at the flag before this one set it: only
            // the first that takes the close posts it.
            if (closing_.exchange(true)) return false;
            if (code == kOrderlyCloseCode) {
                common::WriteLogText("Got Shutdown Command From Server", 0);
                if (hooks_.postClose) hooks_.postClose(0, kOrderlyCloseCode);
            } else {
                common::WriteLogText("Got Immediate Shutdown Command From Server", 0);
                if (hooks_.postClose) hooks_.postClose(1, kImmediateCloseCode);
            }
            return false;
        case 5:
            if (hooks_.bringToFront) hooks_.bringToFront();
            return true;
        default:
            break;
    }
    if (code <= kLastServerCode) {
        common::WriteLogText("Received a mode Server Message ", static_cast<std::int32_t>(code));
        if (hooks_.postCommand) hooks_.postCommand(code);
    } else {
        common::WriteLogText("Received an unknown Server Message, not processed", 0);
    }
    return true;
}

// A non-zero appState counts as alive; without the hook the program counts as not alive. Heartbeat
// moves only while alive.
void hwclientsharebaseclass::SendAlive() {
    if (!underServer_ || !Linked()) return;
    ClientWriteArea* write = memory_->WriteArea();
    const bool alive = hooks_.appState && hooks_.appState() != 0;
    StoreByte(write->Alive, alive ? 1 : 0);
    if (alive) {
        StoreWord(&write->Heartbeat, LoadWord(&write->Heartbeat) + 1);
    } else if (Suspended()) {
        StoreByte(write->Closing, 1);
    }
}

void hwclientsharebaseclass::SignalDataReady(int stream, double time) {
    if (stream < 0 || stream >= kServerStreams || !Linked() || Suspended()) return;
    auto* block =
        reinterpret_cast<std::uint8_t*>(memory_->ProcessArea()) + ChannelBlockOffset(stream);
    // Each stream's counter has one writer, its data-ready thread.
    std::uint8_t* counter = block + cards::kBlockCounterOffset;
    StoreWord(counter, LoadWord(counter) + 1);
    for (std::size_t offset : cards::kBlockTimeOffsets)
        std::memcpy(block + offset, &time, sizeof time);
    // The event comes last, so whoever it wakes finds the new counter and times. A stream without
    // an event still has both stored.
    if (platform::Event* event = memory_->DataEvent(stream)) event->Set();
    std::this_thread::yield();
}

void hwclientsharebaseclass::ReportState(int height, std::int32_t appState, bool playback) {
    if (!underServer_ || !Linked()) return;
    ClientWriteArea* write = memory_->WriteArea();
    // A plain cast would turn a height of -5 into 4294967291; this stores 0 instead.
    StoreWord(&write->Height, static_cast<std::uint32_t>(std::max(height, 0)));
    StoreWord(&write->AppState, static_cast<std::uint32_t>(appState));
    StoreByte(write->Playback, playback ? 1 : 0);
}

PlaceChange hwclientsharebaseclass::ApplyServerSizePos(const WindowPlace& window,
                                                       std::int32_t appState, bool playback) {
    PlaceChange change;
    if (Suspended() || !underServer_ || !Linked()) return change;
    ReportState(window.height, appState, playback);
    const ClientProcessArea* area = memory_->ProcessArea();
    const int left = static_cast<std::int32_t>(LoadWord(&area->Left));
    const int top = static_cast<std::int32_t>(LoadWord(&area->Top));
    // Clamped before the comparison: a server width of 20000 is compared as 16384, so a window
    // already that wide is not asked to move again.
    const int width = std::clamp(static_cast<std::int32_t>(LoadWord(&area->Width)), kMinServerWidth,
                                 kMaxServerWidth);
    if (left != window.left || top != window.top || width != window.width) {
        change = {true, left, top, width};
    }
    const bool minimised = LoadByte(area->Minimised) != 0;
    // Each flag asks only for a change the window still needs, and the two are never both set. A
    // maximised window has `normal` false, so it is restored when the server does not want it
    // minimised.
    change.minimise = minimised && !window.minimised;
    change.restore = !minimised && !window.normal;
    return change;
}

std::uint8_t* hwclientsharebaseclass::StatusArea() const {
    if (!Linked()) return nullptr;
    return reinterpret_cast<std::uint8_t*>(&memory_->ProcessArea()->Status);
}

// The count ends at the first gap: flags 1, 1, 0, 1 give 2.
int hwclientsharebaseclass::PlaybackStreamCount() const {
    if (!Linked()) return 0;
    const std::uint8_t* shown = memory_->ProcessArea()->PlaybackShown[client_];
    int count = 0;
    while (count < kServerStreams && shown[count] != 0) ++count;
    return count;
}

std::string hwclientsharebaseclass::ProjectSetupName(int stream) const {
    if (stream < 0 || stream >= kServerStreams || !Linked()) return {};
    const char* field = memory_->ProcessArea()->ProjectSetupNames[client_][stream];
    // The server may leave the field unterminated; no folder of its text is used.
    return common::ExtractFileBaseName(std::string(field, ::strnlen(field, kProjectNameBytes)));
}

// The server word counts only with another argument after it: "Sarvex8x" alone gives false,
// "Sarvex8x" and "1" give true.
bool IsRunningUnderServer(const std::vector<std::string>& arguments, bool& simStart) {
    constexpr const char* kServerWord = "Sarvex8x";
    const bool underServer = (arguments.size() >= 2 && arguments[0] == kServerWord) ||
                             (arguments.size() >= 3 && arguments[1] == kServerWord);
    common::WriteLogText(std::string("Running Under SARVEX 8x is ") + (underServer ? "YES" : "NO"),
                         0);
    // The size is tested first because begin() + 1 is out of range for an empty list. The word is
    // looked for with or without the server word.
    simStart = arguments.size() >= 2 &&
               std::find(arguments.begin() + 1, arguments.end(), "SIMSTART") != arguments.end();
    if (simStart) common::WriteLogText("Start Simulator is Set ", 0);
    return underServer;
}

}  // namespace core::server
