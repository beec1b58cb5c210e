/*
 * Builds the IRIG page and ties its buttons and menus to the rules object, which holds the
 * settings and decides what is shown. An operator's action runs a handler that counts itself in
 * the shared handler depth, calls one edit on the rules and, except for the generator's seeds,
 * redraws the page from a fresh view. Periodic status takes a shorter path through UpdateStatus,
 * which writes the live labels without a full refresh. The panels must exist before the menus, and
 * both before the first refresh.
 */
#include "screens/setup/irig/IrigSetupMMIUnit.h"

#include <QSignalBlocker>
#include <array>
#include <string_view>

#include "screens/setup/panels/HandlerScopes.h"
#include "screens/setup/panels/PanelColours.h"
#include "screens/setup/panels/SetupPanelRoutines.h"

namespace screens::irig {
namespace {

constexpr int kLampSize = 14;
constexpr std::array<std::string_view, 3> kTrackItems = {"Real Time", "Half Speed", "Double Speed"};
constexpr std::array<std::string_view, 3> kCodeItems = {"IRIG A", "IRIG B", "IRIG G"};
// The reader's "IRIG Code" items in order set these codes.
constexpr std::array<std::uint32_t, 3> kCodeOfItem = {kCodeA, kCodeB, kCodeG};

}  // namespace

// The form keeps the handler depth and options as plain pointers and uses them for as long as it
// lives, so both must outlive it.
TIrigSetupMMIForm::TIrigSetupMMIForm(QWidget* parent, streamcards::StreamCards& cards,
                                     IrigPageEnvironment environment, int* handlerDepth,
                                     const common::options::OptionsRecord* options)
    : QWidget(parent),
      rules_(cards, std::move(environment)),
      handlerDepth_(handlerDepth),
      options_(options) {
    setObjectName("IrigSetupMMIForm");
    setAutoFillBackground(true);
    BuildPanels();
    BuildMenus();
    RefreshIrigPanel();
    PanelGenerator->setVisible(!cards.Devices().daughter);
    PanelBsStatus->setVisible(cards.Devices().bitsync);
    // Both flags are cleared after the first refresh, so the page opens as unedited and loaded
    // whatever that refresh left in them. The label is hidden by hand because the refresh has
    // already set its visibility.
    rules_.SetChangedSinceSave(false);
    rules_.SetNotLoaded(false);
    LabelSettingsNotLoaded->hide();
}

void TIrigSetupMMIForm::BuildPanels() {
    PanelGenerator = new panels::ValuePanel(this, "IRIG Generator", QRect(5, 5, 250, 110));
    PanelGenerator->setObjectName("PanelGenerator");
    // Each row points at the member that the loop fills, so the three buttons share one piece of
    // set-up code.
    struct Radio {
        QRadioButton** radio;
        const char* text;
        const char* name;
        std::uint32_t code;
    };
    const Radio radios[] = {{&RadioIrigA, "IRIG   A", "RadioIrigA", kCodeA},
                            {&RadioIrigB, "IRIG   B", "RadioIrigB", kCodeB},
                            {&RadioIrigG, "IRIG   G", "RadioIrigG", kCodeG}};
    int left = 10;
    for (const Radio& radio : radios) {
        *radio.radio = new QRadioButton(radio.text, PanelGenerator);
        (*radio.radio)->setObjectName(radio.name);
        (*radio.radio)->move(left, 20);
        // The buttons land at x 10, 88 and 166.
        left += 78;
        // The code is copied for the lambda, since the radios array is gone by the time a click
        // arrives.
        const std::uint32_t code = radio.code;
        connect(*radio.radio, &QRadioButton::clicked, this, [this, code] {
            const panels::HandlerScope scope(handlerDepth_);
            RadioGeneratorClick(code);
        });
    }
    PanelGenerator->SkipRows(2);
    LabelGeneratorTrack = PanelGenerator->AddRow("Track", "LabelGeneratorTrack");

    PanelReader = new panels::ValuePanel(this, "IRIG Reader", QRect(265, 5, 260, 140));
    PanelReader->setObjectName("PanelReader");
    PanelReader->setToolTip("Right click to set up the Irig Reader");
    LabelTime = PanelReader->AddRow("Time", "LabelTime");
    LabelStatus = PanelReader->AddRow("Status", "LabelStatus");
    LabelCode = PanelReader->AddRow("Code", "LabelCode");
    LabelSource = PanelReader->AddRow("Source", "LabelSource");
    LabelFlywheel = PanelReader->AddRow("Flywheel", "LabelFlywheel");
    LabelReaderTrack = PanelReader->AddRow("Track", "LabelReaderTrack");

    ButtonLoadIrig = new QPushButton("Load Irig", this);
    ButtonLoadIrig->setObjectName("ButtonLoadIrig");
    ButtonLoadIrig->setToolTip("Load IRIG with setup info");
    ButtonLoadIrig->setGeometry(5, 125, 100, 28);
    connect(ButtonLoadIrig, &QPushButton::clicked, this, [this] {
        const panels::HandlerScope scope(handlerDepth_);
        ButtonLoadIrigClick();
    });
    LabelSettingsNotLoaded = new QLabel("Settings Not Loaded", this);
    LabelSettingsNotLoaded->setObjectName("LabelSettingsNotLoaded");
    LabelSettingsNotLoaded->setGeometry(110, 130, 140, 18);
    panels::PaintWidget(LabelSettingsNotLoaded, panels::kNavy, panels::kRed);

    PanelFrameLock = new panels::ClockPanel(this, "Frame Lock", QRect(5, 160, 250, 95));
    PanelFrameLock->setObjectName("PanelFrameLock");
    PanelBsStatus = new panels::ValuePanel(this, "", QRect(265, 160, 260, 40));
    PanelBsStatus->setObjectName("PanelBsStatus");
    LabelBsStatus = PanelBsStatus->AddRow("B/S Status", "LabelBsStatus");
    // The lamp is made from the label it stands beside, so the status row has to be added first.
    ShapeBsStatus = panels::LampBefore(LabelBsStatus, kLampSize);
}

// Wraps a menu edit in the handler count and, when asked, a refresh after it. The edit is captured
// by value because the caller's lambda is a temporary that is gone before the item is triggered.
template <class Edit>
void TIrigSetupMMIForm::Connect(QAction* item, Edit edit, bool refresh) {
    connect(item, &QAction::triggered, this, [this, edit, refresh] {
        const panels::HandlerScope scope(handlerDepth_);
        edit();
        if (refresh) RefreshIrigPanel();
    });
}

void TIrigSetupMMIForm::BuildMenus() {
    MenuGenerator = new QMenu(this);
    MenuGenerator->setObjectName("MenuGenerator");
    GeneratorTrackItems = panels::AddIndexedSubmenu(
        MenuGenerator, "Track Rate", kTrackItems, "ItemGeneratorTrack", [this](int index) {
            const panels::HandlerScope scope(handlerDepth_);
            // The item's position is itself the track value: "Real Time" passes 0, "Half Speed" 1
            // and "Double Speed" 2. Reordering kTrackItems would therefore change what is stored.
            rules_.ChooseGeneratorTrack(static_cast<std::uint32_t>(index));
            RefreshIrigPanel();
        });
    ItemGeneratorSeedSpecified = MenuGenerator->addAction("Seed To Specified Time");
    ItemGeneratorSeedCpu = MenuGenerator->addAction("Seed to CPU Time");
    // The generator's seeds leave the page as it is.
    Connect(
        ItemGeneratorSeedSpecified, [this] { rules_.SeedGeneratorToSpecifiedTime(); }, false);
    Connect(
        ItemGeneratorSeedCpu, [this] { rules_.SeedGeneratorToCpuTime(); }, false);

    MenuReader = new QMenu(this);
    MenuReader->setObjectName("MenuReader");
    ReaderCodeItems = panels::AddIndexedSubmenu(
        MenuReader, "IRIG Code", kCodeItems, "ItemReaderCode", [this](int index) {
            const panels::HandlerScope scope(handlerDepth_);
            // Here the position is looked up instead of stored: item 2, "IRIG G", passes kCodeG.
            // kCodeItems and kCodeOfItem must keep the same order.
            rules_.ChooseReaderCode(kCodeOfItem[static_cast<std::size_t>(index)]);
            RefreshIrigPanel();
        });
    QMenu* source = MenuReader->addMenu("Input Source");
    ItemInternal = source->addAction("Internal");
    ItemExternal = source->addAction("External");
    // Qt flips a checkable item's tick by itself when it is clicked. The two source items are not
    // in an action group, so it is the refresh after the edit that leaves exactly one of them
    // ticked.
    ItemInternal->setCheckable(true);
    ItemExternal->setCheckable(true);
    Connect(ItemInternal, [this] { rules_.ChooseSourceExternal(false); });
    Connect(ItemExternal, [this] { rules_.ChooseSourceExternal(true); });
    ItemFlywheel = MenuReader->addAction("Flywheel Enabled");
    ItemFlywheel->setObjectName("ItemFlywheel");
    ItemFlywheel->setCheckable(true);
    // The rules flip their own setting and ignore the item's tick, which the refresh then sets
    // from the view.
    Connect(ItemFlywheel, [this] { rules_.ToggleFlywheel(); });
    ReaderTrackItems = panels::AddIndexedSubmenu(
        MenuReader, "Track Rate", kTrackItems, "ItemReaderTrack", [this](int index) {
            const panels::HandlerScope scope(handlerDepth_);
            rules_.ChooseReaderTrack(static_cast<std::uint32_t>(index));
            RefreshIrigPanel();
        });
    MenuReader->addSeparator();
    ItemReaderSeedSpecified = MenuReader->addAction("Seed to Specified Time");
    ItemReaderSeedCpu = MenuReader->addAction("Seed To CPU Time");
    Connect(ItemReaderSeedSpecified, [this] { rules_.SeedReaderToSpecifiedTime(); });
    Connect(ItemReaderSeedCpu, [this] { rules_.SeedReaderToCpuTime(); });
    ItemReaderSeedSpecified->setObjectName("ItemReaderSeedSpecified");
    ItemReaderSeedCpu->setObjectName("ItemReaderSeedCpu");
    ItemGeneratorSeedSpecified->setObjectName("ItemGeneratorSeedSpecified");
    ItemGeneratorSeedCpu->setObjectName("ItemGeneratorSeedCpu");

    // Qt emits this signal only for a widget whose context menu policy is Qt::CustomContextMenu.
    // The point is relative to the panel, while popup wants screen coordinates.
    connect(PanelGenerator, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MenuGenerator->popup(PanelGenerator->mapToGlobal(at)); });
    connect(PanelReader, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { MenuReader->popup(PanelReader->mapToGlobal(at)); });
}

void TIrigSetupMMIForm::RefreshIrigPanel() {
    // The flag stops a refresh from starting inside another one, and RadioGeneratorClick tests it
    // too. It has to be cleared on the way out, or every later refresh would return here.
    if (refreshing_) return;
    refreshing_ = true;
    // Everything below is drawn from this one view, so the ticks and the labels agree with each
    // other.
    const IrigSetupView view = rules_.Refresh();
    {
        // Checking a button from here is no click of the operator's.
        const QSignalBlocker a(RadioIrigA), b(RadioIrigB), g(RadioIrigG);
        // Qt ignores unchecking the checked button of an exclusive set; checking another one
        // clears it. Going from A to B, the false for A does nothing and the true for B moves the
        // mark.
        RadioIrigA->setChecked(view.generatorCode == kCodeA);
        RadioIrigG->setChecked(view.generatorCode == kCodeG);
        RadioIrigB->setChecked(view.generatorCode == kCodeB);
    }
    panels::CheckOnly(GeneratorTrackItems, view.generatorTrackItem);
    panels::SetText(LabelGeneratorTrack, view.generatorTrack);
    panels::CheckOnly(ReaderCodeItems, view.readerCodeItem);
    ItemInternal->setChecked(!view.sourceExternal);
    ItemExternal->setChecked(view.sourceExternal);
    ItemFlywheel->setChecked(view.flywheel);
    panels::CheckOnly(ReaderTrackItems, view.readerTrackItem);
    panels::SetText(LabelCode, view.code);
    panels::SetText(LabelSource, view.source);
    panels::SetText(LabelFlywheel, view.flywheelText);
    panels::SetText(LabelReaderTrack, view.readerTrack);
    panels::SetText(LabelTime, view.time);
    panels::SetText(LabelStatus, view.status);
    refreshing_ = false;
    // Colours are applied on each refresh, so changed options show up at the next one without
    // rebuilding the page.
    ColourStep();
    LabelSettingsNotLoaded->setVisible(view.settingsNotLoadedVisible);
}

// The form, the two set-up panels and the radio buttons take the DeviceSetup colours, while the
// frame lock and bit sync panels take DeviceStatus.
void TIrigSetupMMIForm::ColourStep() {
    const common::options::ColourBlock& colours = panels::SetupColours(options_);
    panels::PaintWidget(this, static_cast<std::uint32_t>(colours.DeviceSetup.Background),
                        static_cast<std::uint32_t>(colours.DeviceSetup.Label));
    PanelGenerator->ApplyColours(colours.DeviceSetup);
    PanelReader->ApplyColours(colours.DeviceSetup);
    for (QRadioButton* radio : {RadioIrigA, RadioIrigB, RadioIrigG}) {
        panels::PaintWidget(radio, static_cast<std::uint32_t>(colours.DeviceSetup.Background),
                            static_cast<std::uint32_t>(colours.DeviceSetup.Label));
    }
    PanelFrameLock->ApplyColours(colours.DeviceStatus);
    PanelBsStatus->ApplyColours(colours.DeviceStatus);
}

void TIrigSetupMMIForm::UpdateStatus(const streamcards::SetupStatusSnapshot& status) {
    // isVisible is also false while a parent is hidden. A hidden page skips the whole update, so
    // the rules do not receive that reader status either.
    if (!isVisible()) return;
    PanelFrameLock->Show(status);
    // The new status is handed over before the texts are asked for, so the labels can show this
    // snapshot and not the one before.
    rules_.TakeReaderStatus(status.irigStatus, status.irigTime);
    std::string time;
    std::string readerStatus;
    rules_.ReaderTexts(time, readerStatus);
    panels::SetText(LabelTime, time);
    panels::SetText(LabelStatus, readerStatus);
    // Without a bit sync in the snapshot the text and lamp keep their last state; the constructor
    // hides their panel when the devices have none.
    if (status.hasBitsync) {
        panels::SetText(LabelBsStatus, panels::BitsyncStateText(status.bitsyncState));
        ShapeBsStatus->SetColour(panels::BitsyncStateColour(status.bitsyncState));
    }
}

void TIrigSetupMMIForm::ButtonLoadIrigClick() {
    rules_.Accept();
    // The refresh follows the load so that the "Settings Not Loaded" label shows the state after
    // it.
    RefreshIrigPanel();
}

void TIrigSetupMMIForm::RadioGeneratorClick(std::uint32_t code) {
    // A click that arrives while the page is being redrawn is dropped, so drawing cannot turn into
    // an edit.
    if (refreshing_) return;
    rules_.ChooseGeneratorCode(code);
    RefreshIrigPanel();
}

}  // namespace screens::irig
