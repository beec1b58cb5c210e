// The card client's per-stream set-up: where the stream sits, its daughter
// devices as the open record names them, and the bit-sync library for cards
// with a Tarn.

#include <cstring>

#include "common/ProgramLog.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "platform/Module.h"
#include "platform/Paths.h"

namespace core::cards {
namespace {

constexpr std::int32_t kKindWend = 5;
constexpr std::int32_t kKindTarn = 6;
constexpr std::int32_t kNoBitsyncModel = 7;

// What a daughter kind means for the set-up: whether a progbitsyncclass is made, and the model and
// flag passed to it. The model is not the kind: kind 3 gives model 5 and kind 2 gives model 0.
struct KindRow {
    bool bitsync;
    std::int32_t model;
    bool kind1Or3;
};

// Daughter kinds 1-6 of the open record; anything else carries nothing.
KindRow RowOfKind(std::int32_t kind) {
    switch (kind) {
        case 1:
            return {true, 1, true};
        case 2:
            return {true, 0, false};
        case 3:
            return {true, 5, true};
        case 4:
            return {true, 4, false};
        case kKindTarn:
            return {true, 6, false};
        // Kind 5 (kKindWend) ends here too and gets no bit-sync; InitDaughterDevices tests for it
        // separately.
        default:
            return {false, kNoBitsyncModel, false};
    }
}

// The kind the driver library checks the channel's setups against: the open
// record's model of the channel, as the driver wrote it. A card the open did
// not describe (its block lacks the card word) or a model outside the kinds
// the driver knows leaves the kind unknown.
std::int32_t DriverDaughterKind(const driver::CardOpenCardBlock& fields, std::int32_t channel) {
    const std::int32_t model = channel == 0 ? fields.DaughterModelA : fields.DaughterModelB;
    // Kinds 0 to 6 pass, so 0 is returned as it stands, while -1 or 7 becomes
    // kUnknownDaughterKind.
    if (fields.CardKind != driver::kOpenRecordCardKind || model < 0 || model > kKindTarn) {
        return kUnknownDaughterKind;
    }
    return model;
}

// One channel's fields, so that the code after the A/B choice need not ask for the channel again.
// firmware is filled from the record's HighestInputSource field, option1 from SpecialStatusCapable
// and option2 from ConfidenceCapable.
struct DaughterFields {
    std::int32_t kind;
    std::int32_t firmware;
    std::uint8_t option1;
    std::uint8_t option2;
};

}  // namespace

// Builds the stream's block from the open record, so openRecord_, statusArea_ and streams_[stream]
// must be in place before the call.
void progcardclass::InitDaughterDevices(int stream) {
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    StreamBlock& block = *streams_[stream];
    block.frameCopy = statusArea_->Streams[stream].FrameCopy;
    block.secondChannel = channel != 0 ? 1 : 0;
    setup::SetDecomSetupDefaults(block.decom);
    ledFlash_[stream] = kLedIdle;
    block.cardIndex = static_cast<std::uint32_t>(card);
    // These two are created only for some daughters, so an object left from an earlier pass has to
    // be dropped here; the simulator and IRIG objects below are replaced each time.
    block.bitsync.reset();
    block.wend.reset();

    // A reference, not a copy: the Tarn values written to channel B below land in openRecord_
    // itself, which the simulator's InitFromOpenRecord receives later.
    driver::CardOpenCardBlock& fields = openRecord_.Cards[card];
    // Taken before the Tarn's model is copied to channel B below: the driver
    // keeps the kind it found there.
    block.daughterKind = DriverDaughterKind(fields, channel);
    // The Tarn serves both channels of its card.
    if (channel == 1 && fields.DaughterModelA == kKindTarn) {
        fields.DaughterModelB = fields.DaughterModelA;
        fields.HighestInputSourceB = fields.HighestInputSourceA;
        fields.SpecialStatusCapableB = fields.SpecialStatusCapableA;
        fields.ConfidenceCapableB = fields.ConfidenceCapableA;
        fields.DaughterDetectedB = 1;
    }
    const DaughterFields daughter =
        channel == 0 ? DaughterFields{fields.DaughterModelA, fields.HighestInputSourceA,
                                      fields.SpecialStatusCapableA, fields.ConfidenceCapableA}
                     : DaughterFields{fields.DaughterModelB, fields.HighestInputSourceB,
                                      fields.SpecialStatusCapableB, fields.ConfidenceCapableB};
    const KindRow row = RowOfKind(daughter.kind);
    const std::int32_t cardWord = fields.CardKind;

    if (daughter.kind == kKindTarn) {
        // Must be set before LoadTarnDll, which loads nothing while no card is flagged.
        if (channel == 0) hasTarn_[card] = 1;
        std::string text;
        // A failed load is only logged; the set-up goes on and the bit-sync object is still
        // created. After success the driver module is handed over on channel 0 only, once for the
        // card and not again for its second channel.
        if (!LoadTarnDll(text)) {
            common::LogInfo("TARNDLL Load Failed: - " + text, 1, false);
        } else if (channel == 0) {
            CallTarn(tarnTable_.TarnLoadORVADriver, driverModule_, card);
        }
    }

    if (row.bitsync) {
        block.bitsync = std::make_unique<progbitsyncclass>(*this, stream, cardWord, row.model,
                                                           daughter.firmware, row.kind1Or3,
                                                           daughter.option1, daughter.option2);
        if (block.bitsync->Model4Or5()) {
            std::uint8_t option = 0;
            if (GetFspOption(stream, option)) {
                // The option read from the card counts only while this file exists; without it the
                // bit-sync gets 0.
                block.bitsync->FspOption() =
                    platform::FileExists("\\EnablePellFspMode.txt") ? option : 0;
            }
        }
    } else if (daughter.kind == kKindWend && channel == 0) {
        // Made for channel 0 only, so wend stays null on a card's second channel.
        block.wend = std::make_unique<progwendclass>(*this, stream, cardWord);
    }

    block.simulator = std::make_unique<progsimulatorclass>(*this, stream, cardWord);
    block.simulator->InitFromOpenRecord(stream, card, openRecord_, channel);
    block.simulator->TrackDecomSetup(block.decom);
    block.irig = std::make_unique<progirigclass>(*this, stream, cardWord);

    const driver::CardOpenChannelWords& words = openRecord_.Channels[card][channel].Words;
    block.frameBuffer = platform::ResolveAddress(words.FrameBuffer);
    block.frameEvent = words.FrameEvent;
    block.bufferBytes = words.BufferBytes;
    block.blockBytes = words.BlockBytes;
    block.active = dosMode_ == 0 ? 1 : 0;
    block.threadRunning = false;
}

// True means no failure, not that the library is loaded: it is also returned when no card has a
// Tarn. The text is written only on failure.
bool progcardclass::LoadTarnDll(std::string& text) {
    if (tarnBound_) return true;
    bool anyTarn = false;
    for (std::int32_t card = 0; card < cardCount_ && card < kMaxStreams; ++card) {
        anyTarn = anyTarn || hasTarn_[card] != 0;
    }
    if (!anyTarn) return true;
    const std::string file =
        platform::FileExists("WINDOWS.DBG") ? "TARNIX_V732D.dll" : "TARNIX_V732.dll";
    common::LogInfo("Loading TARNIX DLL " + file, 0, false);
    // Checked ahead of the load so that an absent file gets its own message instead of the general
    // load error.
    if (platform::FindModuleFile(file).empty()) {
        text = "The DLL " + file + " Does NOT exist.  Ensure It exists!!";
        common::LogInfo(text, 0, false);
        return false;
    }
    tarnModule_ = platform::LoadModule(file);
    if (tarnModule_ == platform::kInvalidHandle) {
        text = "Failure to Load TARNIX DLL " + file + platform::ModuleErrorText();
        common::LogInfo(text, 0, false);
        return false;
    }
    // Set only once the module is loaded, so after a failure the next Tarn channel tries again,
    // while after success later calls return at once.
    tarnBound_ = true;
    BindBitsyncDllTable(tarnModule_, tarnTable_);
    common::LogInfo("The DLL " + file + " Loaded Successfully.", 0, false);
    char version[16] = {};
    CallTarn(tarnTable_.TarnGetDllVersion, version);
    // Forces an end to the text, so at most 15 characters are logged; the zeroed buffer gives an
    // empty version if the call writes nothing.
    version[sizeof(version) - 1] = '\0';
    common::LogInfo(std::string("DLL Version = ") + version, 0, false);
    return true;
}

}  // namespace core::cards
