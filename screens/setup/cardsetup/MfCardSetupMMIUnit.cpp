/*
 * Puts the card setup window on screen: a menu bar over a tab widget with one page for each device
 * of the stream. Menu clicks pass a closing check and go to handlers of the form, while the edited
 * flag, the caption text and the page table sit in state_, which calls back here to redraw the
 * title and the file menus. tabKinds_ runs parallel to the tabs and turns a tab index into a page
 * kind. Menus must be built before the pages, and the pages before the first ShowSetupFileMenus,
 * since each step uses what the one before it made.
 */
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"

#include <QEvent>
#include <QVBoxLayout>

#include "screens/setup/bitsync/BitsyncSetupMMIUnit.h"
#include "screens/setup/cardsetup/EmptySetupPage.h"
#include "screens/setup/decom/DecomSetupMMIUnit.h"
#include "screens/setup/decom/DecomTexts.h"
#include "screens/setup/irig/IrigSetupMMIUnit.h"
#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/PanelWidgets.h"
#include "screens/setup/simulator/SimSetupMMIUnit.h"
#include "screens/setup/simulator/UserDefWaveUnit.h"
#include "screens/setup/tarn/TarnSetupUnit.h"
#include "screens/setup/wend/WendSetupMMIUnit.h"

namespace screens::cardsetup {
namespace {

constexpr int kLeft = 200;
constexpr int kTop = 200;
constexpr int kClientWidth = 731;
constexpr int kClientHeight = 540;
constexpr int kFontPoints = 8;

}  // namespace

// state_ gets *cards_ and callbacks into this window before any menu or page exists. That works
// because its constructor just stores them; the first call back comes from the end of the body
// below.
TMfCardSetupMMIForm::TMfCardSetupMMIForm(QWidget* owner,
                                         std::unique_ptr<streamcards::StreamCards> cards,
                                         CardSetupWindowContext context)
    : QWidget(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      cards_(std::move(cards)),
      context_(std::move(context)),
      state_(*cards_, CardSetupEnvironment{context_.appState, context_.periodicTurn,
                                           [this] { UpdateSetupCaption(); },
                                           [this](bool visible) { ShowSetupFileMenus(visible); },
                                           context_.hideStatusWindow, context_.showStatusWindow}) {
    setObjectName("MfCardSetupMMIForm");
    // 1-2
    move(kLeft, kTop);
    resize(kClientWidth, kClientHeight);
    QFont small = font();
    small.setPointSize(kFontPoints);
    setFont(small);
    setAutoFillBackground(true);
    panels::PaintWidget(this, panels::kNavy, panels::kWhite);
    // The flag is set while the window is still hidden, because Qt hides a shown window when its
    // flags change.
    if (context_.options != nullptr &&
        context_.options->ServerHardwareStayOnTopAry[kStayOnTopEntry]) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // Without prompts from the caller the window makes and owns a set. The pointer goes back into
    // context_ before CreatePages runs, so the pages that take prompts share this one set and need
    // no fallback of their own.
    if (context_.prompts == nullptr) {
        dialogPrompts_ = std::make_unique<panels::DialogPrompts>();
        context_.prompts = dialogPrompts_.get();
    }
    BuildMenus();
    // 3-5
    CreatePages();
    TabControl->setCurrentIndex(0);
    // Connected after the pages are in: adding the first tab makes it current and emits
    // currentChanged, which would run TabControlChange while the other pages are still missing.
    connect(TabControl, &QTabWidget::currentChanged, this, [this] { TabControlChange(); });
    // 6
    ShowSetupFileMenus(state_.AppState() == kAppStateRunning);
    // Also writes the first window title, through the captionChanged callback.
    state_.ClearSetupEdited();
}

// Left to QWidget, the child pages would be deleted after this class's members, when the
// StreamCards object and the prompts they were given are already gone.
TMfCardSetupMMIForm::~TMfCardSetupMMIForm() {
    // The pages go first: they use the stream's operations.
    delete TabControl;
    TabControl = nullptr;
}

void TMfCardSetupMMIForm::BuildMenus() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    MenuFile = MainMenu->addMenu("File");
    // Makes one menu action. With a null menu it goes straight on the bar, as Load All and Set
    // Defaults do. Every click takes the same path: ignored once the window is closing, otherwise
    // run inside a HandlerScope on the handlerDepth that the pages also get.
    const auto item = [this](QMenu* menu, const char* text, const char* name,
                             void (TMfCardSetupMMIForm::*click)()) {
        QAction* action = menu != nullptr ? menu->addAction(text) : MainMenu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, click] {
            if (context_.closing && context_.closing()) return;
            const panels::HandlerScope scope(context_.handlerDepth);
            (this->*click)();
        });
        return action;
    };
    MenuSave = item(MenuFile, "Save", "MenuSave", &TMfCardSetupMMIForm::MenuSaveClick);
    MenuSaveAs = item(MenuFile, "Save As", "MenuSaveAs", &TMfCardSetupMMIForm::MenuSaveAsClick);
    MenuRecall = item(MenuFile, "Recall", "MenuRecall", &TMfCardSetupMMIForm::MenuRecallClick);
    MenuFile->addSeparator();
    MenuExportAscii = item(MenuFile, "Export ASCII", "MenuExportAscii",
                           &TMfCardSetupMMIForm::MenuExportAsciiClick);
    MenuImportAscii = item(MenuFile, "Import ASCII", "MenuImportAscii",
                           &TMfCardSetupMMIForm::MenuImportAsciiClick);
    MenuLoadAll = item(nullptr, "Load All", "MenuLoadAll", &TMfCardSetupMMIForm::MenuLoadAllClick);
    MenuSetDefaults = item(nullptr, "Set Defaults", "MenuSetDefaults",
                           &TMfCardSetupMMIForm::MenuSetDefaultsClick);
}

// Builds the pages in TabPages order. Each turn of the loop adds one tab, one entry in state_ and
// one in tabKinds_, so tab i is the page of kind tabKinds_[i]; SelectedKind and SelectPage depend
// on that match.
void TMfCardSetupMMIForm::CreatePages() {
    TabControl = new QTabWidget(this);
    TabControl->setObjectName("TabControl");
    TabControl->setToolTip(kTabHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(TabControl);
    for (const TabPage& tab : TabPages(cards_->Devices())) {
        panels::SetupPage* page = nullptr;
        if (tab.kind == PageKind::Decom) {
            decom::DecomPageEnvironment environment;
            environment.appState = context_.appState;
            if (context_.options != nullptr) {
                for (int i = 0; i < decom::kDataSources; ++i) {
                    const std::string& name = context_.options->OrvaInput[i];
                    // An empty option leaves the source name that the page environment starts
                    // with.
                    if (!name.empty()) environment.sourceNames[i] = name;
                }
            }
            environment.periodicTurn = context_.periodicTurn;
            environment.handlerDepth = context_.handlerDepth;
            environment.prompts = context_.prompts;
            environment.markSetupEdited = [this] { MarkSetupEdited(); };
            decomPage_ = new decom::TDecomSetupMMIForm(TabControl, *cards_, std::move(environment),
                                                       context_.options);
            page = decomPage_;
        } else if (tab.kind == PageKind::Simulator && cards_->Simulator() != nullptr) {
            page = CreateSimulatorPage();
        } else if (tab.kind == PageKind::Tarn && context_.tarnCard) {
            page = new tarn::TTarnSetup(TabControl, context_.tarnCard(),
                                        {context_.closing, context_.handlerDepth, context_.prompts,
                                         context_.options});
        } else {
            // A simulator tab without simulator operations and a Tarn tab without a tarnCard
            // function end here too, and get the empty page.
            page = CreateDevicePage(tab.kind);
        }
        // The name comes from the tab text, not the kind: the Wend page is "PageDemod_Bitsync".
        page->Widget()->setObjectName(QString("Page") + tab.tab);
        TabControl->addTab(page->Widget(), tab.tab);
        state_.SetPage(tab.kind, page);
        tabKinds_.push_back(tab.kind);
    }
}

panels::SetupPage* TMfCardSetupMMIForm::CreateSimulatorPage() {
    simulator::SimPageEnvironment environment;
    environment.periodicTurn = context_.periodicTurn;
    environment.handlerDepth = context_.handlerDepth;
    environment.prompts = context_.prompts;
    environment.markSetupEdited = [this] { MarkSetupEdited(); };
    environment.suspended = context_.closing;
    // The prompts pointer is copied into the callback, so the wave editor uses the set chosen when
    // the page was made.
    environment.editUserWave = [prompts = context_.prompts](setup::UserDefWaveRecord& wave,
                                                            std::string& fileName, int length) {
        return simulator::RunUserWaveEditor(nullptr, prompts, wave, fileName, length);
    };
    return new simulator::TSimSetupMMIForm(TabControl, *cards_, std::move(environment),
                                           context_.options);
}

// Gives a page for any kind and never null, because CreatePages uses the result unchecked. A kind
// whose device operations are missing falls through to the empty page, which keeps the tab count
// and order as TabPages gave them.
panels::SetupPage* TMfCardSetupMMIForm::CreateDevicePage(PageKind kind) {
    const common::options::OptionsRecord* options = context_.options;
    const auto edited = [this] { MarkSetupEdited(); };
    const streamcards::StreamDevices devices = cards_->Devices();
    if (kind == PageKind::Bitsync && !devices.tarnCard && cards_->Bitsync() != nullptr) {
        bitsync::BitsyncPageEnvironment environment;
        if (options != nullptr) {
            for (std::size_t i = 0; i < environment.inputNames.size(); ++i) {
                environment.inputNames[i] = options->BitsyncInput[i];
            }
            // The page gets the setting as it is now and also the address of the option itself, so
            // the options record has to outlive the page if that address is used later.
            environment.quickReact = options->PellQuickReactMode;
            environment.quickReactOption = &options->PellQuickReactMode;
        }
        environment.setQuickReact = context_.setQuickReact;
        environment.underServer = context_.underServer;
        environment.periodicTurn = context_.periodicTurn;
        environment.prompts = context_.prompts;
        environment.markSetupEdited = edited;
        environment.suspended = context_.closing;
        return new bitsync::TBitsyncSetupMMIForm(TabControl, *cards_, std::move(environment),
                                                 context_.handlerDepth, options);
    }
    if (kind == PageKind::Wend && cards_->Wend() != nullptr) {
        wend::WendPageEnvironment environment;
        environment.periodicTurn = context_.periodicTurn;
        environment.prompts = context_.prompts;
        environment.markSetupEdited = edited;
        return new wend::TWendSetupMMIForm(TabControl, *cards_, std::move(environment),
                                           context_.handlerDepth, options);
    }
    if (kind == PageKind::Irig && cards_->Irig() != nullptr) {
        irig::IrigPageEnvironment environment;
        environment.appState = context_.appState;
        environment.periodicTurn = context_.periodicTurn;
        environment.prompts = context_.prompts;
        environment.markSetupEdited = edited;
        return new irig::TIrigSetupMMIForm(TabControl, *cards_, std::move(environment),
                                           context_.handlerDepth, options);
    }
    return new TEmptySetupPage(TabControl);
}

// Qt gives index -1 when no tab is current. Decom is the fallback because TabPages puts it in
// every list, so callers can use the page of the returned kind without a null check.
PageKind TMfCardSetupMMIForm::SelectedKind() const {
    const int index = TabControl->currentIndex();
    return index >= 0 && index < static_cast<int>(tabKinds_.size()) ? tabKinds_[index]
                                                                    : PageKind::Decom;
}

void TMfCardSetupMMIForm::RefreshAllSetupPanels() { state_.RefreshAll(); }

void TMfCardSetupMMIForm::TabControlChange() {
    // The signal does not say which page was left, so every page but the selected one hears
    // PageLeft, and only then does the selected one hear PageSelected. A page must therefore
    // accept PageLeft when it was not in front.
    const PageKind selected = SelectedKind();
    for (PageKind kind : tabKinds_) {
        if (kind != selected) state_.Page(kind)->PageLeft();
    }
    state_.Page(selected)->PageSelected();
}

// A kind without a tab changes nothing.
void TMfCardSetupMMIForm::SelectPage(PageKind kind) {
    for (std::size_t i = 0; i < tabKinds_.size(); ++i) {
        if (tabKinds_[i] != kind) continue;
        // Setting the index a tab widget already has emits no signal, so the page change is run by
        // hand; either way the page hears PageSelected.
        if (TabControl->currentIndex() == static_cast<int>(i)) {
            TabControlChange();
        } else {
            TabControl->setCurrentIndex(static_cast<int>(i));
        }
    }
}

void TMfCardSetupMMIForm::RefreshSetupPage(PageKind kind) {
    if (panels::SetupPage* page = state_.Page(kind)) page->ShowAppliedSetup();
}

bool TMfCardSetupMMIForm::FinishCardWork(panels::PageDeadline deadline) {
    // The pages share one deadline rather than getting one each. The call stands left of the &&,
    // so an earlier false cannot skip it: results true, false, true give true, false, false.
    bool ended = true;
    // Every page drops what it has not begun, even once one has run late.
    for (PageKind kind : tabKinds_) ended = state_.Page(kind)->FinishCardWork(deadline) && ended;
    return ended;
}

void TMfCardSetupMMIForm::ApplySetupColors() {
    const common::options::ColourSet& window = panels::SetupColours(context_.options).DeviceSetup;
    panels::PaintWidget(this, static_cast<std::uint32_t>(window.Background),
                        static_cast<std::uint32_t>(window.Label));
    for (PageKind kind : kColourOrder) {
        panels::SetupPage* page = state_.Page(kind);
        if (page == nullptr) continue;
        page->ColourStep();
        // The decommutator page gets its colours without a refresh, so an activation of the window
        // does not reload its panel.
        if (kind != PageKind::Decom) page->RefreshPanel();
    }
}

void TMfCardSetupMMIForm::ShowSetupFileMenus(bool visible) {
    // Save and Set Defaults are not in this list and keep their visibility.
    for (QAction* item : {MenuSaveAs, MenuRecall, MenuLoadAll, MenuExportAscii, MenuImportAscii}) {
        item->setVisible(visible);
    }
    // The main window tells every setup window this ten times a second; the
    // page hears of it (and repaints) only when its file state changed.
    std::string fileName = cards_->SetupFileName();
    // fileStateShown_ lets the first call through even when the remembered values happen to match.
    if (fileStateShown_ && fileMenusVisible_ == visible && fileStateName_ == fileName) return;
    fileStateShown_ = true;
    fileMenusVisible_ = visible;
    fileStateName_ = std::move(fileName);
    // fileName has been moved from, so the page is given the remembered copy.
    if (panels::SetupPage* page = state_.Page(PageKind::Decom)) page->ShowFileState(visible, fileStateName_);
}

// A tab widget shows one page at a time, so one page at most takes the status, and none while the
// window is hidden.
void TMfCardSetupMMIForm::UpdateSetupPanelStatus(const streamcards::SetupStatusSnapshot& status) {
    if (context_.closing && context_.closing()) return;
    for (PageKind kind : kStatusOrder) {
        panels::SetupPage* page = state_.Page(kind);
        if (page == nullptr) continue;
        if (page->Widget()->isVisible()) {
            page->UpdateStatus(status);
        } else if (kind == PageKind::Bitsync) {
            // Hiding the whole window changes no tab and so sends no PageLeft; this branch covers
            // that case. It repeats on every update while the page is out of sight, so the page's
            // PageLeft must bear being called again and again.
            page->PageLeft();
        }
    }
}

void TMfCardSetupMMIForm::UpdateSetupCaption() {
    setWindowTitle(QString::fromStdString(state_.Caption()));
}

void TMfCardSetupMMIForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange comes both when the window gains and when it loses activation; only the
    // gain goes on. The type test also turns away the font change sent from the constructor, when
    // there are no pages yet to look up.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    // An activation that arrives once the window is hidden (the BERT window
    // took the stream meanwhile) refreshes nothing: showing it refreshes.
    if (!isVisible() || (context_.closing && context_.closing())) return;
    state_.Page(SelectedKind())->FocusFirstControl();
    ApplySetupColors();
}

}  // namespace screens::cardsetup
