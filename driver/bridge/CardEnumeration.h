#pragma once

// Counting the installed cards by PCI identity at attach, with the bridge
// EEPROM's mode check, the interrupt check and the log of what was found.

#include <cstdint>
#include <string>

#include "driver/bridge/P9080Bridge.h"

namespace driver {

// Counts the usable cards of the identity (at most maxCount, their records
// in `cards`), checks each card's EEPROM mode into `modes` and, when asked,
// that each card has an interrupt; logs all of it. A card in DOS mode sets
// gNeedsReboot; one whose mode cannot be told is only logged and keeps its
// mode byte. `attention` is left set when a card lacks its interrupt.
int CountInstalledCards(const std::string& cardName, bool checkInterrupts, std::uint32_t vendor,
                        std::uint32_t device, std::uint32_t subVendor, bool& attention,
                        std::uint8_t* modes, int maxCount, CardInfoRecord* cards);

// One log entry per card with its PCI resources; "NO CARDS TO LOG INFO ON" for none.
void LogPciCardInfo(int count, const CardInfoRecord* cards);

// True when EEPROM words 10-12 show a normal mode (mode 0 or 1 into `mode`);
// false in DOS mode, or with `undetermined` set when the words fit no mode
// (`mode` then unchanged).
bool CheckCardDosMode(const P9080Bridge& bridge, std::uint8_t& mode, bool& undetermined);

}  // namespace driver
