// The main window's side of the card setup windows: made when the operator
// opens a stream's setup (or restored at start), hidden and shown again
// around a project load, fed the live status, told of an external
// controller's apply, and placed and destroyed by the orderly close.

#include <QEvent>
#include <QWindowStateChangeEvent>
#include <chrono>
#include <memory>

#include "common/options/ServerOptions.h"
#include "core/cards/CardClient.h"
#include "core/extcontrol/ExtControlHandler.h"
#include "core/mainwindow/OrvaneMainUnit.h"
#include "screens/monitor/MonitorWindows.h"
#include "screens/monitor/status/MfStatusMainUnit.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"
#include "screens/setup/streamcards/CardClientStreamCards.h"
#include "screens/setup/tarn/CardClientTarnCard.h"
#include "screens/setup/tarn/TarnCard.h"

using screens::cardsetup::PageKind;
using screens::cardsetup::TMfCardSetupMMIForm;

namespace {

// The longest the GUI thread waits for a setup window's card work in hand: a
// busy bit synchronizer's load (about 1.3 s) and a poll's read after it fit,
// and a card that does not answer holds the program no longer.
constexpr std::chrono::seconds kSetupWorkLimit{3};

}  // namespace

TMfCardSetupMMIForm* TOrvaneMainForm::CardSetupWindow(int stream) {
    TMfCardSetupMMIForm*& window = cardSetup_.at(static_cast<std::size_t>(stream));
    if (window != nullptr) return window;
    screens::cardsetup::CardSetupWindowContext context;
    context.options = &options_->OptionsRecord;
    context.appState = [this] { return appState_.load(); };
    context.closing = [this] { return closing_.load() || suspended_.load(); };
    context.periodicTurn = &periodicTurn_;
    // A close that arrives in a setup window's prompt, dialog or box waits
    // until its handler has returned, as for the main window's commands.
    context.handlerDepth = &commandDepth_;
    context.tarnCard = [this, stream]() -> std::unique_ptr<screens::tarn::TarnCard> {
        return std::make_unique<screens::tarn::CardClientTarnCard>(*cards_, stream);
    };
    context.underServer = underServer_;
    context.setQuickReact = [this](bool on) { SetQuickReact(on); };
    // Recall and Import hide the stream status window while they run.
    context.hideStatusWindow = [this] {
        QWidget* status = monitor_ ? monitor_->StatusWindow() : nullptr;
        if (status == nullptr || !status->isVisible()) return false;
        status->hide();
        return true;
    };
    context.showStatusWindow = [this] {
        if (QWidget* status = monitor_ ? monitor_->StatusWindow() : nullptr) status->show();
    };
    window = new TMfCardSetupMMIForm(
        this, std::make_unique<screens::streamcards::CardClientStreamCards>(*cards_, stream),
        std::move(context));
    window->ApplySetupColors();
    return window;
}

// The choice is the options file's at once (the program never rewrites the
// file at its close) and every later bit-sync load sends it.
void TOrvaneMainForm::SetQuickReact(bool on) {
    options_->OptionsRecord.PellQuickReactMode = on;
    options_->SaveOption(options_->OptionsRecord, &options_->OptionsRecord.PellQuickReactMode);
    if (cards_) cards_->SetBitsyncQuickReact(on);
}

void TOrvaneMainForm::RestoreSetupWindow(int stream) {
    const core::app::StreamPlaces& place = places_.streams.at(static_cast<std::size_t>(stream));
    if (!options_->OptionsRecord.DisplayLastHwSetup || !place.setupVisible) return;
    TMfCardSetupMMIForm* window = CardSetupWindow(stream);
    window->move(place.setupX, place.setupY);
    window->show();
}

std::array<bool, core::cards::kMaxStreams> TOrvaneMainForm::HideSetupWindows() {
    std::array<bool, core::cards::kMaxStreams> shown{};
    for (std::size_t s = 0; s < cardSetup_.size(); ++s) {
        if (cardSetup_[s] == nullptr) continue;
        shown[s] = options_->OptionsRecord.DisplayLastHwSetup && cardSetup_[s]->isVisible();
        cardSetup_[s]->hide();
    }
    return shown;
}

bool TOrvaneMainForm::FinishSetupWindowWork(int stream) {
    TMfCardSetupMMIForm* window = cardSetup_.at(static_cast<std::size_t>(stream));
    return window == nullptr ||
           window->FinishCardWork(std::chrono::steady_clock::now() + kSetupWorkLimit);
}

TMfCardSetupMMIForm* TOrvaneMainForm::FreeSetupWindow(int stream) const {
    if (stream < 0 || stream >= core::cards::kMaxStreams || BertOwnsStream(stream)) return nullptr;
    return cardSetup_[static_cast<std::size_t>(stream)];
}

void TOrvaneMainForm::ReselectSetupPage(int stream) {
    TMfCardSetupMMIForm* window = FreeSetupWindow(stream);
    if (window == nullptr) return;
    window->TabControlChange();
    window->RefreshAllSetupPanels();
}

void TOrvaneMainForm::ShowSetupWindows(const std::array<bool, core::cards::kMaxStreams>& shown) {
    for (int s = 0; s < core::cards::kMaxStreams; ++s) {
        TMfCardSetupMMIForm* window = FreeSetupWindow(s);
        if (!shown[static_cast<std::size_t>(s)] || window == nullptr) continue;
        window->show();
        window->RefreshAllSetupPanels();
    }
}

void TOrvaneMainForm::UpdateSetupWindowsStatus() {
    for (std::size_t s = 0; s < cardSetup_.size(); ++s) {
        if (cardSetup_[s] != nullptr && cardSetup_[s]->isVisible()) {
            cardSetup_[s]->UpdateSetupPanelStatus(setupStatus_[s]);
        }
    }
}

void TOrvaneMainForm::RememberSetupWindowPlaces() {
    for (std::size_t s = 0; s < cardSetup_.size(); ++s) {
        if (cardSetup_[s] == nullptr) continue;
        core::app::StreamPlaces& place = places_.streams[s];
        place.setupX = cardSetup_[s]->x();
        place.setupY = cardSetup_[s]->y();
        place.setupVisible = cardSetup_[s]->isVisible();
    }
}

void TOrvaneMainForm::DestroySetupWindows() {
    for (TMfCardSetupMMIForm*& window : cardSetup_) {
        delete window;
        window = nullptr;
    }
}

// The main window's colour step (also after the options are read again):
// every setup window takes the colours now, not at its next activation.
// Not the BERT window's stream's: the colour step refreshes the pages,
// which read and write the records the BERT window's thread owns; that
// window takes them when it is next activated.
void TOrvaneMainForm::ApplySetupWindowsColours() {
    for (int s = 0; s < core::cards::kMaxStreams; ++s) {
        if (TMfCardSetupMMIForm* window = FreeSetupWindow(s)) window->ApplySetupColors();
    }
}

void TOrvaneMainForm::RepaintSetupWindows() {
    for (TMfCardSetupMMIForm* window : cardSetup_) {
        if (window != nullptr && window->isVisible()) window->update();
    }
}

void TOrvaneMainForm::RefreshSetupPage(int stream, core::extcontrol::SetupPage page) {
    TMfCardSetupMMIForm* window = FreeSetupWindow(stream);
    if (window == nullptr) return;
    switch (page) {
        case core::extcontrol::SetupPage::Decom:
            window->RefreshSetupPage(PageKind::Decom);
            break;
        case core::extcontrol::SetupPage::Bitsync:
            window->RefreshSetupPage(PageKind::Bitsync);
            window->RefreshSetupPage(PageKind::Tarn);
            break;
        case core::extcontrol::SetupPage::Irig:
            window->RefreshSetupPage(PageKind::Irig);
            break;
        case core::extcontrol::SetupPage::Wend:
            window->RefreshSetupPage(PageKind::Wend);
            break;
    }
}

void TOrvaneMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || suspended_) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Restored from minimised: the setup windows paint again.
    if ((change->oldState() & Qt::WindowMinimized) && !isMinimized()) RepaintSetupWindows();
}
