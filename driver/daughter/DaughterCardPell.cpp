// The daughter card's Pell bit-synchronizer operations: the complete setup,
// the FSP modes, input select, lock status and the cached status getters.
#include <algorithm>
#include <atomic>
#include <random>
#include <utility>

#include "common/Clock.h"
#include "driver/daughter/DaughterCard.h"
#include "driver/library/DebugLog.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/NumberTexts.h"
#include "driver/daughter/PellBitsync.h"
#include "driver/daughter/PellCommands.h"

namespace driver {

namespace {

// Bit 0 alone counts as a partial lock. Full lock needs both bits of kFullLockBits, so a status of
// 0x02 without bit 0 is reported as no lock.
constexpr std::uint8_t kLockBit = 0x01;
constexpr std::uint8_t kFullLockBits = 0x03;
constexpr std::uint8_t kControlSelect = 0x0C;
// The two top bits belong to other settings of the register. An input select carries them over
// from the last written value so that choosing a source leaves them as they were.
constexpr std::uint8_t kControlKeptBits = 0xC0;
constexpr int kSelectChecks = 10;
// Both attempt limits count tries per byte, the first one included: 2 allows one resend and 5
// allows four.
constexpr int kSetupStrobeAttempts = 2;
constexpr int kFspStrobeAttempts = 5;

constexpr std::int32_t kLockNone = 0;
constexpr std::int32_t kLockPartial = 1;
constexpr std::int32_t kLockFull = 2;
constexpr std::int32_t kLockLinkBusy = 3;
constexpr std::int32_t kLockNotReady = 4;

// Input source 1-11 as (group, line); others select group 0, line 0.
struct InputLines {
    // Lands in bits 4-5 of the control byte, while line takes bits 0-1, so neither may exceed 3.
    std::uint8_t group;
    std::uint8_t line;
};
constexpr InputLines kInputLines[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1},
                                      {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 2}, {2, 3}};

// One line per field, under the field's name.
void LogSetup(const setup::BitsyncSetupRecord& s) {
    // Widened to 64 bits so that signed and unsigned fields print through one loop without a
    // change of value.
    const std::pair<const char*, std::int64_t> fields[] = {
        {"Model", s.Model},
        {"InputSource", s.InputSource},
        {"InputCode", s.InputCode},
        {"OutputCode", s.OutputCode},
        {"LoopBandwidth", s.LoopBandwidth},
        {"BitRate", s.BitRate},
        {"BitDecisionDetector", s.BitDecisionDetector},
        {"QuickReactMode", s.QuickReactMode},
        {"StartupAutoTestEnabled", s.StartupAutoTestEnabled},
        {"Pattern15Bit", s.Pattern15Bit},
        {"NrzlDcOutputDisabledAtSymbolUnlock", s.NrzlDcOutputDisabledAtSymbolUnlock},
        {"NrzlDcOutputDisabledAtEsNo5Db", s.NrzlDcOutputDisabledAtEsNo5Db},
        {"PcmEncoderOutputDisabledAtSymbolUnlock", s.PcmEncoderOutputDisabledAtSymbolUnlock},
        {"PcmEncoderOutputDisabledAtEsNo5Db", s.PcmEncoderOutputDisabledAtEsNo5Db},
        {"BerTestingEnabled", s.BerTestingEnabled},
        {"ExtBerMode", s.ExtBerMode},
        {"KnownErrorMode", s.KnownErrorMode},
        {"Do90DegClkOut", s.Do90DegClkOut},
    };
    WriteLogText("The Setup Data Used is as follow:", 0);
    for (const auto& [name, value] : fields)
        WriteLogText(std::string(name) + " = " + std::to_string(value), 0);
}

const char* const kDashes = "------------------------------------------";

std::int32_t SimulatedLock() {
    // One generator per thread, so concurrent simulated lock reads need no mutex around its state.
    thread_local std::minstd_rand random(std::random_device{}());
    // A simulated card flips between partial and full lock and never reports that there is none.
    return (random() & 1) != 0 ? kLockFull : kLockPartial;
}

// Hands the cache to `copy`; false without a Pell object.
template <class Copy>
bool FromCache(const pellbitsyncclass* pell, Copy copy) {
    // The early return skips `copy`, so a getter's output argument keeps the caller's value
    // whenever the getter answers false.
    if (pell == nullptr) return false;
    copy(pell->Status());
    return true;
}

}  // namespace

// Builds the Pell object and, for kinds 3 and 4, finds out whether the FSP option is there before
// switching FSP off. The result of that switch is ignored, so a card that does not take the
// command still gets its Pell object.
void daughtercardclass::CreatePellObject() {
    pell_ = std::make_unique<pellbitsyncclass>(cardIndex_, channel_, bridge_, kind_, specialStatus_,
                                               *this);
    if (kind_ != 3 && kind_ != 4) return;
    std::array<std::uint16_t, kPellConfigurationWords> words{};
    const bool read = pell_->ReadConfigurationWords(words);
    // A failed read leaves the earlier shadow words in place. The flag below therefore also tests
    // `read`, or stale words could pass for an installed option.
    if (read) pellShadowA_ = words;
    const std::uint16_t option = pellShadowA_[kPellFspOptionWord];
    // An option word of all zeros or all ones counts as not fitted. This must be set before
    // SetNonFspMode, which asks HasFspOption and would otherwise send nothing.
    pellShadowFlag_ = read && option != 0 && option != 0xFFFF;
    SetNonFspMode();
}

bool daughtercardclass::HasFspOption() const {
    return pell_ != nullptr && IsSecondPellGeneration(kind_) && pellShadowFlag_;
}

// Sends the bytes in order and repeats each one until the card accepts it or `attempts` tries have
// failed. The caller must hold the link, and `attempts` must be at least 1 because the limit is
// tested for equality. The card number is appended straight to `who`, which therefore ends in a
// space.
bool daughtercardclass::StrobePellBytes(std::span<const std::uint8_t> bytes, const std::string& who,
                                        int attempts) {
    const std::string card = who + std::to_string(cardIndex_ + 1);
    for (std::uint8_t byte : bytes) {
        if (gDebugLogging) WriteLogText("Strobe In Command " + FormatHex(byte, 2, false), 0);
        // The failure count starts afresh for each byte. With 2 attempts, a first failure pauses
        // 10 ms and resends, and a second one gives up, leaving the remaining bytes unsent.
        for (int failures = 1; !StrobeDCardCommand(byte); ++failures) {
            if (failures == attempts) {
                WriteLogText(card + " Invalid bitsync strobe command..NO MORE RESENDS", 0);
                WriteLogText(
                    card + " No communication with the bitsync, setting the bitsync invalid", 0);
                return false;
            }
            Sleep(10);
            WriteLogText(card + " Invalid bitsync strobe command..resending", 0);
        }
    }
    return true;
}

// Needs the link to be held already, since both callers claim it around this call and release it
// afterwards. True means the busy bit cleared after the write.
bool daughtercardclass::SelectPellInputLines(std::uint32_t inputSource) {
    const InputLines lines =
        inputSource < std::size(kInputLines) ? kInputLines[inputSource] : kInputLines[0];
    ReadDaughterStatus();
    const auto control =
        static_cast<std::uint8_t>(lines.line | kControlSelect | lines.group << 4 |
                                  (written_[kDaughterStatusRegister] & kControlKeptBits));
    WriteDaughterRegister(kDaughterStatusRegister, control);
    // Ten checks with nine pauses of 10 ms between them give the card roughly 90 ms to finish; one
    // that is still busy then fails the select.
    for (int check = 0; check < kSelectChecks; ++check) {
        if (check > 0) Sleep(10);
        if ((ReadDaughterRegister(kDaughterStatusRegister) & kDaughterStatusBusy) == 0) return true;
    }
    return false;
}

bool daughtercardclass::SelectBitsyncInput(std::uint32_t inputSource) {
    if (pell_ == nullptr) return false;
    if (gSimulateMode) return true;
    if (!ClaimLink()) return false;
    const bool selected = SelectPellInputLines(inputSource);
    // Released whether or not the select worked, so a failure cannot keep other users off the
    // link.
    ReleaseLink();
    return selected;
}

// Clamps and stores the setup, then selects the input and strobes the command bytes under a single
// link claim, so no other link user gets in between. Each failure exit after the claim must
// release the link itself.
bool daughtercardclass::SendCompleteBitsyncSetup(const setup::BitsyncSetupRecord& setup) {
    // Without a Pell object there is nothing to program, which counts as success here, whereas
    // SelectBitsyncInput answers false in the same case.
    if (pell_ == nullptr) return true;
    setup::BitsyncSetupRecord stored = setup;
    // Only the upper end is limited, and only in the local copy; the caller's record stays
    // unchanged.
    stored.BitRate = std::min(stored.BitRate, kPellMaxBitRate);
    // Stored ahead of the simulation check, so a simulated card remembers its setup as well.
    pell_->StoreSetup(stored);
    if (gSimulateMode) return true;
    // A setup that never reached the synchronizer is not taken.
    if (!ClaimLink()) {
        WriteLogText("Bitsync for card " + std::to_string(cardIndex_ + 1) +
                         " link still busy, setup not sent",
                     0);
        return false;
    }

    const std::string card = std::to_string(cardIndex_ + 1);
    WriteLogText(kDashes, 0);
    WriteLogText(" PELL SendCompleteBitsyncSetup Routine START", 0);
    if (gDebugLogging) {
        LogSetup(stored);
        WriteLogText("SetBitsyncInputSource()....", 0);
    }
    // The input source goes through the control register rather than the command bytes, and a card
    // that stays busy here ends the setup before any byte is strobed.
    if (!SelectPellInputLines(stored.InputSource)) {
        WriteLogText("Bitsync for card " + card + " Invalid bitsync source command.", 0);
        WriteLogText("Bitsync for card " + card +
                         " No communication with the bitsync, setting the bitsync invalid",
                     0);
        ReleaseLink();
        return false;
    }
    if (gDebugLogging) WriteLogText("FillInCommandAry()....", 0);
    const PellSetupCommands commands =
        BuildSetupCommands(stored, fpgaVersion_, extendedConfiguration_);
    // Notes made while building the commands are logged even with debug logging off.
    for (std::size_t i = 0; i < commands.noteCount; ++i) WriteLogText(commands.notes[i], 0);
    if (gDebugLogging) WriteLogText("Strobe In Commands....", 0);
    // Only the first `count` bytes are passed on, as the buffer may be larger than the command.
    if (!StrobePellBytes(std::span(commands.bytes.data(), commands.count), "Bitsync for card ",
                         kSetupStrobeAttempts)) {
        ReleaseLink();
        return false;
    }
    // The link is free again before the status reads of the dump need it.
    ReleaseLink();
    if (gDebugLogging) {
        WriteLogText(kDashes, 0);
        WriteLogText(" PELL SendCompleteBitsyncSetup Routine END", 0);
        pell_->DumpStatus();
    }
    // Reached only once every byte was accepted; simulated and failed setups return earlier,
    // without enabling polling or setting the setup time.
    pell_->EnablePolling();
    pell_->SetLastSetupTime(common::LocalTimeOfYearSeconds());
    return true;
}

bool daughtercardclass::SetFspMode(std::uint32_t bitsPerFrame, std::uint32_t fspLength,
                                   std::uint32_t tolerance, std::uint32_t patternHigh,
                                   std::uint32_t patternLow) {
    // Arguments are checked before the simulation test, so a simulated card rejects the same bad
    // values as a real one.
    if (pell_ == nullptr || !ValidFspArguments(bitsPerFrame, fspLength, tolerance)) return false;
    if (gSimulateMode) return true;
    if (!HasFspOption()) return false;
    // The log lines below show this aligned pattern, the one put into the command, which can
    // differ from the two words passed in.
    const std::uint64_t pattern = AlignFspPattern(patternHigh, patternLow);
    const auto command = BuildFspOnCommand(bitsPerFrame, fspLength, tolerance, pattern);
    // One-based card number, passed as the value of each log line.
    const std::int32_t code = cardIndex_ + 1;
    WriteLogText("Setting Pell-FSP MODE.  Data used is as follows:", code);
    WriteLogText("  Bits Per Frame " + std::to_string(bitsPerFrame), code);
    WriteLogText("  FSP Tolerance  " + std::to_string(tolerance), code);
    WriteLogText("  FSP Length     " + std::to_string(fspLength), code);
    WriteLogText(
        "  FSP MSW        " + FormatHex(static_cast<std::uint32_t>(pattern >> 32), 8, false), code);
    WriteLogText("  FSP LSW        " + FormatHex(static_cast<std::uint32_t>(pattern), 8, false),
                 code);
    if (!ClaimLink()) return false;
    if (!StrobePellBytes(command, "FSP Enable -> Daughtercard for card ", kFspStrobeAttempts)) {
        ReleaseLink();
        return false;
    }
    ReadDaughterStatus();
    ReleaseLink();
    // The cached mode changes only after the whole command was accepted, so a failed strobe leaves
    // the previous state standing. SetNonFspMode keeps the same order.
    pell_->SetFspOnCached(true);
    WriteLogText("Setting Pell-FSP MODE Completed", code);
    return true;
}

bool daughtercardclass::SetNonFspMode() {
    if (pell_ == nullptr) return false;
    if (gSimulateMode) return true;
    if (!HasFspOption()) return false;
    const std::int32_t code = cardIndex_ + 1;
    WriteLogText("Setting Pell NON-FSP MODE", code);
    if (!ClaimLink()) return false;
    const std::uint8_t command[] = {kPellFspOffCommand, kDaughterCommandEnd};
    if (!StrobePellBytes(command, "FSP Disable -> Daughtercard for card ", kFspStrobeAttempts)) {
        ReleaseLink();
        return false;
    }
    ReadDaughterStatus();
    ReleaseLink();
    pell_->SetFspOnCached(false);
    WriteLogText("Setting Pell NON-FSP MODE Completed", code);
    return true;
}

// Sets `value` in either case: without an object or an answer it becomes kLockNotReady.
// GetBitsyncLockStatus relies on this, since it ignores the return value.
bool daughtercardclass::QueryPellLock(std::int32_t& value) {
    if (pell_ == nullptr || !pell_->Request(PellRequest::LinkFlags)) {
        value = kLockNotReady;
        return false;
    }
    value = pell_->Status().linkFlags[0] != 0 ? kLockFull : kLockPartial;
    return true;
}

// Takes the lock from the Tarn, the simulation, the synchronizer's own answer or the status
// register, in that order of precedence. A busy link or card is reported through `value` with a
// true return, so callers must look at the code and not just at the result.
bool daughtercardclass::GetBitsyncLockStatus(std::int32_t& value) {
    if (CardHasTarn(cardIndex_) && !gSimulateMode) {
        const bool answered = ReadTarnLockStatus(value);
        if (!answered) value = kLockNone;
        lockStatus_.store(value);
        return answered;
    }
    // The one exit that leaves both `value` and the cached lock untouched.
    if (pell_ == nullptr) return false;
    if (gSimulateMode) {
        value = SimulatedLock();
    } else if (!ClaimLink()) {
        value = kLockLinkBusy;
    } else {
        ReadDaughterStatus();
        const std::uint8_t status = ReadDaughterRegister(kDaughterStatusRegister);
        ReadDaughterStatus();
        // Decoding works on the local copy of the status, so the link is not held any longer than
        // the register reads take.
        ReleaseLink();
        // While the card is busy its lock bits are not evaluated.
        if ((status & kDaughterStatusBusy) != 0) {
            value = kLockNotReady;
        } else if (specialStatus_) {
            // Every fourth read asks the synchronizer; the others answer the cache.
            if ((specialStatusCycle_.fetch_add(1) + 1) % 4 != 0)
                value = lockStatus_.load();
            else
                QueryPellLock(value);
        } else if ((status & kFullLockBits) == kFullLockBits) {
            value = kLockFull;
        } else {
            value = (status & kLockBit) != 0 ? kLockPartial : kLockNone;
        }
    }
    // The cache takes whatever code was reported, including link busy and not ready, and it is
    // what the special-status branch hands out between two queries.
    lockStatus_.store(value);
    return true;
}

// Common entry of the status getters: it signals interest in the status and returns at once, so
// they answer from what is cached now. The pointer stays owned by pell_ and is null without a
// Pell.
pellbitsyncclass* daughtercardclass::PellForStatus() {
    if (pell_ != nullptr) pell_->WantStatus();
    return pell_.get();
}

bool daughtercardclass::GetBitsyncOptions(std::uint8_t& kind2Or4, std::uint8_t& extendedOptions,
                                          std::uint8_t& further) {
    if (PellForStatus() == nullptr) return false;
    kind2Or4 = (kind_ == kDaughterPellV1_20 || kind_ == kDaughterPellV2_20) ? 1 : 0;
    extendedOptions = extendedConfiguration_ ? 1 : 0;
    // Reports the raw flag, without the generation check that HasFspOption adds.
    further = pellShadowFlag_ ? 1 : 0;
    return true;
}

bool daughtercardclass::GetProgrammedBitRate(std::uint32_t& bitRate) {
    // Capturing by reference is fine because FromCache runs the lambda before it returns.
    return FromCache(PellForStatus(), [&](const PellStatus& s) { bitRate = s.bitRate; });
}

bool daughtercardclass::GetProgrammedInputCode(std::uint32_t& code) {
    return FromCache(PellForStatus(), [&](const PellStatus& s) { code = s.inputCode; });
}

bool daughtercardclass::GetProgrammedOutputCode(std::uint32_t& code) {
    return FromCache(PellForStatus(), [&](const PellStatus& s) { code = s.outputCode; });
}

bool daughtercardclass::GetProgrammedLoopBandwidth(std::uint8_t& code) {
    return FromCache(PellForStatus(), [&](const PellStatus& s) { code = s.loopBandwidth; });
}

bool daughtercardclass::GetConfidenceLevel(std::uint32_t& qualityWord) {
    return FromCache(PellForStatus(), [&](const PellStatus& s) { qualityWord = s.qualityWord; });
}

bool daughtercardclass::GetOperationalStatus(std::uint8_t (&flags)[4]) {
    return FromCache(PellForStatus(), [&](const PellStatus& s) {
        // The length comes from the caller's array type, fixed at four by the signature, so the
        // copy cannot overrun the output.
        std::copy_n(s.optionFlags.begin(), std::size(flags), flags);
    });
}

bool daughtercardclass::GetLinkAnalysisStatus(std::uint8_t (&flags)[3]) {
    return FromCache(PellForStatus(), [&](const PellStatus& s) {
        std::copy_n(s.linkFlags.begin(), std::size(flags), flags);
    });
}

bool daughtercardclass::GetBuiltInTest(std::uint8_t (&status)[5]) {
    return FromCache(PellForStatus(), [&](const PellStatus& s) {
        std::copy_n(s.builtInTest.begin(), std::size(status), status);
    });
}

bool daughtercardclass::GetLinkAnalysisBitCount(std::uint32_t& count) {
    return FromCache(PellForStatus(), [&](const PellStatus& s) { count = s.linkBitCount; });
}

bool daughtercardclass::GetLinkAnalysisErrorCount(std::uint32_t& count) {
    return FromCache(PellForStatus(), [&](const PellStatus& s) { count = s.linkErrorCount; });
}

bool daughtercardclass::GetOffsetFrequency(std::string& text) {
    return FromCache(PellForStatus(),
                     [&](const PellStatus& s) { text = PellText(s.offsetFrequency); });
}

bool daughtercardclass::GetEstimatedEsNo(std::string& text) {
    return FromCache(PellForStatus(),
                     [&](const PellStatus& s) { text = PellText(s.estimatedEsNo); });
}

bool daughtercardclass::GetSignalVoltage(std::string& text, std::uint8_t (&flags)[3]) {
    return FromCache(PellForStatus(), [&](const PellStatus& s) {
        text = PellText(s.signalVoltage);
        std::copy_n(s.signalFlags.begin(), std::size(flags), flags);
    });
}

bool daughtercardclass::GetFspCount(std::uint16_t& count) {
    pellbitsyncclass* pell = PellForStatus();
    if (pell == nullptr || !HasFspOption()) return false;
    // One copy serves both the mode test and the count, so the two come from the same status. With
    // FSP off the answer is false and `count` is left alone.
    const PellStatus status = pell->Status();
    if (!status.FspOn()) return false;
    count = status.fspCount;
    return true;
}

}  // namespace driver
