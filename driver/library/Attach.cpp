/*
 * Builds the card table when the library loads and empties it when it is freed. AttachLibrary
 * opens the log, then the driver, and only then calls AttachCards, which reads the marker files
 * and makes either simulated or real cards. DetachLibrary undoes this in the opposite order. Both
 * sides share the table in Library() and the library-wide flags, and gSimulateMode as set at
 * attach also decides which tear-down runs.
 */
#include "driver/library/Attach.h"

#include <array>
#include <string>

#include "driver/bridge/CardEnumeration.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/kernel/KernelDriver.h"
#include "driver/kernel/KernelPlugInCalls.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
#include "driver/kernel/PlugInRegistration.h"
#include "driver/card/SharedMemOutput.h"
#include "driver/sim/Simulation.h"
#include "driver/library/Utilities.h"
#include "platform/Paths.h"
#include "platform/Sleep.h"
#include "platform/UiHooks.h"

namespace driver {

namespace {

constexpr std::int32_t kDriverOpenCode = 71;
constexpr std::uint32_t kDetachSettleMs = 50;

constexpr const char* kCardName = "ORVANE";
constexpr const char* kPlugInDriverFile = "ORVANU";
constexpr std::uint16_t kPlugInVersion = 9;
constexpr std::uint32_t kVendorId = 0x10B5;
constexpr std::uint32_t kDeviceId = 0x9056;
constexpr std::uint32_t kSubVendorId = 0x0500B00B;

// Attach and detach run on the loading thread only.
bool cardsAttached = false;
// Read by NumberStreams when it makes an output, so names set after the attach do not reach
// outputs already made.
SharedMemNames streamOutputNames;

constexpr const char* kSharedMemModeLine =
    "SHARED MEMORY OUTPUT MODE ->  DATA OUTPUTS THROUGH SHARED MEMORY AS WELL AS NORMAL MODE";

// The lines are joined into one text so that the whole notice reaches the log in a single call.
void WarnDmaOff() {
    const char* const rule = "-------------------------------------------";
    std::string entry = "\r\n";
    for (const std::string& line :
         {std::string(rule), std::string("You have set the flag to disable DMA transfers."),
          std::string("To re-enable the ability to control the use (default is use it) "),
          "you must remove the file " + platform::ToRootPath(kDmaOffMarkerPath), std::string(),
          std::string("It is assumed you know of your PC's affliction with DMA and"),
          std::string("are willing to live with the slower transfer of data and its"),
          std::string("ramifications (like losing data)."), std::string(rule)})
        entry += line + "\r\n";
    WriteLogText(entry, 0);
    SpeakerWarningBeep();
}

// Slots are overwritten without deleting what they point to, so card objects of an earlier attach
// must already have been torn down.
void ClearTables() {
    for (auto& slot : Library().cards) slot.store(nullptr, std::memory_order_release);
    gNumCards = 0;
    FreeSharedMemOutputs();
}

// Touches only channels that exist and report themselves usable, the higher position first. The
// card objects stay in the table for the shutdown that follows.
void DisableChannelInterrupts() {
    for (auto& slot : Library().cards) {
        decomcardclass* card = slot.load(std::memory_order_acquire);
        if (card == nullptr) continue;
        for (int channel = kChannelPositions - 1; channel >= 0; --channel) {
            decomchannelclass* found = card->Channel(channel);
            if (found != nullptr && found->Usable()) found->DisableInterrupts();
        }
    }
}

}  // namespace

std::string SimulationFilePath() {
    return std::string(kHardwareConfigFolder) + kLibraryName + "." + "SIM";
}

std::string DebugMarkerPath() { return std::string(kHardwareConfigFolder) + "debugorva.txt"; }

// The log opens first because its opening clears gDetaching and gSimulateMode. Run after
// AttachCards, it would wipe the simulation flag and DetachCards would take the path for real
// cards.
bool AttachLibrary() {
    OpenDebugLog(kLibraryVersion, kLibraryName, kLogFolder, kLibraryName);
    const bool opened = OpenJungoDriver();
    WriteLogText(std::string("OpenJungoDriver() ") + (opened ? "succeeded." : "failed."),
                 kDriverOpenCode);
    // A refused attach is followed by the detach, which closes the log.
    if (!opened) return false;
    AttachCards();
    cardsAttached = true;
    return true;
}

// The API flag drops first, so guarded exports refuse calls before the cards go. Cards are
// detached only if AttachCards ran, which it does not after a failed driver open. The log closes
// last because DetachCards still writes to it.
void DetachLibrary() {
    gApiOpened = false;
    if (cardsAttached) DetachCards();
    cardsAttached = false;
    CloseDriverHandle();
    CloseDebugLog();
}

std::int32_t ReadSimulatedCardCount(const std::string& simulationFile) {
    if (!DoesFileExist(simulationFile)) return 0;
    std::int32_t count = 0;
    if (!ReadIniValue(platform::ResolveExistingPath(simulationFile), kSimulationSection,
                      kSimulatedCardCountKey, count))
        return 0;
    if (count < 0) return 0;
    // A negative count has already become 0; here 20 becomes 16, while 5 stays 5.
    return count > kMaxSimulatedCardCount ? kMaxSimulatedCardCount : count;
}

// The caller's array must have room for kMaxCards bytes, since all of them are zeroed before the
// count. The reboot flag is cleared first, so the test at the end reflects this count alone.
void CheckCardsForDosMode(std::uint8_t* modes) {
    gNeedsReboot = false;
    gNumCards = 0;
    for (int i = 0; i < kMaxCards; ++i) modes[i] = 0;
    bool attention = false;
    Library().cardInfo = {};
    gNumCards = CountInstalledCards(kCardName, true, kVendorId, kDeviceId, kSubVendorId, attention,
                                    modes, kMaxCards, Library().cardInfo.data());
    if (gNeedsReboot)
        platform::ShowMessageBox(
            "Found a card with a problem (probably in DOS mode).  See Error Log\r\n"
            "You Need to REBOOT the PC",
            "Need to Reboot", platform::kMbOk);
}

void AttachCards() {
    ClearTables();
    const std::string simulationFile = SimulationFilePath();
    gSimulateMode = platform::FileExists(simulationFile);
    const std::int32_t requested = gSimulateMode ? ReadSimulatedCardCount(simulationFile) : 0;
    gDebugLogging = platform::FileExists(DebugMarkerPath());
    gSharedMemOutput = platform::FileExists(kSharedMemMarkerPath);
    gForceDmaOff = platform::FileExists(kDmaOffMarkerPath);
    if (gForceDmaOff) WarnDmaOff();

    // Simulation ends the attach here: no hardware is counted, no plug-in is opened, and the count
    // from the file goes to CreateSimulatedCards.
    if (gSimulateMode) {
        WriteLogText("SIMULATION MODE ->  HARDWARE WRITES NOT MADE, JUST SIMULATED", 0);
        CreateSimulatedCards(requested);
        if (gSharedMemOutput) WriteLogText(kSharedMemModeLine, 0);
        return;
    }

    if (gDebugLogging) WriteLogText("DEBUG LOGGING MODE ->  HARDWARE WRITES WILL BE LOGGED", 0);
    if (gSharedMemOutput) WriteLogText(kSharedMemModeLine, 0);

    std::array<std::uint8_t, kMaxCards> modes{};
    CheckCardsForDosMode(modes.data());
    // The table stays empty here although gNumCards may hold a count. CardAt then answers null,
    // and the tear-down skips the empty slots.
    if (gNeedsReboot) return;

    LibraryState& library = Library();
    OpenPlxLayerAndCheckDriver(library.plugInBridge, kCardName, kPlugInDriverFile, library.plugIn,
                               library.plugInRegistered, kPlugInVersion);
    const int count = gNumCards;
    // Every card is put in the table before the next loop creates any channels, because interrupt
    // callbacks look their card up by slot. The release store pairs with the acquire loads
    // elsewhere, so a reader that sees the pointer also sees the finished object.
    for (int i = 0; i < count; ++i)
        library.cards[static_cast<std::size_t>(i)].store(
            new decomcardclass(i, modes[static_cast<std::size_t>(i)] != 0),
            std::memory_order_release);
    for (int i = 0; i < count; ++i)
        library.cards[static_cast<std::size_t>(i)]
            .load(std::memory_order_acquire)
            ->CreateDecomChannels();
    // Numbering needs the channels made just above, as it passes over positions without a channel
    // object.
    NumberStreams();
    LogCardReport();
}

// Numbers run on across cards without gaps: if card 0 has both channels and card 1 only B, they
// get 0, 1 and 2. Once kMaxStreams numbers are given out, both loops stop and further channels get
// none.
void NumberStreams() {
    int stream = 0;
    for (int i = 0; i < kMaxCards && stream < kMaxStreams; ++i) {
        decomcardclass* card = Library().cards[static_cast<std::size_t>(i)].load();
        if (card == nullptr) continue;
        for (int channel = 0; channel < kChannelPositions && stream < kMaxStreams; ++channel) {
            decomchannelclass* found = card->Channel(channel);
            if (card->ChannelMode(channel) != kChannelPresent || found == nullptr) continue;
            found->SetSharedMemStream(stream);
            if (gSharedMemOutput) CreateSharedMemOutput(stream, streamOutputNames);
            ++stream;
        }
    }
}

void SetStreamOutputNames(const SharedMemNames& names) { streamOutputNames = names; }

void TearDownCardsAndOutputs() {
    LibraryState& library = Library();
    for (auto& slot : library.cards) {
        if (decomcardclass* card = slot.load(std::memory_order_acquire)) card->Shutdown();
    }
    FreeSharedMemOutputs();
    // The exchange empties the slot before the object is deleted, so a lookup during the delete
    // finds null. Deleting the null of an empty slot does nothing.
    for (auto& slot : library.cards) delete slot.exchange(nullptr, std::memory_order_acq_rel);
    gNumCards = 0;
}

// For real cards the order matters. The detaching flag goes up before the pause, which gives
// threads that test it time to see it; then channel interrupts are disabled and the cards torn
// down. The plug-in that handles the card interrupts closes only after that.
void DetachCards() {
    if (gSimulateMode) {
        DestroySimulatedCards();
        return;
    }
    gDetaching = true;
    platform::Sleep(kDetachSettleMs);
    DisableChannelInterrupts();
    TearDownCardsAndOutputs();
    CloseKernelPlugIn(Library().plugInBridge, Library().plugIn);
    Library().plugInRegistered = false;
    WriteLogText("DllDetatch Success", 0);
}

}  // namespace driver
