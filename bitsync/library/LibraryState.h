#pragma once

// The library-wide state: one channel object per card index, the links the
// loaders made (never destroyed while the library is loaded).

#include <memory>

#include "bitsync/protocol/TarnixComm.h"

namespace bitsync {

class PcixCom;
class CSerialCom;
class ShMemCom;

inline constexpr int kTarnCards = 8;

// The card's channel object; null for an index outside 0-7.
CTarnix_Comm* CardAt(int card);

// The PCI link of a card index; null before a PCI loader made it.
PcixCom* PciLinkAt(int card);
PcixCom& MakePciLink(int card);

// The one COM-port link and the one shared-memory link; both serve card 0.
void KeepSerialLink(std::unique_ptr<CSerialCom> link);
void KeepShMemLink(std::unique_ptr<ShMemCom> link);
ShMemCom* ShMemLink();

// Forgets every link and cache (the library's unload; tests start afresh).
void ResetLibraryState();

}  // namespace bitsync
