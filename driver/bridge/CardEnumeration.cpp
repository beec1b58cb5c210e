/*
 * Finds the installed cards of one PCI identity, logs their resources and checks them in up to two
 * passes, opening one card at a time. The first pass compares three EEPROM words with a rule table
 * to learn the card's mode; the second, run on request, opens each card with its interrupt. Both
 * passes report through the same attention flag, which is cleared between them, so the order of
 * the passes matters.
 */
#include "driver/bridge/CardEnumeration.h"

#include <memory>

#include "driver/bridge/BridgeEeprom.h"
#include "driver/library/DebugLog.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/NumberTexts.h"

namespace driver {

namespace {

constexpr std::int32_t kDashesLogCode = 170313;
constexpr std::int32_t kNeedsAttentionLogCode = 255;

// One known combination of the three words, with the mode it stands for. All three must match, and
// `normal` becomes the result of CheckCardDosMode.
struct EepromModeRule {
    std::uint16_t word11;
    std::uint16_t word12;
    std::uint16_t word10;
    std::uint8_t mode;
    bool normal;
};

// The first matching rule wins; words fitting none leave the mode undetermined.
constexpr EepromModeRule kEepromModeRules[] = {
    {8, 0, 0xFFFE, 0, true},
    {8, 0, 0xFFFC, 1, true},
    {0x800A, 4, 0xFFFF, 1, false},
    {0xC00A, 4, 0xFFFF, 0, false},
};

std::string Dashes() { return std::string(55, '-'); }

// Opens every card in turn and runs the check on it; a card that does not
// open is the check's `missing` call.
template <class Check, class Missing>
void ForEachOpenedCard(int count, const CardInfoRecord* cards, std::uint32_t options, Check check,
                       Missing missing) {
    // Cards are numbered from 1 for the callbacks, so they index their arrays with k - 1.
    for (int k = 1; k <= count; ++k) {
        const CardInfoRecord& info = cards[k - 1];
        std::unique_ptr<P9080Bridge> bridge;
        if (P9080_GetJungoHandle(bridge, options, {info.bus, info.slot, info.function})) {
            check(*bridge, k);
        } else {
            missing(k);
        }
        // Runs after a failed open as well. Each card is closed before the next one is opened, so
        // a check must not keep the bridge reference.
        P9080_Close(bridge);
    }
}

}  // namespace

// The mode is written for a DOS match too, not just for a normal one, so false alone does not mean
// that it is unchanged; `undetermined` tells the two cases apart.
bool CheckCardDosMode(const P9080Bridge& bridge, std::uint8_t& mode, bool& undetermined) {
    undetermined = false;
    const std::uint16_t word10 = ReadPlxEepromWord(bridge, 10);
    const std::uint16_t word11 = ReadPlxEepromWord(bridge, 11);
    const std::uint16_t word12 = ReadPlxEepromWord(bridge, 12);
    for (const EepromModeRule& rule : kEepromModeRules) {
        // Words 0x800A, 4 and 0xFFFF (11, 12, 10) pass over the first two rules and match the
        // third: mode 1, result false, `undetermined` still false.
        if (rule.word11 != word11 || rule.word12 != word12 || rule.word10 != word10) continue;
        mode = rule.mode;
        return rule.normal;
    }
    undetermined = true;
    return false;
}

void LogPciCardInfo(int count, const CardInfoRecord* cards) {
    if (count == 0) {
        WriteLogText("NO CARDS TO LOG INFO ON", 0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        // The index logged here counts from 0, while the messages of CountInstalledCards count
        // from 1: index 0 is its card 1.
        const CardInfoRecord& card = cards[i];
        std::string entry;
        const auto line = [&entry](const std::string& text, std::uint32_t value) {
            entry += text + std::to_string(value) + "\r\n";
        };
        entry += "PCI Card Info for Card Index " + std::to_string(i) + "\r\n";
        line("Bus      ", card.bus);
        line("Slot     ", card.slot);
        line("Function ", card.function);
        entry += "  Physical Info for card ->\r\n";
        line("   NumMemAddresses ", card.memorySpaceCount);
        // Bounded by the array size as well as the reported count: a count of 10 would still log
        // just the 8 entries the record can hold.
        for (std::uint32_t j = 0; j < card.memorySpaceCount && j < kMaxCardMemorySpaces; ++j) {
            const std::string index = "MemIndex(" + std::to_string(j) + ")  ";
            line("      Mem Bytes            " + index, card.memoryBytes[j]);
            line("      Mem Address          " + index, card.kernelAddress[j]);
            line("      Mem Direct           " + index, card.userAddress[j]);
            line("      Mem Physical Address " + index, card.physicalAddress[j]);
        }
        line("      Interrupt     ", card.interruptNumber);
        line("      I/O Address   ", card.ioBase);
        line("      I/O Bytes     ", card.ioBytes);
        WriteLogText(entry, 0);
    }
}

int CountInstalledCards(const std::string& cardName, bool checkInterrupts, std::uint32_t vendor,
                        std::uint32_t device, std::uint32_t subVendor, bool& attention,
                        std::uint8_t* modes, int maxCount, CardInfoRecord* cards) {
    WriteLogText(Dashes(), kDashesLogCode);
    WriteLogText("Counting installed cards for cardname " + cardName, 0);
    WriteLogText("  Vendor ID " + FormatHex(vendor, 4, false), 2270);
    WriteLogText("  Device ID " + FormatHex(device, 4, false), 2271);
    WriteLogText("  Sub Vendor ID " + FormatHex(subVendor, 8, false), 2272);

    const int count = P9080_CountCards(vendor, device, subVendor, maxCount, cards);
    LogPciCardInfo(count, cards);
    // With no cards both checks are skipped, and `attention` and `modes` stay as the caller left
    // them.
    if (count == 0) {
        WriteLogText("  Found 0 Cards Installed", 0);
        if (const std::string error = BridgeLastErrorText(); !error.empty())
            WriteLogText("  Error Found is " + error, 0);
        return 0;
    }

    bool dosMode = false;
    ForEachOpenedCard(
        count, cards, 0,
        [&](const P9080Bridge& bridge, int k) {
            // A card with at most one memory space skips the mode check: its EEPROM is not read
            // and its mode byte keeps the caller's value.
            if (cards[k - 1].memorySpaceCount <= 1) return;
            bool undetermined = false;
            if (CheckCardDosMode(bridge, modes[k - 1], undetermined)) return;
            WriteLogText(undetermined
                             ? " Can't determine Mode (Flat or Page) of Card, Check Error Logs"
                             : "   Card in DOS Mode Consult Factory.",
                         k);
            attention = true;
            // Attention is raised for both outcomes, but only a recognised DOS mode counts towards
            // the reboot. The flag accumulates, so a later card cannot clear it.
            dosMode = dosMode || !undetermined;
        },
        [](int k) { WriteLogText("COULD NOT OPEN CARD " + std::to_string(k) + " See SW", k); });
    if (attention) {
        WriteLogText("Found a card in DOS mode.  You NEED to consult Factory",
                     kNeedsAttentionLogCode);
        // Cleared so that the second pass starts fresh; otherwise a mode problem would be reported
        // below, and to the caller, as an interrupt problem.
        attention = false;
    }
    // Only a card known to be in DOS mode stops the attach for a reboot; words
    // that fit no mode are logged for the operator and the card is served with
    // the mode byte the caller gave it.
    if (dosMode) gNeedsReboot = true;

    std::string total = "  Total cards of this type found is " + std::to_string(count);
    if (!checkInterrupts) {
        WriteLogText(total, 0);
        return count;
    }
    // Opening with the interrupt option is itself the test, so the check on an opened card is
    // empty and the failure callback does the reporting.
    ForEachOpenedCard(
        count, cards, kOpenUseInterrupt, [](const P9080Bridge&, int) {},
        [&attention](int k) {
            WriteLogText("  Cannot find an interrupt for card " + std::to_string(k) +
                             " You Need to fix this problem (see device manager) and reboot",
                         1);
            attention = true;
        });
    // The count still includes the cards that failed this pass; `attention` is what tells the
    // caller about them.
    if (attention) total += "  BUT you need to fix the interrupt problem first";
    WriteLogText(total, 0);
    WriteLogText(Dashes(), 0);
    return count;
}

}  // namespace driver
