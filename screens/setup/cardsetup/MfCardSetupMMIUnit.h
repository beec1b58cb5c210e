#pragma once

// The setup window of one stream: a tool window with a tab per device of
// the stream and a menu bar for its setup files. The main window makes one
// per stream, keeps it for the program's life (closing only hides it) and
// calls the entry points below. A skin over CardSetupState; GUI thread only.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "common/CommandTurn.h"
#include "common/options/OptionsRecord.h"
#include "screens/setup/cardsetup/CardSetupState.h"
#include "screens/setup/panels/SetupPrompts.h"

namespace screens::decom {
class TDecomSetupMMIForm;
}
namespace screens::tarn {
class TarnCard;
}

namespace screens::cardsetup {

inline constexpr int kStayOnTopEntry = 10;
inline constexpr char kTabHint[] = "Select the part of the multifunction card to setup";

// What the window needs from the program beside its stream.
struct CardSetupWindowContext {
    const common::options::OptionsRecord* options = nullptr;  // none: built-in colours
    std::function<std::int32_t()> appState;
    std::function<bool()> closing;                // the program shuts down
    common::CommandTurn* periodicTurn = nullptr;  // the update thread's
    // The program's count of the operator's handlers running: a close that
    // arrives in a handler's prompt, dialog or box waits for it.
    int* handlerDepth = nullptr;
    panels::SetupPrompts* prompts = nullptr;  // none: the program's dialogs
    // The Tarn window's card, on a card with the Tarn; none: an empty page.
    std::function<std::unique_ptr<tarn::TarnCard>()> tarnCard;
    bool underServer = false;                 // the Sarvex server started the program
    // The bit-sync pages' "Quick React Mode": sets the options' flag, saves
    // it and has the card client send it; none: each page keeps its own.
    std::function<void(bool)> setQuickReact;
    // The stream status window around Recall and Import: hidden when shown
    // (true), shown again. None: no status window.
    std::function<bool()> hideStatusWindow;
    std::function<void()> showStatusWindow;
};

class TMfCardSetupMMIForm : public QWidget {
    Q_OBJECT
  public:
    TMfCardSetupMMIForm(QWidget* owner, std::unique_ptr<streamcards::StreamCards> cards,
                        CardSetupWindowContext context);
    ~TMfCardSetupMMIForm() override;

    // Entry points of the main window and the pages.
    void RefreshAllSetupPanels();
    void TabControlChange();
    void ApplySetupColors();
    void ShowSetupFileMenus(bool visible);
    // The live status of the stream, each shown page's in turn.
    void UpdateSetupPanelStatus(const streamcards::SetupStatusSnapshot& status);
    void MarkSetupEdited() { state_.MarkSetupEdited(); }
    void UpdateSetupCaption();
    // Brings up the page of a kind (when the stream has it) and refreshes it.
    void SelectPage(PageKind kind);
    // One page, after its setup was applied from elsewhere: it shows what
    // the card now runs.
    void RefreshSetupPage(PageKind kind);
    // Every page's card work in hand has ended and its result is shown, the
    // work not yet begun dropped, when this returns true (the GUI thread
    // waits for the card meanwhile, until `deadline` at most: false then).
    bool FinishCardWork(panels::PageDeadline deadline);

    // The menu's handlers.
    void MenuSaveClick() { state_.Save(); }
    void MenuSaveAsClick() { state_.SaveAs(); }
    void MenuRecallClick() { state_.Recall(); }
    void MenuExportAsciiClick() { state_.ExportAscii(); }
    void MenuImportAsciiClick() { state_.ImportAscii(); }
    void MenuLoadAllClick() { state_.LoadAll(); }
    void MenuSetDefaultsClick() { state_.SetDefaults(); }

    int Stream() const { return cards_->Stream(); }
    CardSetupState& State() { return state_; }
    panels::SetupPage* Page(PageKind kind) const { return state_.Page(kind); }
    decom::TDecomSetupMMIForm* DecomPage() const { return decomPage_; }

    QMenuBar* MainMenu = nullptr;
    QMenu* MenuFile = nullptr;
    QAction *MenuSave = nullptr, *MenuSaveAs = nullptr, *MenuRecall = nullptr,
            *MenuExportAscii = nullptr, *MenuImportAscii = nullptr, *MenuLoadAll = nullptr,
            *MenuSetDefaults = nullptr;
    QTabWidget* TabControl = nullptr;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void BuildMenus();
    void CreatePages();
    panels::SetupPage* CreateSimulatorPage();
    // The bit-sync, Wend or IRIG page; an empty page for another kind.
    panels::SetupPage* CreateDevicePage(PageKind kind);
    PageKind SelectedKind() const;

    std::unique_ptr<streamcards::StreamCards> cards_;
    CardSetupWindowContext context_;
    std::unique_ptr<panels::SetupPrompts> dialogPrompts_;
    CardSetupState state_;
    decom::TDecomSetupMMIForm* decomPage_ = nullptr;
    std::vector<PageKind> tabKinds_;
    // The file state the decommutator page was last given.
    bool fileStateShown_ = false;
    bool fileMenusVisible_ = false;
    std::string fileStateName_;
};

}  // namespace screens::cardsetup
