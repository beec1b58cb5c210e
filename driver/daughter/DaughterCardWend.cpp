// The daughter card's Wend demodulator operations.
#include <cstdint>
#include <string>

#include "common/Clock.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/library/DebugLog.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/NumberTexts.h"
#include "driver/daughter/WendDemod.h"

namespace driver {

namespace {

// Counts all tries of one byte, so a byte is resent once at most.
constexpr int kWendStrobeTries = 2;
constexpr std::uint32_t kResendPauseMs = 10;
// Before the first status read (or after a failed one) no kept status is fresh.
constexpr double kNoWendStatus = 1e9;
constexpr char kDashes[] = "------------------------------------------";

std::string WendCardText(int cardIndex) { return "Wend for card " + std::to_string(cardIndex + 1); }

// Callers build `text` before the flag is tested, so the cost of joining strings is paid even with
// debug logging off.
void DebugLine(const std::string& text) {
    if (gDebugLogging.load()) WriteLogText(text, 0);
}

}  // namespace

void daughtercardclass::CreateWendObject() {
    wend_ = std::make_unique<wenddemodclass>(cardIndex_);
}

// Works like StrobePellBytes and likewise needs the link held by the caller, but the pause and the
// resend line come before the limit test. A byte refused twice therefore costs two 10 ms pauses,
// and the bytes after it are not sent.
bool daughtercardclass::StrobeWendBytes(std::span<const std::uint8_t> bytes) {
    const std::string wendText = WendCardText(cardIndex_);
    DebugLine("Strobe In Commands....");
    for (std::uint8_t byte : bytes) {
        DebugLine("Strobe In Command " + FormatHex(byte, 2, false));
        for (int failures = 1; !StrobeDCardCommand(byte); ++failures) {
            Sleep(kResendPauseMs);
            WriteLogText(wendText + " Invalid bitsync strobe command..resending", 0);
            if (failures == kWendStrobeTries) {
                WriteLogText(wendText + " Invalid bitsync strobe command..NO MORE RESENDS", 0);
                WriteLogText(
                    wendText + " No communication with the bitsync, setting the bitsync invalid",
                    0);
                return false;
            }
        }
    }
    return true;
}

// The limited bit rate is written back into the caller's record, so the caller sees the rate
// really used. That happens only after the link is claimed; simulation and a busy link leave the
// record unchanged.
bool daughtercardclass::SendCompleteWendSetup(setup::WendSetupRecord& setup) {
    if (!wend_) return false;
    if (gSimulateMode.load()) return true;
    // A setup that never reached the demodulator is not taken.
    if (!ClaimLink()) {
        WriteLogText(WendCardText(cardIndex_) + " link still busy, setup not sent", 0);
        return false;
    }
    setup.BitRate = ClampWendBitRate(setup);
    const WendSetupCommand command = wend_->FillInCommandAry(setup);
    if (gDebugLogging.load()) {
        DebugLine(kDashes);
        DebugLine(" WEND SendCompleteWendSetup Routine START");
        wend_->LogSetup();
        DebugLine("FillInCommandAry()....");
    }
    if (!StrobeWendBytes(command)) {
        ReleaseLink();
        return false;
    }
    if (gDebugLogging.load()) {
        DebugLine(kDashes);
        DebugLine(" Wend SendCompleteWendSetup Routine END");
        wend_->LogStatus();
    }
    // Held until the debug status has been logged; the failure exit above releases it separately.
    ReleaseLink();
    return true;
}

bool daughtercardclass::SendWendResetCmd() {
    if (!wend_) return false;
    if (gSimulateMode.load()) return true;
    if (!ClaimLink()) {
        WriteLogText(WendCardText(cardIndex_) + " link still busy, reset not sent", 0);
        return false;
    }
    DebugLine(kDashes);
    DebugLine(" WEND SendWendResetCmd Routine START");
    DebugLine("FillInWendResetCommandAry()....");
    // The reset is a single command byte followed by the end marker, sent with the same retries as
    // a setup.
    const std::uint8_t command[] = {kWendResetCommand, kDaughterCommandEnd};
    if (!StrobeWendBytes(command)) {
        ReleaseLink();
        return false;
    }
    DebugLine(kDashes);
    DebugLine(" Wend SendWendResetCmd Routine END");
    ReleaseLink();
    return true;
}

// Requires an existing Wend object, as wend_ is dereferenced directly. The reference is valid only
// as long as that object lives.
const setup::WendStatusRecord& daughtercardclass::LastWendStatus() const { return wend_->Status(); }

bool daughtercardclass::ReadWendStatus(setup::WendStatusRecord& status) {
    // Taken before the transaction, so the age includes the time the reply took: after a 50 ms
    // exchange the status is already 0.05 s old.
    const std::int64_t started = common::CurrentClock().Counter();
    // Until this read succeeds the kept copy answers nobody.
    wendStatusRead_ = false;
    if (!wend_) return false;
    WendStatusReply reply{};
    // The transaction claims and releases the link itself, also on failure.
    if (!SendCommandSequence(kWendStatusCommand, static_cast<int>(reply.size()), reply.data()))
        return false;
    status = DecodeWendStatus(reply);
    wend_->KeepStatus(status);
    wendStatusCounter_ = started;
    wendStatusRead_ = true;
    return true;
}

double daughtercardclass::SecondsSinceWendStatus() const {
    if (!wendStatusRead_) return kNoWendStatus;
    const common::Clock& clock = common::CurrentClock();
    // Converted before dividing to keep fractions of a second: 2,500,000 ticks at 10,000,000 per
    // second give 0.25, where integer division would give 0.
    return static_cast<double>(clock.Counter() - wendStatusCounter_) /
           static_cast<double>(clock.CounterFrequency());
}

}  // namespace driver
