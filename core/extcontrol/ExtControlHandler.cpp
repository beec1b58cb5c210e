/*
 * Runs one command from the shared control block against a stream's setup and cards, and answers
 * with an acknowledgement number. HandleCommand is the path through it: it reads the stream and
 * command, passes them through CheckCommand and ValidateSetup, then hands an accepted command to
 * ExtControlCommand. ValidateSetup leaves the record of a write command in a member, and
 * ExtControlCommand takes it from there, so the two must run in that order for the same command.
 * Setups that are loaded or written end in Applied, which brings the stream's summary and its
 * setup page up to date.
 */
#include "core/extcontrol/ExtControlHandler.h"

#include <cstring>

#include "common/ProgramLog.h"
#include "core/app/ControllerCommand.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "core/extcontrol/ExtControlRecords.h"

namespace core::extcontrol {
namespace {

// None asks only for an existing stream: the decommutator record sits in the stream block itself,
// and command 5 loads whichever devices it finds.
enum class Device { None, Bitsync, Wend, Irig };

// The device each command needs, command 1 first.
constexpr Device kNeeds[kLastCmd] = {
    Device::None, Device::Bitsync, Device::Irig, Device::Wend,  // 1-4
    Device::None, Device::None,    Device::None, Device::None,  // 5-8
    Device::None, Device::Bitsync, Device::Irig, Device::Wend,  // 9-12
    Device::None, Device::Bitsync, Device::Irig, Device::Wend,  // 13-16
};

// Relies on the four read commands being numbered without a gap, 9 to 12.
bool IsCopyOut(std::int32_t cmd) { return cmd >= kCmdReadDecom && cmd <= kCmdReadWend; }

template <class Record>
void CopyOut(const void* from, Record& to) {
    std::memcpy(&to, from, sizeof(Record));
}

// The byte count follows the type of the program's record; the block side is an untyped pointer,
// so the compiler will not notice a field of another type.
template <class Record>
void CopyIn(void* to, const Record& from) {
    std::memcpy(to, &from, sizeof(Record));
}

}  // namespace

// `refresh` and `owned` may be empty and are tested before use; `appState` is called untested, so
// it must hold a function. `cards` is kept by reference and must outlive the handler.
ExtControlHandler::ExtControlHandler(cards::progcardclass& cards, StateReader appState,
                                     PageRefresh refresh, StreamOwned owned)
    : cards_(cards),
      appState_(std::move(appState)),
      refresh_(std::move(refresh)),
      owned_(std::move(owned)),
      decom_(std::make_unique<setup::DecomSetupRecord>()) {}

ExtControlHandler::~ExtControlHandler() = default;

// The order of the checks matters: the stream number is proved before CheckCommand looks the
// stream up, and the device before ValidateSetup uses it. The first check that fails decides the
// answer, so a bad decommutator record gets 5 even while a project is loaded.
std::int32_t ExtControlHandler::HandleCommand(ExtControlBlock& block) {
    const std::int32_t stream = ReadField(block.Stream);
    const std::int32_t cmd = ReadField(block.Cmd);
    std::string line = "Got Ext Ctrl Cmd : Stream " + std::to_string(stream) + "  Cmd " +
                       std::to_string(cmd) + "  ";
    std::string refusal;
    std::int32_t ack = kAckAccepted;
    if (stream < 0 || stream >= cards_.StreamCount()) {
        ack = kAckBadStream;
    } else if (!CheckCommand(stream, cmd)) {
        ack = kAckBadCommand;
    } else if (!ValidateSetup(block, stream, cmd, refusal)) {
        ack = kAckInvalidSetup;
    } else if (appState_() == app::kAppProjectLoaded && cmd == kCmdWriteDecom) {
        // Only command 13 is refused for a loaded project; command 1, which reloads the record the
        // stream already has, goes through.
        ack = kAckProjectLoaded;
    } else if (owned_ && owned_(stream)) {
        // Its records are another thread's meanwhile: not even read.
        ack = kAckStreamInBertMode;
        common::WriteLogText(
            "Ext Ctrl Cmd refused : Stream " + std::to_string(stream) + " is in BERT mode", 0);
    }
    if (!refusal.empty()) common::WriteLogText("Ext Ctrl setup refused : " + refusal, 0);
    if (ack != kAckAccepted) {
        WriteField(block.CmdAck, ack);
    } else if (IsCopyOut(cmd)) {
        // The record is in the block before the controller can see the
        // acknowledgement, so it may read it at once.
        ExtControlCommand(block, stream, cmd);
        WriteField(block.CmdAck, ack);
    } else {
        // Acknowledged before it runs: here 1 means the command was accepted, not that its load
        // has finished.
        WriteField(block.CmdAck, ack);
        ExtControlCommand(block, stream, cmd);
    }
    common::WriteLogText(line + "CmdAck " + std::to_string(ack) + "  ", 0);
    return ack;
}

bool ExtControlHandler::CheckCommand(int stream, std::int32_t cmd) const {
    if (cmd < kFirstCmd || cmd > kLastCmd) return false;
    const cards::StreamBlock* block = cards_.Stream(stream);
    if (block == nullptr) return false;
    // Command 10 looks at entry 9, Bitsync. The range check above keeps the index within the
    // sixteen entries.
    switch (kNeeds[cmd - 1]) {
        case Device::Bitsync:
            return block->bitsync != nullptr;
        case Device::Wend:
            return block->wend != nullptr;
        case Device::Irig:
            return block->irig != nullptr;
        case Device::None:
            break;
    }
    return true;
}

// Call only after CheckCommand has passed: the stream and its bitsync are used here without a null
// test. A refused record stays in its member until the next write command of that kind replaces
// it.
bool ExtControlHandler::ValidateSetup(const ExtControlBlock& block, int stream, std::int32_t cmd,
                                      std::string& text) {
    const cards::StreamBlock& target = *cards_.Stream(stream);
    switch (cmd) {
        case kCmdWriteDecom:
            // The check may change the copy: in major frame mode it replaces the frames per
            // interrupt. The changed copy is what command 13 stores.
            CopyOut(&block.Decom, *decom_);
            // Checked against the stream's own card, as the driver will check
            // the load: a record it would refuse or cut never stops the stream.
            return CheckDecomRecord(*decom_, target.daughterKind, text);
        case kCmdWriteBitsync:
            CopyOut(&block.Bitsync, bitsync_);
            return CheckBitsyncRecord(bitsync_, target.bitsync->Model(), text) &&
                   cards_.TarnTakesBitsyncRecord(stream, bitsync_, text);
        case kCmdWriteIrig:
            CopyOut(&block.Irig, irig_);
            return CheckIrigRecord(irig_, text);
        case kCmdWriteWend:
            CopyOut(&block.Wend, wend_);
            return CheckWendRecord(wend_, text);
        default:
            return true;
    }
}

void ExtControlHandler::Applied(int stream, SetupPage page) {
    cards_.UpdateStreamSummary(stream);
    if (refresh_) refresh_(stream, page);
}

// Command 5 applied every device setup the stream has: their pages show it too.
void ExtControlHandler::RefreshDevicePages(int stream, const cards::StreamBlock& target) {
    if (!refresh_) return;
    if (target.irig) refresh_(stream, SetupPage::Irig);
    if (target.bitsync) refresh_(stream, SetupPage::Bitsync);
    if (target.wend) refresh_(stream, SetupPage::Wend);
}

void ExtControlHandler::LoadDecom(int stream) {
    cards_.DisableStreamInterrupts(stream);
    cards_.LoadDecomSetupAndStart(stream);
}

void ExtControlHandler::ExtControlCommand(ExtControlBlock& block, int stream, std::int32_t cmd) {
    cards::StreamBlock& target = *cards_.Stream(stream);
    switch (cmd) {
        case kCmdLoadDecom:
            LoadDecom(stream);
            Applied(stream, SetupPage::Decom);
            break;
        case kCmdLoadBitsync:
            target.bitsync->LoadSetup();
            Applied(stream, SetupPage::Bitsync);
            break;
        case kCmdLoadIrig:
            target.irig->LoadSetup();
            Applied(stream, SetupPage::Irig);
            break;
        case kCmdLoadWend:
            target.wend->LoadSetup();
            Applied(stream, SetupPage::Wend);
            break;
        case kCmdLoadAll:
            // Command 5 is accepted without any device, so each one is tested here. Applied
            // updates the summary once, after the last load.
            LoadDecom(stream);
            if (target.irig) target.irig->LoadSetup();
            if (target.bitsync) target.bitsync->LoadSetup();
            if (target.wend) target.wend->LoadSetup();
            Applied(stream, SetupPage::Decom);
            RefreshDevicePages(stream, target);
            break;
        case kCmdFlushAndStart:
            // Flushed first, so that the flush does not meet frames arriving after the interrupts
            // are enabled.
            cards_.FlushDecomFrameBuffers(stream);
            cards_.EnableStreamInterrupts(stream);
            break;
        case kCmdDumpBuffers:
            cards_.DumpDecomFrameBuffers(stream);
            break;
        case kCmdStart:
            cards_.EnableStreamInterrupts(stream);
            break;
        case kCmdReadDecom:
            CopyIn(&block.Decom, target.decom);
            break;
        case kCmdReadBitsync:
            CopyIn(&block.Bitsync, target.bitsync->Setup());
            break;
        case kCmdReadIrig:
            CopyIn(&block.Irig, target.irig->Setup());
            break;
        case kCmdReadWend:
            CopyIn(&block.Wend, target.wend->Setup());
            break;
        case kCmdWriteDecom:
            // LoadDecom is not used because the record has to be replaced between its two steps:
            // after the interrupts are off and before the load reads it. The simulator, if there
            // is one, follows the new record before the stream starts again.
            cards_.DisableStreamInterrupts(stream);
            target.decom = *decom_;
            if (target.simulator) target.simulator->TrackDecomSetup(target.decom);
            cards_.LoadDecomSetupAndStart(stream);
            Applied(stream, SetupPage::Decom);
            break;
        case kCmdWriteBitsync:
            target.bitsync->TakeSetup(bitsync_);
            Applied(stream, SetupPage::Bitsync);
            break;
        case kCmdWriteIrig:
            // Setup() gives access to the adapter's own record, so the assignment replaces it and
            // LoadSetup then works from the new values.
            target.irig->Setup() = irig_;
            target.irig->LoadSetup();
            Applied(stream, SetupPage::Irig);
            break;
        case kCmdWriteWend:
            target.wend->Setup() = wend_;
            target.wend->LoadSetup();
            Applied(stream, SetupPage::Wend);
            break;
        default:
            break;
    }
}

}  // namespace core::extcontrol
