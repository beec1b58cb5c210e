/*
 * Holds the state and behaviour of the Tarn setup page: what it shows, what a menu choice does,
 * and when the card is read. User actions and ticks arrive as method calls, which hand card work
 * to the page's job runner through Exchange; the results come back to callbacks that update the
 * members and call Changed. Nearly all actions wait for opened_, which is set once Open has read
 * the setup, limits and menus. When a job is dropped, resync_ makes the next usable Tick read the
 * card again. Windows on the same card are linked through a process-wide table of reread requests.
 */
#include "screens/setup/tarn/TarnSetupRules.h"

#include <algorithm>
#include <array>
#include <limits>

#include "common/Clock.h"
#include "common/NumberText.h"
#include "common/ProgramLog.h"
#include "platform/UiHooks.h"

namespace screens::tarn {
namespace {

using core::cards::BitsyncDllTable;

// The accepted revisions are 8 to 9,999: 7 and 10,000 both fail the test in DecomSimRoutable.
constexpr std::int32_t kLowestModernRevision = 8;
constexpr std::int32_t kFirstUnknownRevision = 10'000;
constexpr int kCards = 8;
constexpr int kMostHexDigits = 8;

// One flag per card index 0 to 7, shared by the rules objects in the process. This is how the
// window that copies a setup tells the window of channel 1 to read again.
std::array<std::atomic<bool>, kCards>& RereadRequests() {
    static std::array<std::atomic<bool>, kCards> requests{};
    return requests;
}

// Multiplying before dividing keeps the part below a second: 25,000,000 counts at 10,000,000 per
// second give 2,500 ms, where dividing first would give 2,000.
std::int64_t NowMs() {
    const common::Clock& clock = common::CurrentClock();
    return clock.Counter() * 1000 / clock.CounterFrequency();
}

// The name of a menu row; empty for a row the table does not have.
std::string RowName(const std::vector<std::string>& rows, std::int64_t row) {
    // The row may come straight from the card, so both ends are checked before indexing. The cast
    // avoids comparing a signed row with an unsigned size.
    return row >= 0 && row < static_cast<std::int64_t>(rows.size())
               ? rows[static_cast<std::size_t>(row)]
               : std::string();
}

// "Decom Sim to BSync" needs a decommutator card of revision 8 to 9,999.
bool DecomSimRoutable(TarnCard& card) {
    // A revision that cannot be read counts as not routable, the same as one outside the range.
    std::int32_t revision = 0;
    return card.DecomRevision(revision) && revision >= kLowestModernRevision &&
           revision < kFirstUnknownRevision;
}

// One to eight hexadecimal digits, nothing else.
bool ReadHex(const std::string& text, std::uint32_t& value) {
    // Eight digits fill 32 bits, so a longer text is refused even when its extra digits are
    // leading zeros. Checking the characters first also keeps out signs, blanks and a 0x prefix.
    if (text.empty() || text.size() > kMostHexDigits) return false;
    const bool allHex = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    return allHex && common::TextToUInt(text, value, 16);
}

std::string HexText(std::uint32_t value) {
    // The fixed-width text loses its leading zeros: 0x120 becomes 00000120, the first other digit
    // is at index 5, and 120 is returned. A value of 0 has no other digit and is given as a single
    // 0.
    const std::string text = common::IntToHexText(value, kMostHexDigits, false);
    const std::size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? "0" : text.substr(first);
}

// The setup the Tarn holds, as the page shows it.
struct ReadBack {
    TarnSetupCopy copy;
    bool simVisible = false;
};

ReadBack ReadSetupBack(const TarnLine& line, TarnCard& card) {
    return ReadBack{ReadBackSetup(line), DecomSimRoutable(card)};
}

// Everything the first exchange brings back, kept together so that the page opens with a complete
// set of values and not in stages.
struct Opening {
    ReadBack setup;
    std::uint32_t maxBitRate = 0;
    TarnStatusReading status;
    TarnMenuNames menus;
    bool bs2Enabled = false;
};

// The result of one tick; `setup` holds values from the card only when `reread` is true.
struct StatusTick {
    TarnStatusReading status;
    bool reread = false;
    ReadBack setup;
};

struct SourceChange {
    bool taken = false;
    std::int32_t impedance = -1;  // sent with the source; -1 none
};

// The enable flag is read from the card after the source change, so it is meaningful whether or
// not the change was taken.
struct LoopbackChange {
    bool taken = false;
    std::int32_t rxBertEnable = 0;
};

}  // namespace

TarnSetupRules::TarnSetupRules(TarnCard& card, panels::PageJobRunner& runner,
                               TarnPageEnvironment environment)
    : card_(card), runner_(runner), environment_(std::move(environment)) {}

// Jobs may still finish after the page has gone. Clearing the shared flag makes their callbacks
// return before they touch a member.
TarnSetupRules::~TarnSetupRules() { *alive_ = false; }

void TarnSetupRules::RequestReread(std::int32_t card) {
    if (card >= 0 && card < kCards) RereadRequests()[card].store(true);
}

// Reading and clearing are one atomic step, so a request is handed out once. A card index outside
// 0 to 7 has no request.
bool TarnSetupRules::TakeRereadRequest(std::int32_t card) {
    return card >= 0 && card < kCards && RereadRequests()[card].exchange(false);
}

// The line carries the runner's stopping flag, which lets a job already under way skip its
// remaining library calls when the page closes.
TarnLine TarnSetupRules::Line() const {
    return TarnLine(card_.Table(), card_.Card(), card_.Channel(), runner_.Stopping());
}

// Runs `exchange` as a job and passes its result to `apply`, or calls `dropped` when the runner
// gives the job up. Both callbacks are optional. Work inside `exchange` must keep to the line and
// its captured values, and leave changes to members to the callbacks.
template <class Result>
void TarnSetupRules::Exchange(std::function<Result(const TarnLine&)> exchange,
                              std::function<void(Result&)> apply, std::function<void()> dropped) {
    // The job and the callback share ownership of the result, so it outlives this call and remains
    // valid until the last of them is released.
    auto result = std::make_shared<Result>();
    const std::weak_ptr<bool> alive = alive_;
    runner_.Run(
        [line = Line(), exchange = std::move(exchange), result] { *result = exchange(line); },
        [alive, apply = std::move(apply), result] {
            // The weak pointer may have expired, or the flag may be false while something still
            // holds it. Both mean the rules object is gone, so both are checked.
            const std::shared_ptr<bool> living = alive.lock();
            if (living && *living && apply) apply(*result);
        },
        [this, alive, dropped = std::move(dropped)] {
            const std::shared_ptr<bool> living = alive.lock();
            if (!living || !*living) return;
            // The window may show a setting the card never took.
            resync_ = true;
            // The caller's handler runs in addition to the resync, for state that the reread does
            // not restore, such as statusRunning_.
            if (dropped) dropped();
        });
}

void TarnSetupRules::Changed() {
    if (environment_.changed) environment_.changed();
}

// Without the library the page reports it and stays unopened, which leaves the menu actions inert.
// Otherwise one job reads everything, and opened_ turns true only when its result is applied.
void TarnSetupRules::Open() {
    if (LibraryMissing()) {
        common::LogInfo(kLibraryMissingText, 0, false);
        Changed();
        return;
    }
    TarnCard* card = &card_;
    Exchange<Opening>(
        [card](const TarnLine& line) {
            Opening o;
            o.setup = ReadSetupBack(line, *card);
            o.maxBitRate = line.Call(line.table.TarnMaxBitRate, line.card);
            // This is the one status read that asks for identity; ApplyStatus carries the values
            // over later readings.
            o.status = ReadStatus(line, true);
            o.menus = ReadMenuNames(line);
            o.bs2Enabled = line.Call(line.table.TarnGetBS2Enabled, line.card) != 0;
            return o;
        },
        [this](Opening& o) {
            // The setup is applied before the status, because ApplyStatus composes its view with
            // the bit rate in copy_.
            ApplyReadBack(o.setup.copy, o.setup.simVisible);
            maxBitRate_ = o.maxBitRate;
            menus_ = std::move(o.menus);
            bs2Enabled_ = o.bs2Enabled;
            ApplyStatus(o.status);
            opened_ = true;
            Changed();
        });
}

std::string TarnSetupRules::Heading() const {
    return "TARN: Card " + std::to_string(card_.Card() + 1) + " Channel " +
           std::to_string(card_.Channel() + 1);
}

// The copy goes from the first channel to the second, so it needs a card with more than one
// channel and a window that is not already on channel 1.
bool TarnSetupRules::CopyToBs2Visible() const {
    return card_.ChannelCount() != 1 && card_.Channel() != 1;
}

// Gives the limit that MenuSetting checks a row against. Until the names are read, the lists are
// empty and their settings refuse all rows; impedance has a fixed list of its own.
int TarnSetupRules::RowCount(TarnSetting setting) const {
    const auto rows = [](const std::vector<std::string>& names) {
        return static_cast<int>(names.size());
    };
    switch (setting) {
        case TarnSetting::InputCode:
            return rows(menus_.inputCodes);
        case TarnSetting::OutputCode:
            return rows(menus_.outputCodes);
        case TarnSetting::ClockPhase:
            return rows(menus_.clockPhases);
        case TarnSetting::LoopBandwidth:
            return rows(menus_.loopBandwidths);
        case TarnSetting::TapeOutputCode:
            return rows(menus_.tapeOutputCodes);
        case TarnSetting::Impedance:
            return kImpedances;
        case TarnSetting::PatternSource:
            return rows(menus_.bertPatterns);
    }
    return 0;
}

// Loopback overrides the name shown without overwriting inputSelection, so the two stay separate
// in copy_. The impedance rules use this name too, and therefore follow the loopback source while
// it is on.
std::string TarnSetupRules::ShownInputSource() const {
    return RowName(menus_.inputSources,
                   copy_.loopback != 0 ? kLoopbackSource : copy_.inputSelection);
}

TarnLabels TarnSetupRules::Labels() const {
    TarnLabels labels;
    labels.bitRate = RateText(copy_.bitRate);
    labels.inputSource = ShownInputSource();
    labels.inputCode = RowName(menus_.inputCodes, copy_.inputCode);
    labels.outputCode = RowName(menus_.outputCodes, copy_.outputCode);
    labels.tapeOutputCode = RowName(menus_.tapeOutputCodes, copy_.tapeOutputCode);
    labels.clockPhase = RowName(menus_.clockPhases, copy_.clockPhase);
    labels.loopBandwidth = RowName(menus_.loopBandwidths, copy_.loopBandwidth);
    // An impedance outside the fixed names shows as blank, as RowName does for the library's
    // menus.
    labels.impedance = copy_.impedance >= 0 && copy_.impedance < kImpedances
                           ? kImpedanceNames[static_cast<std::size_t>(copy_.impedance)]
                           : "";
    labels.patternSource = RowName(menus_.bertPatterns, copy_.bertPattern);
    labels.userPattern = HexText(copy_.userPattern);
    labels.userPatternLength = std::to_string(copy_.userPatternLength);
    labels.forceErrors = copy_.forceErrors != 0;
    labels.enableBert = copy_.rxBertEnable != 0;
    labels.loopback = copy_.loopback != 0;
    labels.decomSimToBsync = copy_.simRouting != 0;
    return labels;
}

std::array<bool, kImpedances> TarnSetupRules::ImpedanceEnabled() const {
    return ImpedanceItemsEnabled(ShownInputSource());
}

// Takes over the card's values but keeps simRouting, which the read back does not report and which
// would otherwise fall to 0. Loopback is cleared so that the source shown comes from the selection
// just read.
void TarnSetupRules::ApplyReadBack(const TarnSetupCopy& copy, bool simVisible) {
    const std::int32_t simRouting = copy_.simRouting;
    copy_ = copy;
    copy_.simRouting = simRouting;
    copy_.loopback = 0;
    readBackSelection_ = copy.inputSelection;
    decomSimVisible_ = simVisible;
}

// The new view replaces the old one whole, so parts this reading lacks are carried over first. A
// regular tick reads no identity, and without the carry the firmware versions would vanish after
// the first tick.
void TarnSetupRules::ApplyStatus(const TarnStatusReading& reading) {
    TarnStatusView view = ComposeTarnStatus(reading, copy_.bitRate);
    if (!view.measuredRateShown) view.measuredRate = status_.measuredRate;
    if (!view.identityShown) {
        view.identityShown = status_.identityShown;
        view.fpgaShown = status_.fpgaShown;
        view.fpgaVersion = status_.fpgaVersion;
        view.dspVersion = status_.dspVersion;
    }
    status_ = std::move(view);
    hasStatus_ = true;
}

// Unlike the other menus, the page changes only after the card has accepted the source, since the
// impedance may have to change with it.
void TarnSetupRules::MenuInputSource(int row) {
    // A row with no name is refused, which covers rows outside the list and makes the index below
    // valid.
    if (!opened_ || RowName(menus_.inputSources, row).empty()) return;
    const bool wasDifferential = ShownInputSource() == kDifferentialInput;
    const bool differential =
        menus_.inputSources[static_cast<std::size_t>(row)] == kDifferentialInput;
    Exchange<SourceChange>(
        [row, wasDifferential, differential](const TarnLine& line) {
            SourceChange change;
            change.taken = line.OnChannel(line.table.TarnSetInputSelection, row) != 0;
            // Impedance is reset only when the source crosses between differential and the rest:
            // to the first differential value one way, to 0 the other. A change within the same
            // group leaves the user's choice alone.
            if (change.taken && wasDifferential != differential) {
                change.impedance = differential ? kFirstDifferentialImpedance : 0;
                line.OnChannel(line.table.TarnSetInputImpedance, change.impedance);
            }
            return change;
        },
        [this, row](SourceChange& change) {
            // A refused source leaves the copy as it was, so the page goes on showing the earlier
            // one.
            if (!change.taken) return;
            copy_.inputSelection = row;
            if (change.impedance >= 0) copy_.impedance = change.impedance;
            Changed();
        });
}

// Shows the choice at once and sends it afterwards. The send has no callback for its result; a
// dropped job leads to a reread, which brings the page back to the card's value.
void TarnSetupRules::MenuSetting(TarnSetting setting, int row) {
    if (!opened_ || row < 0 || row >= RowCount(setting)) return;
    SettingField(copy_, setting) = row;
    Changed();
    Exchange<int>([setting, row](const TarnLine& line) { return SendSetting(line, setting, row); },
                  {});
}

void TarnSetupRules::MenuBitRate() {
    if (!opened_) return;
    std::int32_t rate = copy_.bitRate;
    // The card's limit is unsigned and the prompt takes a signed number. A limit of 3,000,000,000
    // becomes 2,147,483,647, and a limit of 0 is raised to kLowestBitRate so that the range is not
    // reversed.
    const auto upper = static_cast<std::int32_t>(std::clamp<std::uint32_t>(
        maxBitRate_, kLowestBitRate, std::numeric_limits<std::int32_t>::max()));
    if (environment_.prompts->AskInteger("Enter the Bit Rate", rate, upper, kLowestBitRate) !=
        panels::SetupPrompts::Answer::Taken) {
        return;
    }
    // Reached only with an accepted value; a cancelled prompt changes neither the page nor the
    // card.
    copy_.bitRate = rate;
    Changed();
    Exchange<int>(
        [rate](const TarnLine& line) {
            return line.OnChannel(line.table.TarnSetBitRateAndBitDM_AndRRC_FilterBeta, rate, 0, 0);
        },
        {});
}

void TarnSetupRules::MenuUserPatternLength() {
    if (!opened_) return;
    auto length = static_cast<std::int32_t>(copy_.userPatternLength);
    if (environment_.prompts->AskInteger("Enter the User Pattern Length", length,
                                         kLongestUserPattern,
                                         1) != panels::SetupPrompts::Answer::Taken) {
        return;
    }
    copy_.userPatternLength = static_cast<std::uint32_t>(length);
    Changed();
    Exchange<int>(
        [length](const TarnLine& line) {
            return line.OnChannel(line.table.TarnSetBertUserPatternLength, length);
        },
        {});
}

// Asks until the text is valid hexadecimal or the user cancels. The same `text` is passed to each
// prompt, and copy_ is not touched before a valid value is read.
void TarnSetupRules::MenuUserPattern() {
    if (!opened_) return;
    std::string text = HexText(copy_.userPattern);
    std::uint32_t pattern = 0;
    for (;;) {
        if (!environment_.prompts->AskText("User Pattern", "Enter the User Pattern in Hex", text)) {
            return;
        }
        if (ReadHex(text, pattern)) break;
        platform::ShowMessageBox("INPUT IS NOT A VALID HEX VALUE", "INVALID INPUT",
                                 platform::kMbOk);
    }
    copy_.userPattern = pattern;
    Changed();
    Exchange<int>(
        [pattern](const TarnLine& line) {
            return line.OnChannel(line.table.TarnSetBertUserPattern, pattern);
        },
        {});
}

// The common path of the checkboxes that map to one field and one setter. The field changes before
// the job runs, so the checkbox follows the click without waiting for the card.
void TarnSetupRules::SendFlag(std::int32_t TarnSetupCopy::*field, FlagSetter send, bool checked) {
    if (!opened_) return;
    const std::int32_t flag = checked ? 1 : 0;
    copy_.*field = flag;
    Changed();
    Exchange<int>(
        [send, flag](const TarnLine& line) { return line.OnChannel(line.table.*send, flag); }, {});
}

void TarnSetupRules::ForceErrors(bool checked) {
    SendFlag(&TarnSetupCopy::forceErrors, &BitsyncDllTable::TarnSetBertForceErrors, checked);
}

void TarnSetupRules::EnableBert(bool checked) {
    SendFlag(&TarnSetupCopy::rxBertEnable, &BitsyncDllTable::TarnSetRxBertEnable, checked);
}

// The two directions differ: turning loopback off updates the page at once, while turning it on
// waits for the card to accept the source.
void TarnSetupRules::Loopback(bool checked) {
    if (!opened_) return;
    if (!checked) {
        // The source to return to is the selection of the last read back, held apart from copy_
        // for this purpose.
        const std::int32_t selection = readBackSelection_;
        copy_.loopback = 0;
        copy_.inputSelection = selection;
        Changed();
        Exchange<int>(
            [selection](const TarnLine& line) {
                return line.OnChannel(line.table.TarnSetInputSelection, selection);
            },
            {});
        return;
    }
    Exchange<LoopbackChange>(
        [](const TarnLine& line) {
            LoopbackChange change;
            change.taken = line.OnChannel(line.table.TarnSetInputSelection, kLoopbackSource) != 0;
            change.rxBertEnable = line.OnChannel(line.table.TarnGetRxBertEnable);
            return change;
        },
        [this](LoopbackChange& change) {
            // A refusal leaves loopback off, yet the enable flag is still taken over, because it
            // was read from the card in either case.
            if (change.taken) copy_.loopback = 1;
            copy_.rxBertEnable = change.rxBertEnable;
            Changed();
        });
}

void TarnSetupRules::DecomSimToBsync(bool checked) {
    SendFlag(&TarnSetupCopy::simRouting,
             &BitsyncDllTable::TARNWriteFPGA_GPIO_ORVA_SimRoutedToSE1andSE2, checked);
}

void TarnSetupRules::ExtendedFunctions(bool checked) {
    extendedVisible_ = checked;
    Changed();
}

// Sends what the page shows now to the second channel. The reread request is made in the callback,
// after the sending is over, so the other window does not read a half-copied setup.
void TarnSetupRules::CopyToBs2() {
    if (!opened_ || !CopyToBs2Visible()) return;
    // Captured by value, because copy_ may change while the job waits or runs.
    const TarnSetupCopy copy = copy_;
    const std::int32_t card = card_.Card();
    Exchange<int>(
        [copy](const TarnLine& line) {
            SendCopyToSecondChannel(line, copy);
            return 0;
        },
        [card](int&) { RequestReread(card); });
}

void TarnSetupRules::ReadSetupAgain() {
    if (LibraryMissing()) return;
    TarnCard* card = &card_;
    Exchange<ReadBack>(
        [card](const TarnLine& line) { return ReadSetupBack(line, *card); },
        [this](ReadBack& read) {
            ApplyReadBack(read.copy, read.simVisible);
            Changed();
        });
}

// Updates the link display on each call while the page is not closing, then starts at most one
// piece of card work: a resync if one is due, otherwise a status read when the interval has
// passed.
void TarnSetupRules::Tick(const streamcards::SetupStatusSnapshot& status) {
    if (environment_.closing && environment_.closing()) return;
    link_ = ComposeTarnLink(status);
    Changed();
    if (LibraryMissing()) return;
    // A resync comes before the status and ends the tick. If the opening itself was dropped there
    // are no menus or limits yet, so the whole opening is repeated and not just the setup read.
    if (resync_) {
        // The stream is the window's again: it shows what the card holds.
        resync_ = false;
        if (opened_) {
            ReadSetupAgain();
        } else {
            Open();
        }
        return;
    }
    if (!opened_) return;
    const std::int64_t now = NowMs();
    // The first status read does not wait, because ticked_ is still false. After that, calls
    // closer together than kStatusTickMs return here.
    if (ticked_ && now - lastTickMs_ < kStatusTickMs) return;
    // A slow card must not pile up status jobs. The time of the last tick is left alone, so the
    // next call tries again without a further wait.
    if (statusRunning_) {
        ++skippedTicks_;
        return;
    }
    ticked_ = true;
    lastTickMs_ = now;
    // Cleared by both the result and the dropped callback; if either left it set, status reads
    // would stop for good.
    statusRunning_ = true;
    // The request is taken after the checks above, so a skipped tick does not use it up. Should
    // this job be dropped, the resync reads the setup instead.
    const bool reread = card_.Channel() == 1 && TakeRereadRequest(card_.Card());
    TarnCard* card = &card_;
    Exchange<StatusTick>(
        [card, reread](const TarnLine& line) {
            StatusTick tick;
            tick.reread = reread;
            if (reread) tick.setup = ReadSetupBack(line, *card);
            tick.status = ReadStatus(line, false);
            return tick;
        },
        [this](StatusTick& tick) {
            statusRunning_ = false;
            // A new setup goes in before the status, so that the status is composed with the new
            // bit rate.
            if (tick.reread) ApplyReadBack(tick.setup.copy, tick.setup.simVisible);
            ApplyStatus(tick.status);
            Changed();
        },
        [this] { statusRunning_ = false; });
}

}  // namespace screens::tarn
