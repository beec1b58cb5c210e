// The BERT window's daughter-card panels: the bit synchronizer's and the
// Wend demodulator's setup, status and menus, used when the tester's input
// is the daughter card (input source 4).
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include "common/NumberText.h"
#include "common/TextEdit.h"
#include "common/qt/Kelvopromptsunit.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/WendAdapter.h"
#include "platform/Sleep.h"
#include "screens/monitor/bert/BertLargeDisplayUnit.h"
#include "screens/monitor/bert/BertMmiUnit.h"
#include "screens/monitor/widgets/StatusLamp.h"
#include "setup/CodeNames.h"

namespace screens::bert {
namespace {

// Fields the bit synchronizer's menus edit, in the order of bitsyncChoices_.
enum BitsyncField { kBsModel, kBsInput, kBsInputCode, kBsOutputCode, kBsLoop };
// Fields the Wend's menus edit, in the order of wendChoices_.
enum WendField { kWLoop, kWDemod, kWFmIndex, kWInputCode, kWOutputCode };
// This index is written to the record when the model changes. It lies within both the 17-name and
// the 8-name requests of LoopBandwidthNames.
constexpr int kLoopBandwidthAfterModelChange = 2;
// This wait runs inside the function handed to PostSetup, after the reset command is sent.
constexpr int kWendResetWaitMs = 5;
constexpr int kLampSize = 16;

// Copies the first `count` names but stops at the table's end, so a count larger than the table is
// harmless. Positions are kept: entry i of the result is entry i of the table. The click handlers
// rely on this, because they store the item's position as the record's value.
template <class Table>
std::vector<std::string> Names(const Table& table, std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count && i < std::size(table); ++i) names.emplace_back(table[i]);
    return names;
}

// Gives an empty string for an index outside the table, so a bad value in a record leaves a gap in
// the text instead of reading past the end. The 64-bit parameter holds both signed and unsigned
// 32-bit fields unchanged: -1 and 4294967295 are both refused.
template <class Table>
std::string NameOf(const Table& table, std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(std::size(table))) return {};
    return std::string(table[static_cast<std::size_t>(index)]);
}

// Besides the loop list, this test decides the filter box's caption and whether the output code is
// offered and shown.
bool UsesLongLoopList(std::uint32_t model) { return model == 2; }

// The menu, its rebuild after a model change and the setup text all take their names from here, so
// a stored loop bandwidth index means the same entry in each of them.
std::vector<std::string> LoopBandwidthNames(std::uint32_t model) {
    return UsesLongLoopList(model) ? Names(setup::kLoopBandwidthNamesA, 17)
                                   : Names(setup::kLoopBandwidthNamesB, 8);
}

}  // namespace

// Creates the widgets that RefreshBitsyncPanel and StatusArrived fill later; the labels start
// without text. The filter box is connected to `clicked`, which Qt does not emit for setChecked,
// so a refresh that sets the box does not apply the setup again.
QWidget* TBertMmiDlg::BuildBitsyncPanel() {
    auto* box = new QGroupBox("Bitsync", this);
    box->setObjectName("PanelBitsync");
    auto* grid = new QGridLayout(box);
    ShapeBitsyncStatus = new StatusLamp(box, kLampSize);
    ShapeBitsyncStatus->setToolTip(kBitsyncLampHint);
    LabelBitsyncStatus = new QLabel(box);
    LabelBitsyncStatus->setObjectName("LabelBitsyncStatus");
    grid->addWidget(ShapeBitsyncStatus, 0, 0);
    grid->addWidget(LabelBitsyncStatus, 0, 1);
    LabelBitsyncSetup = new QLabel(box);
    LabelBitsyncSetup->setObjectName("LabelBitsyncSetup");
    grid->addWidget(LabelBitsyncSetup, 1, 0, 1, 2);
    CheckBoxFilter = new QCheckBox("USE RRC FILTER", box);
    connect(CheckBoxFilter, &QCheckBox::clicked, this, [this] { CheckBoxFilterClick(); });
    grid->addWidget(CheckBoxFilter, 2, 0, 1, 2);
    return box;
}

QWidget* TBertMmiDlg::BuildWendPanel() {
    auto* box = new QGroupBox("Wend", this);
    box->setObjectName("PanelWend");
    auto* grid = new QGridLayout(box);
    // The first three captions must keep the order of `flags` in RefreshWendPanel. The fourth lamp
    // is driven there separately, from the signal strength.
    static constexpr const char* kLamps[] = {"Signal Quality Good", "Signal Locked",
                                             "Signal Present", "Saturation"};
    for (int i = 0; i < 4; ++i) {
        ShapeWend[static_cast<std::size_t>(i)] = new StatusLamp(box, kLampSize);
        grid->addWidget(ShapeWend[static_cast<std::size_t>(i)], i, 0);
        grid->addWidget(new QLabel(kLamps[i], box), i, 1);
    }
    LabelWendSetup = new QLabel(box);
    LabelWendSetup->setObjectName("LabelWendSetup");
    grid->addWidget(LabelWendSetup, 4, 0, 1, 2);
    return box;
}

// Each AddChoice result is stored under its field's number, because the refresh and the loop
// list's rebuild find the menus by that number. Without a bit synchronizer nothing is built, and
// RefreshBitsyncPanel returns early on the same flag.
void TBertMmiDlg::BuildBitsyncMenus(QMenu* menu) {
    if (!hasBitsync_) return;
    // The remainder keeps the slot within 0 to 7.
    const driver::CardOpenCardBlock& card = cards_.OpenRecord().Cards[block_->cardIndex % 8];
    const std::int32_t highest =
        block_->secondChannel ? card.HighestInputSourceB : card.HighestInputSourceA;
    // The card's highest input number selects one of two list lengths: 11 or more gives twelve
    // inputs, anything lower gives four. A card reporting 3 therefore gets items 0 to 3.
    const std::size_t inputs = highest >= 11 ? 12 : 4;
    // The inner function copies `field`, since it runs on a later click, when this helper and its
    // arguments are gone.
    const auto choice = [this, menu](const char* title, const std::vector<std::string>& names,
                                     int field) {
        return AddChoice(menu, title, names,
                         [this, field](int i) { BitsyncChoiceClick(field, i); });
    };
    bitsyncChoices_[kBsModel] =
        choice("Bitsync Model", Names(setup::kBitsyncModelNames, 7), kBsModel);
    // The model's entry is hidden but its Choice is still filled, so RefreshBitsyncPanel can mark
    // the current model in it like the others.
    bitsyncChoices_[kBsModel].menu->menuAction()->setVisible(false);
    bitsyncChoices_[kBsInput] = choice("Input Source", Names(names_.bitsync, inputs), kBsInput);
    bitsyncChoices_[kBsInputCode] =
        choice("Input Code", Names(setup::kPcmCodeNames, 32), kBsInputCode);
    bitsyncChoices_[kBsOutputCode] =
        choice("Output Code", Names(setup::kShortPcmCodeNames, 19), kBsOutputCode);
    // The list fits the model held at this moment. A later model change through BitsyncChoiceClick
    // replaces its items.
    bitsyncChoices_[kBsLoop] =
        choice("Loop Bandwidth", LoopBandwidthNames(content_.bitsync.Model), kBsLoop);
    menu->addAction("Bit Rate", this, [this] { BitsyncBitRateClick(); });
}

// Builds the Wend's entries in the same way as the bit synchronizer's, but they lead to
// WendChoiceClick, which edits `wend_` rather than the record in `content_`.
void TBertMmiDlg::BuildWendMenus(QMenu* menu) {
    if (!hasWend_) return;
    const auto choice = [this, menu](const char* title, const std::vector<std::string>& names,
                                     int field) {
        return AddChoice(menu, title, names, [this, field](int i) { WendChoiceClick(field, i); });
    };
    wendChoices_[kWLoop] =
        choice("Bitsync Loop Bw", Names(setup::kWendLoopBandwidthNames, 9), kWLoop);
    wendChoices_[kWDemod] = choice("Demod Format", Names(setup::kWendDemodTypeNames, 2), kWDemod);
    wendChoices_[kWFmIndex] =
        choice("FM Demod Index", Names(setup::kWendFmDemodIndexNames, 16), kWFmIndex);
    wendChoices_[kWInputCode] = choice("Input Code", Names(setup::kPcmCodeNames, 32), kWInputCode);
    wendChoices_[kWOutputCode] =
        choice("Output Code", Names(setup::kShortPcmCodeNames, 19), kWOutputCode);
    menu->addAction("Bit Rate", this, [this] { WendBitRateClick(); });
    static constexpr const char* kToggles[] = {"Clock Polarity Inverted", "Data Polarity Inverted",
                                               "Derandomizer On"};
    // The position i is the number WendToggleClick receives and the slot RefreshWendPanel checks,
    // so the three lists must stay in the same order.
    for (int i = 0; i < 3; ++i) {
        QAction* toggle = menu->addAction(kToggles[i], this, [this, i] { WendToggleClick(i); });
        toggle->setCheckable(true);
        wendToggles_[static_cast<std::size_t>(i)] = toggle;
    }
    menu->addAction("Reset", this, [this] { WendResetClick(); });
}

// ---- Displays ----------------------------------------------------------------

void TBertMmiDlg::RefreshBitsyncPanel() {
    // Works from the stored record and status only, so it can be repeated at any time without
    // changing the setup.
    if (!hasBitsync_) return;
    const setup::BitsyncSetupRecord& r = content_.bitsync;
    const bool inUse = content_.bert.InputSource == kDaughterInputSource;
    // With another input source the whole panel is disabled, and the lamp and the filter box are
    // hidden as well. The texts below are still brought up to date.
    PanelBitsync->setEnabled(inUse);
    ShapeBitsyncStatus->setVisible(inUse);
    CheckBoxFilter->setVisible(inUse);
    const bool longList = UsesLongLoopList(r.Model);
    CheckBoxFilter->setText(longList ? "USE FILTER SAMPLE" : "USE RRC FILTER");
    // The field runs opposite to the box: 0 is checked, any other value is unchecked.
    // CheckBoxFilterClick writes it back the same way.
    CheckBoxFilter->setChecked(r.BitDecisionDetector == 0);
    // Model 2 gets no output code: its menu is disabled here and the "Out" part is left out of the
    // text below.
    bitsyncChoices_[kBsOutputCode].menu->setEnabled(!longList);
    // The names are rebuilt for the record's model, so the index is looked up in the list that
    // belongs to it. An index past that list shows as an empty name.
    const std::vector<std::string> loops = LoopBandwidthNames(r.Model);
    std::string text = NameOf(setup::kBitsyncModelNames, r.Model) + "\n" +
                       NameOf(names_.bitsync, r.InputSource) + "\nIn " +
                       NameOf(setup::kPcmCodeNames, r.InputCode);
    if (!longList) text += "  Out " + NameOf(setup::kShortPcmCodeNames, r.OutputCode);
    text += "\nLoop Bw " + NameOf(loops, r.LoopBandwidth) + "\n" + MbpsText(r.BitRate) + " Mbps";
    LabelBitsyncSetup->setText(QString::fromStdString(text));
    CheckChoice(bitsyncChoices_[kBsModel], r.Model);
    CheckChoice(bitsyncChoices_[kBsInput], r.InputSource);
    CheckChoice(bitsyncChoices_[kBsInputCode], r.InputCode);
    CheckChoice(bitsyncChoices_[kBsOutputCode], r.OutputCode);
    CheckChoice(bitsyncChoices_[kBsLoop], r.LoopBandwidth);
    ShapeBitsyncStatus->SetColour(BitsyncLampColour(bitsyncStatus_));
    LabelBitsyncStatus->setText(BitsyncLampText(bitsyncStatus_));
}

// Draws the whole Wend panel from the setup in `wend_` and the last status in `wendStatus_`.
// StatusArrived only stores a new Wend status and relies on a refresh to show it.
void TBertMmiDlg::RefreshWendPanel() {
    if (!hasWend_) return;
    const setup::WendSetupRecord& w = wend_;
    const setup::WendStatusRecord& s = wendStatus_;
    PanelWend->setEnabled(content_.bert.InputSource == kDaughterInputSource);
    const bool flags[] = {s.SignalQualityGood != 0, s.SignalLocked != 0, s.SignalPresent != 0};
    for (int i = 0; i < 3; ++i)
        ShapeWend[static_cast<std::size_t>(i)]->SetColour(flags[i] ? kLime : kRed);
    // The saturation lamp depends on the strength alone. At 0.0 or below it is hidden, at 0.5 it
    // is lime, and from 1.0 upwards it is red.
    ShapeWend[3]->setVisible(s.SignalStrengthDbm > 0.0);
    ShapeWend[3]->SetColour(s.SignalStrengthDbm < 1.0 ? kLime : kRed);
    std::string text = MbpsText(w.BitRate) + " Mbps  Loop Bw " +
                       NameOf(setup::kWendLoopBandwidthNames, w.BitsyncLoopBw) + "\n" +
                       NameOf(setup::kWendDemodTypeNames, w.DemodType);
    // The index the demodulator reports, and the bits the tester counted last second.
    if (w.DemodType == 0)
        text += "  FM Index " + NameOf(setup::kWendFmDemodIndexNames, s.FmDemodIndex);
    // The clock count comes from the tester's record, while quality and strength come from the
    // demodulator's status. Padding the count to 14 places keeps its width steady as the number
    // grows.
    text += "\nIn " + NameOf(setup::kPcmCodeNames, w.InputCode) + "  Out " +
            NameOf(setup::kShortPcmCodeNames, w.OutputCode) + "\nClock " +
            (w.ClockPolarityInverted ? "Inverted" : "Normal") + "  Data " +
            (w.DataPolarityInverted ? "Inverted" : "Normal") + "  Derandomizer " +
            (w.DerandomizerOn ? "On" : "Off") + "\nClock Count " +
            common::PadLeft(14, ' ', std::to_string(content_.bert.CurClockCount)) + "\nQuality " +
            std::to_string(s.SignalQualityNumber) + "  Strength " +
            common::FormatFixedStd(s.SignalStrengthDbm, 0, 1);
    LabelWendSetup->setText(QString::fromStdString(text));
    // The order must match WendField, since position i selects the menu. The FM index marked here
    // is the one in the setup, whereas the text above shows the one in the status, so the two can
    // differ.
    const std::uint32_t fields[] = {w.BitsyncLoopBw, w.DemodType, w.FmDemodIndex, w.InputCode,
                                    w.OutputCode};
    for (int i = 0; i < 5; ++i) CheckChoice(wendChoices_[static_cast<std::size_t>(i)], fields[i]);
    const bool toggles[] = {w.ClockPolarityInverted != 0, w.DataPolarityInverted != 0,
                            w.DerandomizerOn != 0};
    for (int i = 0; i < 3; ++i) wendToggles_[static_cast<std::size_t>(i)]->setChecked(toggles[i]);
}

// ---- Actions -----------------------------------------------------------------

void TBertMmiDlg::BitsyncChoiceClick(int field, int item) {
    // The record is edited in place, and the calls after the switch then apply it and announce the
    // change. Checkmarks and texts are not touched here.
    setup::BitsyncSetupRecord& r = content_.bitsync;
    switch (field) {
        case kBsModel: {
            r.Model = static_cast<std::uint32_t>(item);
            // The old index may not exist in the new model's list: 12 can be valid among the 17
            // names but not among the 8. A fixed index that suits both avoids carrying it over.
            r.LoopBandwidth = kLoopBandwidthAfterModelChange;
            // The loop bandwidths this model offers.
            Choice& loop = bitsyncChoices_[kBsLoop];
            // `actions()` returns a list of its own, so removing from the group does not disturb
            // the loop.
            for (QAction* old : loop.group->actions()) loop.group->removeAction(old);
            loop.menu->clear();
            const std::vector<std::string> names = LoopBandwidthNames(r.Model);
            for (std::size_t i = 0; i < names.size(); ++i) {
                // The new items belong to the menu, so the next clear() deletes them. They also
                // join the group, which keeps them exclusive as a set.
                QAction* action = loop.menu->addAction(QString::fromStdString(names[i]));
                action->setCheckable(true);
                loop.group->addAction(action);
                // The position is copied into the connection, so each new item comes back through
                // this same method as a loop bandwidth choice.
                const int index = static_cast<int>(i);
                connect(action, &QAction::triggered, this,
                        [this, index] { BitsyncChoiceClick(kBsLoop, index); });
            }
            break;
        }
        case kBsInput:
            r.InputSource = static_cast<std::uint32_t>(item);
            break;
        case kBsInputCode:
            r.InputCode = static_cast<std::uint32_t>(item);
            break;
        case kBsOutputCode:
            r.OutputCode = static_cast<std::uint32_t>(item);
            break;
        case kBsLoop:
            r.LoopBandwidth = item;
            break;
        // An unknown field leaves before the setup is applied, as nothing was changed.
        default:
            return;
    }
    ApplyBertSetup();
    SetupChanged();
}

// Shared by both cards' bit rate prompts. `rate` refers to the field inside the caller's record
// and is written only after the prompt is accepted. Note the order of the limits: the highest
// comes before the lowest.
void TBertMmiDlg::DaughterBitRateClick(std::uint32_t& rate, std::uint32_t highest,
                                       std::uint32_t lowest) {
    // The prompt edits a copy, so a cancelled entry leaves the record as it was.
    std::uint32_t typed = rate;
    bool cancelled = false;
    const bool answered = InBox([&] {
        return InputUnsignedInRange("Enter Bit Rate", typed, highest, lowest, 10, &cancelled);
    });
    // `ended_` is tested after the prompt returns, because it may have changed while the prompt
    // was open. In that case, or without an answer, neither the record nor the setup is touched.
    if (ended_ || !answered || cancelled) return;
    rate = typed;
    // The tester's rate follows the daughter card's pattern.
    const std::uint32_t source = content_.bert.InputSource;
    // With the daughter card or the simulator as input, typing 5000000 sets both the card's rate
    // and the tester's. With another source only the card's rate changes.
    if (source == kDaughterInputSource || source == kSimulatorInputSource)
        content_.bert.BitRate = typed;
    ApplyBertSetup();
    SetupChanged();
}

void TBertMmiDlg::BitsyncBitRateClick() {
    setup::BitsyncSetupRecord& r = content_.bitsync;
    // The upper limit depends on the model and the input code, so it is worked out at each click
    // rather than kept.
    DaughterBitRateClick(r.BitRate, BitsyncHighestBitRate(r.Model, r.InputCode), kLowestBitRate);
}

void TBertMmiDlg::CheckBoxFilterClick() {
    // The box has already changed state when `clicked` arrives, so this reads the new state:
    // checked stores 0, unchecked stores 1.
    content_.bitsync.BitDecisionDetector = CheckBoxFilter->isChecked() ? 0 : 1;
    ApplyBertSetup();
    SetupChanged();
}

void TBertMmiDlg::WendChoiceClick(int field, int item) {
    setup::WendSetupRecord& w = wend_;
    const auto value = static_cast<std::uint32_t>(item);
    switch (field) {
        case kWLoop:
            w.BitsyncLoopBw = value;
            break;
        case kWDemod:
            w.DemodType = value;
            break;
        case kWFmIndex:
            w.FmDemodIndex = value;
            setup::ClearUnsupportedWendCode(w.FmDemodIndex);
            break;
        case kWInputCode:
            w.InputCode = value;
            // A new input code may allow less than the present rate. The rate is lowered to the
            // new limit but never raised: with a limit of 10000000, a rate of 20000000 becomes
            // 10000000 and 5000000 stays.
            w.BitRate = std::min(w.BitRate, WendHighestBitRate(w.DemodType, w.InputCode));
            break;
        case kWOutputCode:
            w.OutputCode = value;
            break;
        default:
            return;
    }
    ApplyBertSetup();
    SetupChanged();
}

void TBertMmiDlg::WendToggleClick(int field) {
    // Pointers to the fields let one statement flip any of them. The order is that of the menu's
    // toggles.
    std::uint8_t* toggles[] = {&wend_.ClockPolarityInverted, &wend_.DataPolarityInverted,
                               &wend_.DerandomizerOn};
    // The range is checked before the array is indexed; a number outside 0 to 2 changes nothing
    // and applies nothing.
    if (field < 0 || field >= 3) return;
    *toggles[field] = *toggles[field] ? 0 : 1;
    ApplyBertSetup();
    SetupChanged();
}

void TBertMmiDlg::WendBitRateClick() {
    // Here the upper limit follows the demodulator type, read at the time of the click.
    DaughterBitRateClick(wend_.BitRate, setup::WendMaxBitRate(wend_.DemodType), kWendLowestBitRate);
}

void TBertMmiDlg::WendResetClick() {
    // The function captures nothing and works on the block it is given, so it does not depend on
    // the window. The setup is applied after the reset has been posted.
    PostSetup([](core::cards::progcardclass&, core::cards::StreamBlock& block, const BertCardSetup&,
                 BertCardResult&) {
        // A block without a Wend skips both the command and the wait.
        if (!block.wend) return;
        block.wend->SendResetCmd();
        platform::Sleep(kWendResetWaitMs);
    });
    ApplyBertSetup();
    SetupChanged();
}

void TBertMmiDlg::StatusArrived(const BertCardResult& result) {
    // The bit synchronizer takes precedence if both flags are set. Its lamp and text are updated
    // at once, which allows the full refresh below to be skipped; the Wend branch only stores the
    // status.
    if (hasBitsync_) {
        bitsyncStatus_ = result.bitsyncStatus;
        ShapeBitsyncStatus->SetColour(BitsyncLampColour(bitsyncStatus_));
        LabelBitsyncStatus->setText(BitsyncLampText(bitsyncStatus_));
    } else if (hasWend_) {
        wendStatus_ = result.wendStatus;
    }
    const bool largeHidden = largeDisplay_ == nullptr || !largeDisplay_->isVisible();
    if (!largeHidden) ShowDeviceOnLargeDisplay();
    // The full refresh is left out in one case: a bit synchronizer with the large display hidden.
    // With the large display visible, or without a bit synchronizer, it runs on every status.
    if (!(hasBitsync_ && largeHidden)) RefreshSetupDisplay();
}

}  // namespace screens::bert
