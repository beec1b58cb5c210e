#pragma once

// Which main-menu items are enabled, visible and checked in a program
// state, and the raw-archive shape's colour: computed without a display,
// applied to the menus by the main window after every state change.

#include <array>
#include <cstdint>
#include <optional>

#include "core/cards/StatusArea.h"

namespace core::mainwindow {

struct MenuStateInputs {
    bool underServer = false;
    bool playback = false;
    int streamCount = 0;  // the card's
    bool archiveOpen = false;
    bool archiving = false;
    // A failed write stopped a stream's archive while archiving was on.
    bool archiveStopped = false;
    std::int32_t openRecordFirstWord = 0;
    bool simulation = false;
    std::int32_t appState = 0;
    // Per stream: whether the driver bypasses DMA; empty when it did not say.
    std::array<std::optional<bool>, cards::kMaxStreams> dmaBypass{};
};

struct MenuState {
    bool aboutVisible = false;
    bool flashLedsEnabled = false;
    bool startAllEnabled = false;
    bool stopAllEnabled = false;
    // MenuViewStatus, MenuIntControl, MenuSetup, MenuDMAUsage, MenuArchive.
    bool liveMenusEnabled = false;
    bool openArchiveEnabled = false;
    bool closeArchiveEnabled = false;
    bool archiveRawDataEnabled = false;
    bool archiveRawDataChecked = false;
    bool archiveShapeVisible = false;
    std::uint32_t archiveShapeColour = 0;
    bool bertVisible = false;
    // MenuFrameDump, MenuFpiDump, MenuDebugFrameDump.
    bool frameDumpEnabled = false;
    // Item i of every per-stream submenu.
    std::array<bool, cards::kMaxStreams> streamItemVisible{};
    // Unset where the driver did not say: the mark stays as it is.
    std::array<std::optional<bool>, cards::kMaxStreams> dmaChecked{};
    // What the card setup windows are told.
    bool setupEditingAllowed = false;
};

class MenuStateRules {
  public:
    // Each call is one refresh: while archiving, the shape's colour
    // alternates between calls.
    MenuState Compute(const MenuStateInputs& in);

  private:
    bool blinkPhase_ = false;
};

}  // namespace core::mainwindow
