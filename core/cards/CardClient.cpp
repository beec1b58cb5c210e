/*
 * Loads the driver library, opens its cards and numbers their channels as streams, each with its
 * own block and a row in the status area. The constructor runs the steps in a fixed order: bind
 * the library, count and open the cards, allocate the blocks, then lay out the status area and
 * fill the summaries. The open record decides which cards have a second channel, and both the
 * stream count and StreamToCard read it, so their rules must agree. CheckDllCall guards the driver
 * calls by the module handle and the DOS flag. When loading fails the object still exists, with no
 * streams.
 */
#include "core/cards/CardClient.h"

#include <cstring>

#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/IrigAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/Sleep.h"
#include "platform/UiHooks.h"

namespace core::cards {
namespace {

// The log number of lines about the library as a whole, where no single card is meant.
constexpr std::int32_t kGuardLogNumber = 255;

// Both pointers refer to string literals, so a returned choice stays valid without owning
// anything.
struct DriverFileChoice {
    const char* file;
    const char* suffix;
};

// The library's file by the two marker files of the current (root) folder.
DriverFileChoice ChooseDriverFile() {
    // Both markers together are tested first; a test for the 64-bit one alone ahead of it would
    // hide the 64-bit debug library.
    const bool windows64 = platform::FileExists("WINDOWS764.INI");
    const bool debug = platform::FileExists("WINDOWS.DBG");
    if (windows64 && debug) return {"ORVANE_W73264d.dll", "/Debug-64"};
    if (windows64) return {"ORVANE_W73264.dll", "/uSoft-64"};
    if (debug) return {"ORVANE_V732d.dll", "/Debug-32"};
    return {"ORVANE_V732.dll", "/uSoft-32"};
}

}  // namespace

// Defined here, where the adapter headers are included, so the adapters' full types are known when
// a block is built or destroyed.
StreamBlock::StreamBlock() = default;
StreamBlock::~StreamBlock() = default;

// Null hooks fall back to the object's own defaults, so hooks_ is not null. A library that fails
// to load is reported by sound, box and log, and construction goes on with zero cards and streams.
progcardclass::progcardclass(CardClientOptions options, StreamThreadHooks* hooks)
    : options_(std::move(options)), hooks_(hooks != nullptr ? hooks : &defaultHooks_) {
    ClearOpenRecord();
    std::string text;
    if (!LoadCardDll(text)) {
        common::SpeakerErrorBeep();
        platform::Sleep(10);
        common::SpeakerWarningBeep();
        const std::string failed = "The DLL for " + options_.programFileName + " FAILED TO LOAD.";
        platform::ShowMessageBox(failed, "FATAL ERROR", platform::kMbOk);
        common::LogInfo(failed, kGuardLogNumber, false);
    }
    // Busy until the constructor ends, so a poll returns at once instead of reading blocks and
    // rows that are half set up.
    const BusyScope busy(*this);
    // The members themselves are the outputs. On failure the stream count stays 0, and the loops
    // over streams below do nothing.
    ReadDllInfo(cardCount_, streamCount_, dosMode_, simulateMode_);
    hasTarn_.fill(0);
    // This sets statusArea_, which the lines after it dereference.
    AllocStreamBlocks();
    statusArea_->Header.LaidOut = 1;
    statusArea_->Header.StreamCount = streamCount_;
    InitStatusArea();
    // Comes last because InitStatusArea overwrites the rows with defaults.
    for (int stream = 0; stream < streamCount_; ++stream) UpdateStreamSummary(stream);
}

// Takes things down in order: interrupts are disabled while the library is still bound, then the
// module is freed, then the memory goes.
progcardclass::~progcardclass() {
    for (int stream = 0; stream < kMaxStreams; ++stream) {
        if (streams_[stream]) DisableStreamInterrupts(stream);
    }
    CheckDllCall();
    if (driverModule_ != platform::kInvalidHandle) platform::FreeModule(driverModule_);
    driverModule_ = platform::kInvalidHandle;
    // Dropped before the private area, into which it may point. An area supplied through the
    // options belongs to the server and is not freed here.
    statusArea_ = nullptr;
    privateArea_.reset();
    // Adapters go with their blocks; the bit-sync library stays loaded.
    for (auto& block : streams_) block.reset();
}

// Refuses a call when no library is loaded or a card was found in DOS mode, and logs a line at
// each refusal. The DOS flag starts at 0, which lets ReadDllInfo make the very calls that find it
// out.
bool progcardclass::CheckDllCall() {
    if (driverModule_ == platform::kInvalidHandle) {
        common::LogInfo(
            "The DLL for " + options_.programFileName + " is NOT Loaded.  Cannot make call",
            kGuardLogNumber, false);
        return false;
    }
    if (dosMode_ != 0) {
        common::LogInfo("A Card for " + options_.programFileName +
                            " was found in DOS mode.  Cannot make call without reboot of the PC.",
                        kGuardLogNumber, false);
        return false;
    }
    return true;
}

// Counts through the cards, giving each one number and a second one if its daughter channel is on.
// With two channels on card 0 and one on card 1, stream 0 is card 0 channel 0, stream 1 is card 0
// channel 1, and stream 2 is card 1 channel 0. A negative stream ends like one past the last.
void progcardclass::StreamToCard(int stream, std::int32_t& card, std::int32_t& channel) const {
    int next = 0;
    for (std::int32_t i = 0; i < cardCount_; ++i) {
        if (stream == next++) {
            card = i;
            channel = 0;
            return;
        }
        // The mode is tested before the increment, so a card without a daughter uses up no second
        // number.
        if (openRecord_.Cards[i].ChannelMode[1] == 1 && stream == next++) {
            card = i;
            channel = 1;
            return;
        }
    }
    card = cardCount_;
    channel = 0;
}

// Forgets the module handle without freeing it, so a loaded library must be freed before this is
// called.
void progcardclass::ClearOpenRecord() {
    std::memset(&openRecord_, 0, sizeof(openRecord_));
    driverModule_ = platform::kInvalidHandle;
    table_ = CardDllTable{};
}

bool progcardclass::LoadCardDll(std::string& text) {
    const DriverFileChoice choice = ChooseDriverFile();
    const std::string file = choice.file;
    directorySuffix_ = choice.suffix;
    // Looking for the file first lets the text tell a missing library from one that is there but
    // won't load.
    if (platform::FindModuleFile(file).empty()) {
        text = "The DLL " + file + " Does NOT exist.  Ensure It exists!!";
        return false;
    }
    common::LogInfo("Loading ORVA DLL " + file, 0, false);
    driverModule_ = platform::LoadModule(file);
    if (driverModule_ == platform::kInvalidHandle) {
        text = "The DLL " + file + " didn't load. " + platform::ModuleErrorText();
        common::LogInfo(text, 0, false);
        ClearOpenRecord();
        return false;
    }
    BindCardDllTable(driverModule_, table_);
    // A missing Tarn export is logged but does not fail the load; the success text below then
    // replaces this one for the caller.
    if (table_.TarnIsTarnCard == nullptr) {
        text = "Can't Get Proc for TARNIsTarnCardCB";
        common::LogInfo(text, 0, false);
    }
    text = "The DLL " + file + " Loaded Successfully. ";
    common::LogInfo(text, 0, false);
    return true;
}

// Counts the cards, opens them, then counts streams from the open record. The stream count is
// stored at the very end, so each early return leaves it 0.
bool progcardclass::ReadDllInfo(std::int32_t& cardCount, std::int32_t& streamCount,
                                std::uint8_t& dosMode, std::uint8_t& simulateMode) {
    cardCount = 0;
    streamCount = 0;
    dosMode = 0;
    simulateMode = 0;
    if (!CheckDllCall()) return false;
    CallSlot(table_.OrvaneGetSimulateMode, &simulateMode);
    CallSlot(table_.OrvaneGetSharedMemOutput, &sharedMemOutput_);
    CallSlot(table_.OrvaneCountPciCards, &cardCount, &dosMode);
    char version[256] = {};
    CallSlot(table_.OrvaneGetDllVersion, version);
    version[sizeof(version) - 1] = '\0';
    common::LogInfo(std::string("DLL Version = ") + version, 0, false);
    // The open record holds 8 cards.
    if (cardCount > driver::kOpenRecordCards) cardCount = driver::kOpenRecordCards;
    if (cardCount < 0) cardCount = 0;
    // Stored before the test, so that after a DOS card is found CheckDllCall refuses the calls
    // that follow.
    dosMode_ = dosMode;
    if (dosMode != 0) return false;
    cardCount_ = cardCount;
    if (!OpenCards()) return false;
    // One stream per card plus one per daughter: 8 cards with 3 daughters make 11, of which 8 are
    // served and the log names streams 9 to 11, counted from 1.
    std::int32_t streams = cardCount;
    for (std::int32_t card = 0; card < cardCount; ++card) {
        if (openRecord_.Cards[card].ChannelMode[1] == 1) ++streams;
    }
    // Stream blocks and channel blocks are 8; the streams past them are not served.
    if (streams > kMaxStreams) {
        common::LogInfo("The cards have " + std::to_string(streams) + " streams; streams " +
                            std::to_string(kMaxStreams + 1) + " to " + std::to_string(streams) +
                            " are left out (at most " + std::to_string(kMaxStreams) + ")",
                        1, false);
        streams = kMaxStreams;
    }
    streamCount = streams;
    return true;
}

// A result of 1 means the open failed. Any other non-zero result is logged as a warning and the
// cards are used.
bool progcardclass::OpenCards() {
    if (!CheckDllCall()) return false;
    const std::int32_t result = CallSlot(table_.OrvaneOpen, &openRecord_);
    if (result == 1) return false;
    if (result != 0) common::LogInfo("WARNING ", 1, false);
    return true;
}

void progcardclass::AllocStreamBlocks() {
    // A server's area is borrowed and must be large enough for a whole StatusArea; otherwise a
    // private one is created and owned here.
    if (options_.serverStatusArea != nullptr) {
        statusArea_ = reinterpret_cast<StatusArea*>(options_.serverStatusArea);
    } else {
        privateArea_ = std::make_unique<StatusArea>();
        statusArea_ = privateArea_.get();
    }
    for (int stream = 0; stream < streamCount_; ++stream) {
        // The block must be in place before InitDaughterDevices is called for that stream number.
        streams_[stream] = std::make_unique<StreamBlock>();
        InitDaughterDevices(stream);
    }
}

void progcardclass::InitStatusArea() {
    StatusAreaHeader& header = statusArea_->Header;
    BuildStatusFieldNames(header);
    // Every row and stream is cleared, not just those served, so nothing a borrowed area held
    // before shows through.
    std::memset(header.Rows, 0, sizeof(header.Rows));
    std::memset(statusArea_->Streams, 0, sizeof(statusArea_->Streams));
    auto defaults = std::make_unique<setup::DecomSetupRecord>();
    setup::SetDecomSetupDefaults(*defaults);
    for (int stream = 0; stream < streamCount_; ++stream) {
        FillSummaryRow(*defaults, false, header.Rows[stream]);
    }
}

// Copies each block's live values into the shared area; a stream without a block is skipped and
// its area left as it was.
void progcardclass::PublishStatusValues() {
    if (statusArea_ == nullptr) return;
    for (int stream = 0; stream < kMaxStreams; ++stream) {
        const StreamBlock* block = streams_[stream].get();
        if (block == nullptr) continue;
        std::memcpy(statusArea_->Streams[stream].StatusValues, block->live.statusValues,
                    sizeof(block->live.statusValues));
    }
}

void progcardclass::FlashCardLeds(int stream) {
    if (stream < 0 || stream >= streamCount_ || stream >= kMaxStreams) return;
    std::int32_t card = 0;
    std::int32_t channel = 0;
    StreamToCard(stream, card, channel);
    std::int32_t& counter = ledFlash_[stream];
    // Counts 0 to 100 switch the LEDs off on even and on on odd, 101 steps or about 5 seconds at
    // 50 ms. The next step restores normal LEDs and goes idle. Setting 100 gives one last off step
    // before that.
    if (counter < 101) {
        CallSlot(counter % 2 == 0 ? table_.OrvaneSetCardLedsOff : table_.OrvaneSetCardLedsOn, card);
        ++counter;
    } else if (counter != kLedIdle) {
        CallSlot(table_.OrvaneSetCardLedsNormal, card);
        counter = kLedIdle;
    }
}

// Null for a number out of range and for a stream without a block, so callers must test the
// result.
StreamBlock* progcardclass::Stream(int stream) const {
    if (stream < 0 || stream >= kMaxStreams) return nullptr;
    return streams_[stream].get();
}

bool progcardclass::StreamExists(int stream) const { return Stream(stream) != nullptr; }

// With 8 cards open, a stream past the last maps to card 8, one beyond the array; the range test
// answers false for it.
bool progcardclass::CardHasTarn(std::int32_t card) const {
    return card >= 0 && card < kMaxStreams && hasTarn_[card] != 0;
}

void progcardclass::SetTarnInputRouting(int stream, std::int32_t selection) {
    if (stream >= 0 && stream < kMaxStreams) tarnRouting_[stream] = selection;
}

std::int32_t progcardclass::TarnInputRouting(int stream) const {
    return stream >= 0 && stream < kMaxStreams ? tarnRouting_[stream] : 0;
}

std::int32_t progcardclass::LastTarnStatus(int stream) const {
    return stream >= 0 && stream < kMaxStreams ? lastTarnStatus_[stream] : 0;
}

// For a stream past the last, the number logged is the card count plus 1.
void progcardclass::LogCardFailure(const char* text, std::int32_t card) const {
    common::LogInfo(text, card + 1, false);
}

}  // namespace core::cards
