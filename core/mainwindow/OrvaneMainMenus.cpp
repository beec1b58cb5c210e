// The main window's menus: the per-stream submenus, the menu state after
// every state change, and the menu actions.

#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <string>

#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/qt/Kelvomenusunit.h"
#include "core/mainwindow/DumpWindowHooks.h"
#include "core/mainwindow/OrvaneMainUnit.h"
#include "core/mainwindow/QuickStatusUnit.h"
#include "core/app/ControllerCommand.h"
#include "core/cards/CardClient.h"
#include "core/mainwindow/MenuActions.h"
#include "common/options/ServerOptions.h"
#include "platform/Sleep.h"
#include "screens/monitor/dump/DumpWindowSet.h"
#include "platform/UiHooks.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"
#include "screens/monitor/MonitorWindows.h"

namespace {

using Handler = void (TOrvaneMainForm::*)(int stream, QAction* item);

// One row per submenu. Parent and handler are pointers to members, so the static table belongs to
// no particular form and is resolved against `this` when used.
struct StreamMenu {
    QMenu* TOrvaneMainForm::*parent;
    const char* namePrefix;
    Handler handler;
    bool checkable;
};

constexpr std::uint8_t kBertMode = 1;
constexpr std::uint8_t kDecomMode = 0;

}  // namespace

// Clears each submenu before filling it, so a repeated call does not double the items. Items are
// made for the full kMaxStreams, whatever the card has; RefreshMenuState later hides the surplus.
// Position and tag both hold the stream index from 0, while the label counts from 1: index 2 reads
// "Stream 3".
void TOrvaneMainForm::BuildStreamMenus() {
    static const StreamMenu kStreamMenus[] = {
        {&TOrvaneMainForm::MenuDMAUsage, "SubMenuDmaUsage", &TOrvaneMainForm::MenuDmaUsageClick,
         true},
        {&TOrvaneMainForm::MenuSetup, "SubMenuSetupStream", &TOrvaneMainForm::SetupStreamMenuClick,
         false},
        {&TOrvaneMainForm::MenuFlashBoardIdLeds, "SubMenuFlashLedStream",
         &TOrvaneMainForm::MenuFlashLedClick, false},
        {&TOrvaneMainForm::MenuFrameDump, "SubMenuFrameDump", &TOrvaneMainForm::MenuFrameDumpClick,
         false},
        {&TOrvaneMainForm::MenuFpiDump, "SubMenuFpiDump", &TOrvaneMainForm::MenuFpiDumpClick,
         false},
        {&TOrvaneMainForm::MenuDebugFrameDump, "SubMenuDebugFrameDump",
         &TOrvaneMainForm::MenuFrameDumpClick, false},
    };
    for (const StreamMenu& menu : kStreamMenus) {
        QMenu* parent = this->*menu.parent;
        ClearMenuItems(parent);
        for (int i = 0; i < core::cards::kMaxStreams; ++i) {
            const Handler handler = menu.handler;
            AddMenuItem(this, parent, menu.namePrefix + QString::number(i),
                        "Stream " + QString::number(i + 1), i, [this, handler](QObject* sender) {
                            QAction* item = MenuItemIndexOfSender(sender);
                            if (item == nullptr) return;
                            const int stream = MenuItemTag(item);
                            // Checked at click time, because the items are built without regard to
                            // the card. The handlers called below rely on this and use cards_ and
                            // the stream index without testing them again.
                            if (suspended_ || !cards_ || stream >= cards_->StreamCount()) {
                                // A refused click leaves the mark as it was.
                                if (item->isCheckable()) item->setChecked(!item->isChecked());
                                return;
                            }
                            const CommandScope command(commandDepth_);
                            (this->*handler)(stream, item);
                        });
        }
        if (menu.checkable) {
            for (QAction* item : parent->actions()) item->setCheckable(true);
        }
    }
}

// Without a card client the stream count stays 0, which makes the menu rules disable the live
// menus and hide the stream items.
core::mainwindow::MenuStateInputs TOrvaneMainForm::MenuInputs() const {
    core::mainwindow::MenuStateInputs in;
    in.underServer = underServer_;
    in.playback = playback_;
    in.archiveOpen = dataReady_.ArchivesOpen();
    in.archiving = dataReady_.Archiving();
    in.archiveStopped = dataReady_.ArchiveStopped();
    in.appState = appState_;
    if (cards_) {
        in.streamCount = cards_->StreamCount();
        in.openRecordFirstWord = cards_->OpenRecord().Cards[0].CardKind;
        in.simulation = cards_->SimulateMode();
        for (int s = 0; s < in.streamCount && s < core::cards::kMaxStreams; ++s) {
            std::uint8_t bypass = 0;
            // A bypass of 1 ends as an unchecked DMA item, 0 as a checked one. When the driver
            // gives no answer the entry stays empty and the item's mark is left alone.
            if (cards_->GetIfBypassDma(s, bypass)) in.dmaBypass[s] = bypass != 0;
        }
    }
    return in;
}

void TOrvaneMainForm::RefreshMenuState() {
    // Compute must run just once per refresh: while archiving each call flips the lamp between its
    // two greens, so a second call here would undo the blink.
    const core::mainwindow::MenuState state = menuRules_.Compute(MenuInputs());
    // The archive lamp is no menu: it shows with or without menu control.
    ShapeRawArchive->SetColour(state.archiveShapeColour);
    ShapeRawArchive->setVisible(state.archiveShapeVisible);
    // This return also skips the message to the setup windows at the end.
    if (!startup_.mainMenuControl) return;
    MenuAbout->setVisible(state.aboutVisible);
    MenuFlashBoardIdLeds->menuAction()->setEnabled(state.flashLedsEnabled);
    MenuStartAllDecoms->setEnabled(state.startAllEnabled);
    MenuStopAllDecoms->setEnabled(state.stopAllEnabled);
    MenuViewStatus->setEnabled(state.liveMenusEnabled);
    for (QMenu* menu : {MenuIntControl, MenuSetup, MenuDMAUsage, MenuArchive}) {
        menu->menuAction()->setEnabled(state.liveMenusEnabled);
    }
    MenuOpenRawArchive->setEnabled(state.openArchiveEnabled);
    MenuCloseRawArchive->setEnabled(state.closeArchiveEnabled);
    MenuArchiveRawData->setEnabled(state.archiveRawDataEnabled);
    MenuArchiveRawData->setChecked(state.archiveRawDataChecked);
    MenuBertD1->setVisible(state.bertVisible);
    for (QMenu* menu : {MenuFrameDump, MenuFpiDump, MenuDebugFrameDump}) {
        menu->menuAction()->setEnabled(state.frameDumpEnabled);
    }
    // Item i is taken to be stream i, which holds only while BuildStreamMenus adds the items in
    // stream order and nothing else is put into these menus.
    for (QMenu* menu : {MenuDMAUsage, MenuSetup, MenuFlashBoardIdLeds, MenuFrameDump, MenuFpiDump,
                        MenuDebugFrameDump}) {
        const QList<QAction*> items = menu->actions();
        for (int i = 0; i < items.size() && i < core::cards::kMaxStreams; ++i) {
            items[i]->setVisible(state.streamItemVisible[i]);
        }
    }
    const QList<QAction*> dmaItems = MenuDMAUsage->actions();
    for (int i = 0; i < dmaItems.size() && i < core::cards::kMaxStreams; ++i) {
        if (state.dmaChecked[i].has_value()) dmaItems[i]->setChecked(*state.dmaChecked[i]);
    }
    TellSetupWindowsEditing(state.setupEditingAllowed);
}

void TOrvaneMainForm::SetupStreamMenuClick(int stream, QAction*) {
    if (RefusedInBertMode(stream, "Setup the Card")) return;
    const core::cards::StreamBlock* block = cards_->Stream(stream);
    if (block == nullptr || block->active == 0) {
        const std::string text =
            "Stream " + std::to_string(stream + 1) + " is INVALID.  Cannot Setup the Card";
        common::LogWarning(text, stream + 1, false);
        platform::ShowMessageBox(text, "STREAM INVALID",
                                 platform::kMbOk | platform::kMbIconExclamation);
        return;
    }
    OpenCardSetupWindow(stream);
}

void TOrvaneMainForm::MenuDmaUsageClick(int stream, QAction* item) {
    // The click has toggled the mark: checked means DMA is used.
    cards_->SetBypassDma(stream, !item->isChecked());
    RefreshMenuState();
}

void TOrvaneMainForm::MenuFlashLedClick(int stream, QAction*) {
    // The reference changes the card client's own counter in place. A count of 101 becomes 0 and a
    // flash starts; a count of 40 becomes 100, so the flash ends at its next step.
    std::int32_t& count = cards_->LedFlashCounter(stream);
    count = core::mainwindow::LedFlashCountAfterClick(count);
}

void TOrvaneMainForm::MenuFrameDumpClick(int stream, QAction*) { OpenSerialDumpWindow(stream); }

void TOrvaneMainForm::MenuFpiDumpClick(int stream, QAction*) { OpenFpiDumpWindow(stream); }

void TOrvaneMainForm::MenuViewStatusClick() { OpenStatusWindow(); }

void TOrvaneMainForm::MenuBertD1Click() {
    // This item does not go through the per-stream click wrapper, so it tests the card client and
    // opens its own command scope.
    if (!cards_) return;
    // One BERT window: a second click brings it forward.
    if (monitor_->BertWindowOpen()) {
        monitor_->RaiseBertWindow();
        return;
    }
    const CommandScope command(commandDepth_);
    CloseRawArchives();
    if (cards_->OpenRecord().Cards[0].CardKind != driver::kOpenRecordCardKind) {
        common::SpeakerErrorBeep();
        BertWindowCheck();
        return;
    }
    {
        // The periodic update stays off from the stop to the window's start:
        // after it the BERT mode keeps it off.
        const common::CommandTurn::Command turn(periodicTurn_);
        MenuStopAllDecomsClick();
        HideMonitorWindows();
        // Remembers which setup windows were on screen, so that the refusal below can bring back
        // the same ones.
        const std::array<bool, core::cards::kMaxStreams> setupShown = HideSetupWindows();
        // Stream 1's page work in hand (a load, the poll the hide retired)
        // ends here, its result shown, and what it has not begun is dropped,
        // before the window takes the stream: from then on only the window's
        // thread touches its records. Work that outlasts the bound keeps the
        // stream: no BERT window, back to decommutating.
        if (FinishSetupWindowWork(0)) {
            SwitchToBertWindow();
        } else {
            common::SpeakerErrorBeep();
            common::LogWarning("Stream 1's setup is still busy with the card.  Cannot Start BERT",
                               1, false);
            MenuStartAllDecomsClick();
            ShowSetupWindows(setupShown);
        }
    }
    // Placed after the inner block, so the periodic turn has been given back by the time this
    // runs.
    BertWindowCheck();
}

// Expects the streams stopped and stream 1's setup work finished, as MenuBertD1Click arranges.
// bertMode_ is raised before the card is switched and taken back if the switch fails.
void TOrvaneMainForm::SwitchToBertWindow() {
    bertMode_ = true;
    if (!cards_->BertSwitchModes(kBertMode)) {
        bertMode_ = false;
        common::SpeakerErrorBeep();
        return;
    }
    // The window runs until the operator closes it (BertWindowClosed) or a
    // server command ends it (BertWindowCheck, LoadProject).
    RunBertWindow();
    // RunBertWindow returns nothing, so the monitor is asked whether a window really opened.
    if (!monitor_->BertWindowOpen()) {
        // No window to run the test in: back to decommutating.
        cards_->BertSwitchModes(kDecomMode);
        bertMode_ = false;
        MenuStartAllDecomsClick();
    }
}

void TOrvaneMainForm::BertWindowClosed() {
    // This call arrives through a queued timer, and a server command may have ended the window in
    // the meantime. The test for an open window keeps the mode from being ended twice.
    if (suspended_ || !monitor_ || !monitor_->BertWindowOpen()) return;
    const CommandScope command(commandDepth_);
    {
        // No periodic update between the mode's end and the streams' start.
        const common::CommandTurn::Command turn(periodicTurn_);
        EndBertWindow();
        // Comes after the card has left BERT mode and before the start, so the streams start on
        // the reloaded setups.
        LoadLastSetupFiles();
        MenuStartAllDecomsClick();
    }
    BertWindowCheck();
}

// Takes the window away first, then the card's BERT mode, and clears bertMode_ last. Restarting
// the streams is left to the caller. BertWindowClosed already holds a turn on periodicTurn_ when
// it calls this, so turns must be able to nest on one thread.
void TOrvaneMainForm::EndBertWindow() {
    const common::CommandTurn::Command turn(periodicTurn_);
    monitor_->CloseBertWindow();
    platform::Sleep(10);
    cards_->BertSwitchModes(kDecomMode);
    bertMode_ = false;
}

void TOrvaneMainForm::MenuResetSharedMemClick() { ApplyServerSizePos(); }

void TOrvaneMainForm::MenuGetStatusWordClick() {
    if (!cards_) return;
    std::uint16_t value = 0;
    // A failed read has logged its own line.
    if (cards_->GetStatusValue(0, value)) {
        // A value of 10 (binary 1010) logs Major and Minor as YES, since both two-bit fields hold
        // 2, and Has Clock as YES, since bit 0x10 is clear. The remaining flags read NO and the
        // line ends in 10.
        common::WriteLogText(core::mainwindow::StatusWordText(value), 0);
    }
}

void TOrvaneMainForm::keyReleaseEvent(QKeyEvent* event) {
    // Modifiers are not looked at, so K with Shift or Ctrl closes too. CloseProgram does the
    // orderly close before close() takes the window away; main's later call then has nothing left
    // to do.
    if (event->key() == Qt::Key_K) {
        CloseProgram();
        close();
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

void TOrvaneMainForm::OpenCardSetupWindow(int stream) {
    screens::cardsetup::TMfCardSetupMMIForm* window = CardSetupWindow(stream);
    window->show();
    window->raise();
    window->activateWindow();
    window->RefreshAllSetupPanels();
}

void TOrvaneMainForm::TellSetupWindowsEditing(bool allowed) {
    for (int s = 0; s < core::cards::kMaxStreams; ++s) {
        // Streams for which no window comes back are passed over.
        if (auto* window = FreeSetupWindow(s)) window->ShowSetupFileMenus(allowed);
    }
}

// The windows below come with their own work; the menu steps around them
// already run.
void TOrvaneMainForm::OpenSerialDumpWindow(int stream) { dumpWindows_->Windows().OpenSerial(stream); }
void TOrvaneMainForm::OpenFpiDumpWindow(int stream) { dumpWindows_->Windows().OpenFpi(stream); }
void TOrvaneMainForm::OpenStatusWindow() {
    monitor_->OpenStatusWindow({});
    // Applied after the opening, so that the new status window is there to be coloured.
    ApplyColours();
}

void TOrvaneMainForm::HideMonitorWindows() {
    monitor_->HideMonitorWindows();
    // The dump windows belong to DumpWindowHooks and not to the monitor, so they have to be hidden
    // separately.
    dumpWindows_->Windows().HideAll();
}

void TOrvaneMainForm::RunBertWindow() {
    const common::options::OptionsRecord& options = options_->OptionsRecord;
    screens::bert::BertInputNames names;
    // Both lengths bound the copy: surplus options are ignored, and names without an option keep
    // their default.
    for (std::size_t i = 0; i < names.decom.size() && i < options.OrvaInput.size(); ++i)
        names.decom[i] = options.OrvaInput[i];
    for (std::size_t i = 0; i < names.bitsync.size() && i < options.BitsyncInput.size(); ++i)
        names.bitsync[i] = options.BitsyncInput[i];
    // The window is freed after its close event has run.
    monitor_->OpenBertWindow(std::move(names), [this] {
        // A zero timer defers the call until control is back in the event loop. With the form as
        // its context, the call is dropped if the form is destroyed first.
        QTimer::singleShot(0, this, [this] { BertWindowClosed(); });
    });
}
