#include "core/extcontrol/ExtControlThread.h"

#include <string>

#include "common/ProgramLog.h"
#include "core/extcontrol/ExtControlMemory.h"
#include "platform/Event.h"
#include "platform/Sleep.h"
#include "platform/Thread.h"

namespace core::extcontrol {
namespace {

constexpr int kIdleMs = 10;
// The event is public: a set meant to stop the thread could wake another
// program's wait instead. The thread waits in slices and looks at its own
// stop flag between them, so the close never touches the event.
constexpr std::uint32_t kStopCheckMs = 50;

void LogUnusableBlock(std::size_t mappingBytes) {
    const std::string why =
        mappingBytes == 0 ? std::string("could not be opened")
                          : "is " + std::to_string(mappingBytes) + " bytes, the block needs " +
                                std::to_string(sizeof(ExtControlBlock));
    common::WriteLogText("Ext Ctrl shared memory " + why + ": no command is taken", 0);
}

}  // namespace

orvaneextcontrolclassthread::orvaneextcontrolclassthread(CommandRunner runner)
    : runner_(std::move(runner)) {
    thread_ = platform::Thread::Create([this](platform::Thread& self) { Run(self); }, true);
}

orvaneextcontrolclassthread::~orvaneextcontrolclassthread() { Terminate(); }

void orvaneextcontrolclassthread::SetWindow(GuiHandOver::Poster window) {
    handOver_ = std::make_unique<GuiHandOver>(std::move(window));
    memory_ = std::make_unique<orvaneextctrlsharedmemclass>();
    if (memory_->Event() == nullptr) {
        memory_.reset();
        return;
    }
    // A controller would wait in vain for its acknowledgements: the operator
    // learns why, once for the run, not once for every command.
    if (memory_->Block() == nullptr) LogUnusableBlock(memory_->MappingBytes());
    ready_ = true;
}

void orvaneextcontrolclassthread::Resume() {
    if (thread_) thread_->Resume();
}

void orvaneextcontrolclassthread::Run(platform::Thread& self) {
    while (!self.StopRequested()) {
        if (!ready_) {
            platform::Sleep(kIdleMs);
            continue;
        }
        const platform::WaitResult woken = memory_->Event()->Wait(kStopCheckMs);
        if (self.StopRequested()) break;
        if (woken == platform::WaitResult::Timeout) continue;
        // A failing wait must not turn into a stream of commands.
        if (woken != platform::WaitResult::Signalled) {
            platform::Sleep(kIdleMs);
            continue;
        }
        handOver_->Run([this] { HandleCommand(); });
    }
}

void orvaneextcontrolclassthread::HandleCommand() {
    if (terminating_ || !memory_ || memory_->Block() == nullptr) return;
    runner_(*memory_->Block());
}

void orvaneextcontrolclassthread::Terminate() {
    if (!thread_) return;
    terminating_ = true;
    thread_->RequestStop();
    if (handOver_) handOver_->Cancel();
    thread_->Join();
    thread_.reset();
    memory_.reset();
}

}  // namespace core::extcontrol
