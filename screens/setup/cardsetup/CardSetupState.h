#pragma once

// The card setup window without its window: the pages by kind, the
// "edited since saved" flag and the caption, the file menu (Save, Save As,
// Recall, Export ASCII, Import ASCII), Load All and Set Defaults. The window
// (TMfCardSetupMMIForm) owns the pages and hands them in.
//
// Setup files live in \USER\SERVERFILES\DDBASE\ under the root, record form
// ".BOV", INI form ".AOV"; every path is resolved against the root, never by
// changing the current folder under the program's threads.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/CommandTurn.h"
#include "screens/setup/cardsetup/CardSetupRules.h"
#include "screens/setup/panels/SetupPage.h"
#include "screens/setup/streamcards/StreamCards.h"

namespace screens::cardsetup {

inline constexpr std::int32_t kAppStateRunning = 6;
inline constexpr char kSetupFolder[] = "\\USER\\SERVERFILES\\DDBASE\\";
inline constexpr char kRecordExtension[] = "BOV";
inline constexpr char kAsciiExtension[] = "AOV";
inline constexpr char kProtectedBaseName[] = "DECOMRAWRECORD";
inline constexpr char kProtectedText[] = "Protected File, you cannot overwrite it";
inline constexpr char kSaveFirstText[] = "Setup Edited Without Saving.  Save First?";
inline constexpr char kSaveFirstCaption[] = "SAVE";
inline constexpr char kInvalidFileText[] = "INVALID SETUP FILE..ABORT LOAD";
inline constexpr char kInvalidFileCaption[] = "INVALID FILE";

struct CardSetupEnvironment {
    std::function<std::int32_t()> appState;  // none reads as running
    common::CommandTurn* periodicTurn = nullptr;
    std::function<void()> captionChanged;          // the window shows Caption()
    std::function<void(bool)> showSetupFileMenus;  // the window's ShowSetupFileMenus
    // The stream status window, out of the way while Recall or Import runs:
    // hides it when it is shown and says whether it was; shows it again.
    // None: there is no status window.
    std::function<bool()> hideStatusWindow;
    std::function<void()> showStatusWindow;
};

class CardSetupState {
  public:
    CardSetupState(streamcards::StreamCards& cards, CardSetupEnvironment environment);

    void SetPage(PageKind kind, panels::SetupPage* page);
    panels::SetupPage* Page(PageKind kind) const { return pages_[static_cast<int>(kind)]; }
    streamcards::StreamCards& Cards() { return cards_; }
    std::int32_t AppState() const;

    bool SetupEdited() const { return setupEdited_; }
    void MarkSetupEdited();
    void ClearSetupEdited();
    std::string Caption();
    // The setup folder under the root, resolved.
    static std::string SetupFolder();

    void RefreshAll();
    void Save();
    void SaveAs();
    void Recall() { LoadFile(false); }
    void ImportAscii() { LoadFile(true); }
    void ExportAscii();
    void LoadAll();
    void SetDefaults();

  private:
    template <class Each>
    void ForPages(std::span<const PageKind> order, Each each) const;
    void CaptionChanged();
    void LoadFile(bool ascii);
    // Writes the stream's setup to `name`, which becomes the stream's file
    // only once it is written; then nothing is edited since saved.
    void SaveTo(const std::string& name);
    // A project is loaded: error beep, true.
    bool RefusedInProject() const;
    // The open or save dialog in the setup folder; false when cancelled.
    bool ChooseFile(bool save, const char* extension, std::string& chosen);
    // The protected raw-record file: warning beep and box, true.
    bool RefusedAsProtected(const std::string& path) const;

    streamcards::StreamCards& cards_;
    CardSetupEnvironment env_;
    std::array<panels::SetupPage*, kPageKinds> pages_{};
    bool setupEdited_ = false;
};

}  // namespace screens::cardsetup
