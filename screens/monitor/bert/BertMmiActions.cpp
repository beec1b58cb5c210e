// The BERT window's work: its card calls and their results, the one-second
// and 100 ms cycles, the operator's actions and the settings files.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "common/AtomicFile.h"
#include "common/Clock.h"
#include "common/FileDialogs.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/qt/Kelvopromptsunit.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/CardClient.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/cards/WendAdapter.h"
#include "platform/Paths.h"
#include "platform/UiHooks.h"
#include "screens/monitor/bert/BertLargeDisplayUnit.h"
#include "screens/monitor/bert/BertMmiUnit.h"
#include "screens/monitor/bert/BertStripChartUnit.h"

namespace screens::bert {
namespace {

using core::cards::progcardclass;
using core::cards::StreamBlock;

constexpr std::int32_t kLogNumber = 1;
// The driver gives one reading a second; a read sooner is refused.
constexpr auto kReadingSpacing = std::chrono::milliseconds(1000);
// Added to the spacing when a read has to wait, so the read comes just after the second has passed
// and not on its edge.
constexpr auto kReadingMargin = std::chrono::milliseconds(5);
constexpr char kValueCaption[] = "Input Value";

// The setup fields of the window's settings go into the stream's; the
// results there stay the card's. The daughter card's records only with a
// call that loads them.
void TakeSetup(StreamBlock& block, const BertCardSetup& setup, bool daughter) {
    // Written field by field, not as a whole struct, because the block's copy also holds the
    // card's counters, which a plain assignment would overwrite with the window's older ones.
    setup::BertSettings& b = block.bert;
    const setup::BertSettings& s = setup.bert;
    b.Pattern15Bit = s.Pattern15Bit;
    b.PatternIndex = s.PatternIndex;
    b.BitRate = s.BitRate;
    b.OutputCode = s.OutputCode;
    b.KnownErrorMode = s.KnownErrorMode;
    b.InputSource = s.InputSource;
    b.DataPolarityNormal = s.DataPolarityNormal;
    b.ClockPolarityNormal = s.ClockPolarityNormal;
    b.AvgPeriodSecs = s.AvgPeriodSecs;
    b.GreenThreshold = s.GreenThreshold;
    b.YellowThreshold = s.YellowThreshold;
    if (!daughter) return;
    if (block.bitsync) block.bitsync->Setup() = setup.bitsync;
    if (block.wend) block.wend->Setup() = setup.wend;
}

// The card's results in the window's settings.
void TakeStatistics(setup::BertSettings& into, const setup::BertSettings& from) {
    // The averages and SyncLossSeen are left out: the window keeps those itself, and copying them
    // would replace its values with the block's.
    into.AccumulatedErrors = from.AccumulatedErrors;
    into.PeakBer = from.PeakBer;
    into.MinBer = from.MinBer;
    into.CurBer = from.CurBer;
    into.CurErrorCount = from.CurErrorCount;
    into.CurClockCount = from.CurClockCount;
    into.NoSync = from.NoSync;
    into.ClockOverflow = from.ClockOverflow;
}

}  // namespace

// ---- Card calls ---------------------------------------------------------------

BertCardSetup TBertMmiDlg::CardSetup() const {
    // A copy by value, taken on the GUI thread, lets a job work from the settings without reading
    // content_ while the operator changes it.
    BertCardSetup setup;
    setup.bert = content_.bert;
    setup.premodFilter = content_.premodFilter;
    setup.deviation = content_.deviation;
    setup.bitsync = content_.bitsync;
    setup.wend = wend_;
    return setup;
}

// Wraps a card call so that settings go in and results come back as copies. With busy set, busy_
// is raised here and lowered at delivery, and both cyclic timers skip their reads until it is back
// to zero. After EndAndFree has reset link_, a post does nothing and its done part does not run.
void TBertMmiDlg::Post(CardJob job, std::function<void(const BertCardResult&)> done, bool busy,
                       Taken taken) {
    if (!link_) return;  // the window has ended
    if (busy) ++busy_;
    auto result = std::make_shared<BertCardResult>();
    progcardclass* cards = &cards_;
    StreamBlock* block = block_;
    // CardSetup() is evaluated now, not when the job runs, so a job carries the settings as they
    // stood when it was posted. Callers must therefore change content_ before they post. Two quick
    // changes make two jobs with their own copies, applied in that order.
    link_->Post(
        [cards, block, result, taken, setup = CardSetup(), job = std::move(job)] {
            if (taken != Taken::Nothing)
                TakeSetup(*block, setup, taken == Taken::TesterAndDaughter);
            job(*cards, *block, setup, *result);
            // Copied on the link's thread after the job, so the GUI thread reads this result and
            // leaves the block alone while a later job may be using it.
            result->stats = block->bert;
            result->simulatorHeld = block->simulator->Held();
        },
        [this, result, busy, done = std::move(done)] {
            if (busy) --busy_;
            // Taken before the caller's done part, which can then rely on content_.bert holding
            // the new card values, as ReadingArrived does.
            TakeResult(*result);
            if (done) done(*result);
        });
}

void TBertMmiDlg::PostSetup(CardJob job, std::function<void(const BertCardResult&)> done,
                            Taken taken) {
    Post(std::move(job), std::move(done), true, taken);
}

void TBertMmiDlg::TakeResult(const BertCardResult& result) {
    TakeStatistics(content_.bert, result.stats);
    // Follows the simulator's real state at each delivery and overrides the mark that the start
    // and bit rate actions set ahead of their jobs.
    simRunning_ = !result.simulatorHeld;
}

void TBertMmiDlg::DeliverCardResults() {
    if (link_) link_->DeliverFinished();
}

// Loads the tester, the simulator and the daughter card in one job, so no other job comes between
// the parts. Post has already put the window's settings into the block; with bitsyncFromCard a bit
// synchronizer may then read back its own, and it does so before anything is loaded. The done part
// restarts the averages, since readings from the old setup would otherwise be mixed with new ones.
void TBertMmiDlg::ApplyBertSetup(bool bitsyncFromCard) {
    PostSetup(
        [bitsyncFromCard](progcardclass& cards, StreamBlock& block, const BertCardSetup& setup,
                          BertCardResult& result) {
            // A bit synchronizer that keeps its own setup (the Tarn) is
            // loaded with what it has, not with the window's copy.
            if (bitsyncFromCard && block.bitsync)
                result.bitsyncRead = block.bitsync->ReadSetupFromCard();
            cards.ApplyStreamBertSetup();
            // The tester's clock rate drives the simulator's generator: one
            // the operator stopped is held still again.
            if (block.simulator->Held()) block.simulator->LoadHeldSetup();
            block.simulator->SetDeviation(setup.deviation);
            block.simulator->SetPremodFilterSelection(setup.premodFilter);
            if (block.bitsync) {
                result.bitsyncFailed = !block.bitsync->LoadSetup();
                result.bitsync = block.bitsync->Setup();
                result.bitsyncStatus = block.bitsync->LastStatus();
            }
            if (block.wend) result.wendFailed = !block.wend->LoadSetup();
        },
        [this](const BertCardResult& result) {
            // Only a setup that was really read from the card replaces the window's copy;
            // otherwise content_ keeps what the operator entered.
            if (result.bitsyncRead) content_.bitsync = result.bitsync;
            if (hasBitsync_) bitsyncStatus_ = result.bitsyncStatus;
            if (result.bitsyncFailed) common::LogWarning("Bitsync Setup FAILED", kLogNumber, true);
            if (result.wendFailed) common::LogWarning("Wend Setup FAILED", kLogNumber, true);
            averages_.Clear();
            content_.bert.AvgBer = 0.0;
            content_.bert.AvgErrorCount = 0;
            content_.bert.AvgClockCount = 0;
            RefreshResults();
            RefreshSetupDisplay();
        },
        Taken::TesterAndDaughter);
}

// ---- Cycles -------------------------------------------------------------------

void TBertMmiDlg::TimerDataTimer() {
    // One reading is under way at a time. If a card call outlasts a timer tick, that tick is
    // dropped instead of queued, so reads can't pile up behind a slow link.
    if (busy_ != 0 || shuttingDown_ || readingOutstanding_) return;
    readingOutstanding_ = true;
    Post(
        [this](progcardclass& cards, StreamBlock&, const BertCardSetup&, BertCardResult& result) {
            // Read no sooner than the driver gives a new reading.
            const auto now = std::chrono::steady_clock::now();
            // With the last reading at 10.000 s, a job starting at 10.400 s sleeps until 11.005 s,
            // while one starting at 11.200 s reads at once. The sleep holds the link's thread, so
            // jobs posted meanwhile wait behind it, and so does closing the window.
            if (now - lastReading_ < kReadingSpacing)
                std::this_thread::sleep_until(lastReading_ + kReadingSpacing + kReadingMargin);
            result.readingTaken = cards.BertGetBitErrorRate(0);
            // Stamped after the call has returned, and only when it gave a reading; a refused read
            // leaves the earlier time as the base for the next wait.
            if (result.readingTaken) lastReading_ = std::chrono::steady_clock::now();
        },
        [this](const BertCardResult& result) { ReadingArrived(result); }, false, Taken::Nothing);
}

// Runs on the GUI thread after TakeResult. A good reading passes through the averages, the strip
// chart, the lamps and the sync latch before the display is refreshed, so what is drawn includes
// it.
void TBertMmiDlg::ReadingArrived(const BertCardResult& result) {
    // Cleared ahead of the early return: if a refused read left it set, TimerDataTimer would post
    // no further readings.
    readingOutstanding_ = false;
    // A refused read has no new values: nothing is added.
    if (!result.readingTaken || shuttingDown_) return;
    setup::BertSettings& b = content_.bert;
    // Latches a loss: later readings in sync don't clear the mark here. Losses while the latch is
    // still starting are not counted.
    if (!syncLatch_.Starting() && b.NoSync != 0) b.SyncLossSeen = 1;
    averages_.Add(b);
    strip_.Add(b.CurBer);
    syncLamp_ = AlarmLampColour(b.NoSync == 0, syncLamp_);
    overflowLamp_ = AlarmLampColour(b.ClockOverflow == 0, overflowLamp_);
    syncLatch_.Refresh(b.SyncLossSeen != 0);
    RefreshResults();
    RefreshStrip();
    // A pause stops the history lines only; the averages, lamps and strip chart go on with each
    // good reading.
    if (!history_.Paused()) AddHistoryLine(HistoryLine(common::LocalTimeOfYearSeconds(), b));
}

// A status read can last many ticks of this timer, so statusOutstanding_ lets one read run at a
// time and the ticks in between do nothing.
void TBertMmiDlg::Timer100Timer() {
    if (busy_ != 0 || shuttingDown_ || statusOutstanding_ || !(hasBitsync_ || hasWend_)) return;
    // Only while the daughter card is the tester's input.
    if (content_.bert.InputSource != kDaughterInputSource) return;
    statusOutstanding_ = true;
    Post(
        [](progcardclass&, StreamBlock& block, const BertCardSetup&, BertCardResult& result) {
            // The bit synchronizer comes first, and the Wend demodulator is read only when there
            // is none. The local status serves just as the call's argument; the result is taken
            // from the adapter's LastStatus afterwards.
            if (block.bitsync) {
                std::int32_t status = block.bitsync->LastStatus();
                block.bitsync->GetStatus(status);
                result.bitsyncStatus = block.bitsync->LastStatus();
            } else if (block.wend) {
                result.wendStatus = block.wend->Status();
                block.wend->GetStatus(result.wendStatus);
            }
        },
        [this](const BertCardResult& result) {
            // Cleared before the result is handled, so the next tick can post again.
            statusOutstanding_ = false;
            StatusArrived(result);
        },
        false, Taken::Nothing);
}

// ---- Window life ------------------------------------------------------------------

void TBertMmiDlg::InitBertDialog() {
    // The default length goes in before any file is read. The settings file names the current
    // file, which is then read over the same content_, and the length is set again below from
    // whatever the files gave.
    history_.SetMaxLines(kDefaultHistoryLines);
    content_.maxHistLines = kDefaultHistoryLines;
    if (ReadBertConfig(settingsPath_, content_, FileStream()) && !content_.currentFile.empty()) {
        ReadBertConfig(platform::ResolveExistingPath(content_.currentFile), content_, FileStream());
    }
    history_.SetMaxLines(content_.maxHistLines);
    // Its reset button runs the window's own ButtonResetCounterClick, so both ways of resetting do
    // the same work.
    largeDisplay_ =
        new TBertLargeDisplayForm(this, hasWend_, [this] { ButtonResetCounterClick(); });
    largeDisplay_->PanelBitsync->setVisible(hasBitsync_ || hasWend_);
    RefreshSetupDisplay();
    RefreshResults();
    RefreshStrip();
    ButtonPauseClick();
    ClearHistory();
    strip_.Clear();
    // The window's setup runs the tester's pattern: the simulator sends it.
    PostSetup([](progcardclass&, StreamBlock& block, const BertCardSetup&, BertCardResult&) {
        block.simulator->SetHeld(false);
    });
    // Posted after the job that releases the simulator, and jobs run in order, so this one finds
    // it no longer held and skips LoadHeldSetup.
    ApplyBertSetup(true);
    RefreshResults();
    RefreshStrip();
    RebuildLegend();
    UpdateCaption();
    show();
    // The two setup jobs above have raised busy_, so the cyclic reads hold off until
    // DeliverCardResults has run the done parts of both.
    TimerDeliver->start();
    TimerData->start();
    Timer100->start();
}

// Ends the window in a fixed order: mark it ended, stop the timers, stop the link, then free it.
void TBertMmiDlg::EndAndFree() {
    ended_ = true;
    TimerData->stop();
    Timer100->stop();
    TimerDeliver->stop();
    // The running card call finishes; the queued ones are dropped.
    link_.reset();
    hide();
    // With a box open, its caller is still on the stack and will read ended_ when the box returns,
    // so the window must not be deleted here.
    if (boxDepth_ == 0) delete this;
}

// Does its work once, however often closing is asked for. Setting largeDisplay_ to null makes a
// later ButtonLargeDisplayClick return at once.
void TBertMmiDlg::FormCloseQuery() {
    if (closeQueried_) return;
    closeQueried_ = true;
    TimerData->stop();
    Timer100->stop();
    delete largeDisplay_;
    largeDisplay_ = nullptr;
    SaveSettings();
}

// Describes what this stream has, so that reading and writing a settings file go by the same
// device, pattern, filter and deviation limits.
BertFileStream TBertMmiDlg::FileStream() const {
    BertFileStream stream;
    stream.hasBitsync = hasBitsync_;
    stream.extendedPatterns = extendedPatterns_;
    stream.premodFilterCount = filterCount_;
    // The deviation scroll bar's range: the simulator's limits, or 150 to
    // 6000 when it gives none.
    const core::cards::progsimulatorclass& sim = *block_->simulator;
    double low = sim.DeviationValue();
    double high = sim.SecondDeviationValue();
    // Two equal limits count as no range given.
    if (low == high) {
        low = 150;
        high = 6000;
    }
    // The simulator's two values may come in either order, so they are sorted before rounding to
    // whole numbers: 6000.4 and 149.6 give 150 to 6000.
    stream.deviationLow = static_cast<std::int32_t>(std::lround(std::min(low, high)));
    stream.deviationHigh = static_cast<std::int32_t>(std::lround(std::max(low, high)));
    return stream;
}

bool TBertMmiDlg::WriteFile(const std::string& path) {
    return WriteBertConfig(path, content_, FileStream());
}

void TBertMmiDlg::SaveSettings() {
    platform::MakeFolders(kBertSettingsFolder);
    WriteFile(settingsPath_);
    if (!content_.currentFile.empty())
        WriteFile(platform::ResolveExistingPath(content_.currentFile));
}

// For changes that alter the display but need no card call. Sets edited_, which makes
// FileRecallClick ask about saving first.
void TBertMmiDlg::DisplayChanged() {
    RefreshStrip();
    RefreshSetupDisplay();
    edited_ = true;
    UpdateCaption();
}

// For changes that go to a card: the history collected so far belongs to the old setup, so it is
// cleared before the usual display update.
void TBertMmiDlg::SetupChanged() {
    ClearHistory();
    RefreshResults();
    DisplayChanged();
}

// ---- Setup actions ------------------------------------------------------------------

void TBertMmiDlg::InputSourceClick(int item) {
    // Stored before the post, because Post copies content_ at that moment; the other way round,
    // the job would carry the old source into the block.
    content_.bert.InputSource = static_cast<std::uint32_t>(item);
    PostSetup([item](progcardclass& cards, StreamBlock&, const BertCardSetup&, BertCardResult&) {
        cards.BertSetInputSource(0, item);
    });
    SetupChanged();
}

void TBertMmiDlg::OutputCodeClick(int item) {
    content_.bert.OutputCode = static_cast<std::uint32_t>(item);
    PostSetup([item](progcardclass& cards, StreamBlock&, const BertCardSetup&, BertCardResult&) {
        cards.BertSetOutputCode(0, item);
    });
    SetupChanged();
}

void TBertMmiDlg::DataPolarityClick(int item) {
    // Item 1 is normal polarity and stored as 1; any other item is stored as 0.
    content_.bert.DataPolarityNormal = item == 1 ? 1 : 0;
    SendPolarity();
}

void TBertMmiDlg::ClockPolarityClick(int item) {
    content_.bert.ClockPolarityNormal = item == 1 ? 1 : 0;
    SendPolarity();
}

void TBertMmiDlg::SendPolarity() {
    // One card call sets both polarities, so it takes them from the job's settings copy and not
    // from the item clicked.
    PostSetup([](progcardclass& cards, StreamBlock&, const BertCardSetup& setup, BertCardResult&) {
        cards.BertSetPolarity(0, setup.bert.DataPolarityNormal, setup.bert.ClockPolarityNormal);
    });
    SetupChanged();
}

void TBertMmiDlg::PatternClick(int item) {
    content_.bert.PatternIndex = static_cast<std::uint32_t>(item);
    // Kept in step with the index: item 1 gives index 1 with the flag set, item 2 gives index 2
    // with the flag clear.
    content_.bert.Pattern15Bit = item == 1 ? 1 : 0;
    PostSetup([item](progcardclass& cards, StreamBlock&, const BertCardSetup&, BertCardResult&) {
        cards.BertSelectPattern(0, item);
    });
    SetupChanged();
}

void TBertMmiDlg::CheckBoxForcedErrorClick() {
    content_.bert.KnownErrorMode = CheckBoxForcedError->isChecked() ? 1 : 0;
    PostSetup([](progcardclass& cards, StreamBlock&, const BertCardSetup& setup, BertCardResult&) {
        // Switching forced errors on selects the pattern again before the mode is set; switching
        // them off sets the mode alone.
        if (setup.bert.KnownErrorMode != 0)
            cards.BertSelectPattern(0, static_cast<std::int32_t>(setup.bert.PatternIndex));
        cards.BertSetKnownError(0, setup.bert.KnownErrorMode);
    });
    SetupChanged();
}

// Asks for a rate, then posts up to three jobs: the clock rate, a start for a stopped simulator,
// and the whole setup.
void TBertMmiDlg::BitRateClick() {
    std::uint32_t rate = content_.bert.BitRate;
    bool cancelled = false;
    const bool typed = InBox([&] {
        return InputUnsignedInRange("Enter Bit Rate", rate, kHighestBitRate, kLowestBitRate, 10,
                                    &cancelled);
    });
    // The window can end while the box is open, so ended_ is tested before any member is changed.
    // The prompt worked on a local copy, and a cancelled box leaves the old rate in place.
    if (ended_ || !typed || cancelled) return;
    content_.bert.BitRate = rate;
    PostSetup([rate](progcardclass& cards, StreamBlock&, const BertCardSetup&, BertCardResult&) {
        cards.BertSetClockRate(0, static_cast<std::int32_t>(rate));
    });
    syncLatch_.Restart();
    // The generator sends at the new rate: a stopped simulator is started
    // (as "Start" does), so the window's mark and the simulator agree.
    if (!simRunning_) {
        PostSetup([](progcardclass&, StreamBlock& block, const BertCardSetup&, BertCardResult&) {
            block.simulator->LoadSetup();
            block.simulator->SetHeld(false);
        });
        simRunning_ = true;
    }
    const std::uint32_t source = content_.bert.InputSource;
    // The bit synchronizer takes the new rate only when the tester listens to the daughter card or
    // the simulator. This has to come before ApplyBertSetup, whose job carries a copy of content_
    // made when it is posted.
    if ((source == kDaughterInputSource || source == kSimulatorInputSource) && hasBitsync_)
        content_.bitsync.BitRate = rate;
    ApplyBertSetup();
    SetupChanged();
}

void TBertMmiDlg::PremodFilterClick(int item) {
    content_.premodFilter = item;
    PostSetup([](progcardclass&, StreamBlock& block, const BertCardSetup& setup, BertCardResult&) {
        block.simulator->SetPremodFilterSelection(setup.premodFilter);
    });
    SetupChanged();
}

void TBertMmiDlg::DeviationScrollChange(int position) {
    content_.deviation = position;
    PostSetup([](progcardclass&, StreamBlock& block, const BertCardSetup& setup, BertCardResult&) {
        block.simulator->SetDeviation(setup.deviation);
    });
    SetupChanged();
}

void TBertMmiDlg::ButtonSimStartClick() {
    if (!simRunning_) {
        // Released ahead of the ApplyBertSetup job, which would otherwise find the simulator held
        // and load its held setup again.
        PostSetup([](progcardclass&, StreamBlock& block, const BertCardSetup&, BertCardResult&) {
            block.simulator->SetHeld(false);
            block.simulator->LoadSetup();
        });
        ApplyBertSetup();
        simRunning_ = true;
    } else {
        // Held() then stays the sign of a stopped simulator: a later ApplyBertSetup sees it and
        // loads the held setup again, so a setup change does not start the generator.
        PostSetup([](progcardclass&, StreamBlock& block, const BertCardSetup&, BertCardResult&) {
            block.simulator->LoadHeldSetup();
            block.simulator->SetHeld(true);
        });
        // The mark turns at once, without waiting for the job; TakeResult sets it from the
        // simulator when calls are delivered.
        simRunning_ = false;
    }
    RefreshSetupDisplay();
}

// ---- Display actions ------------------------------------------------------------------

bool TBertMmiDlg::PromptLimit(const char* prompt, double& limit) {
    double value = limit;
    QString text = QString::fromStdString(ValuePromptText(value));
    const bool ok = InBox([&] { return InputQuery(kValueCaption, prompt, text); });
    if (ended_) return false;
    const std::string typed = text.toStdString();
    // A box closed without OK passes a null pointer, and ReadValueAnswer decides what that means;
    // anything but Refused goes on to the clamp.
    if (ReadValueAnswer(value, ok ? &typed : nullptr, value) == ValueAnswer::Refused) return false;
    limit = std::clamp(value, kLowestLimit, kHighestLimit);
    return true;
}

void TBertMmiDlg::ThresholdClick(bool green) {
    setup::BertSettings& b = content_.bert;
    if (!PromptLimit(green ? "Enter Max BER Value to have a green LED"
                           : "Enter Max BER Value to have a yellow LED, if green not met",
                     green ? b.GreenThreshold : b.YellowThreshold)) {
        return;
    }
    // Changing one threshold can upset its relation to the other, so the pair is put right before
    // the legend and display are rebuilt from it. No card call is made: the thresholds reach the
    // block with the next job that takes the setup.
    NormaliseThresholds(b);
    strip_.Clear();
    RefreshResults();
    RebuildLegend();
    DisplayChanged();
}

void TBertMmiDlg::StripLimitClick(bool maximum) {
    if (!PromptLimit(maximum ? "Enter Max BER Value in Strip Chart Display"
                             : "Enter Min BER Value in Strip Chart Display",
                     maximum ? content_.maxStripValue : content_.minStripValue)) {
        return;
    }
    NormaliseLimits(content_.minStripValue, content_.maxStripValue, kStripRangeWhenZero);
    strip_.Clear();
    DisplayChanged();
}

void TBertMmiDlg::StripScaleClick(bool doLog) {
    content_.stripDoLog = doLog;
    DisplayChanged();
}

void TBertMmiDlg::StripOrientationClick(bool minTop) {
    content_.stripYMinTop = minTop;
    DisplayChanged();
}

void TBertMmiDlg::AveragePeriodClick(int seconds) {
    content_.bert.AvgPeriodSecs = seconds;
    // Readings gathered under the old period are dropped, so the average starts afresh with the
    // next reading.
    averages_.Clear();
    RefreshResults();
    DisplayChanged();
}

// Resets two copies: the window's here, and the card block's in a job, because only the link's
// thread may touch the block. Without the second, the next delivered call would bring the old
// error count and peak back through TakeStatistics. It is posted as not busy, so the cyclic reads
// are not held off.
void TBertMmiDlg::ButtonResetCounterClick() {
    ResetCounters(content_.bert);
    syncLatch_.Clear();
    Post([](progcardclass&, StreamBlock& block, const BertCardSetup&,
            BertCardResult&) { ResetCounters(block.bert); },
         {}, false, Taken::Nothing);
    RefreshResults();
}

void TBertMmiDlg::MaxHistoryClick(int item) {
    content_.maxHistLines = HistoryLengthOfItem(item);
    history_.SetMaxLines(content_.maxHistLines);
    MemoHistory->clear();
    strip_.Clear();
    DisplayChanged();
}

void TBertMmiDlg::ButtonPauseClick() {
    history_.TogglePause();
    // Set after the toggle, since the text depends on the new state.
    ButtonPause->setText(history_.PauseButtonText());
}

void TBertMmiDlg::ButtonClearHistoryClick() {
    ClearHistory();
    strip_.Clear();
    RefreshStrip();
}

void TBertMmiDlg::ButtonSaveHistoryClick() {
    std::string path;
    // The order matters: ended_ is read after the box has closed, so a window ended meanwhile
    // writes no file.
    if (!InBox(
            [&] { return common::SaveFileDialog(0, platform::RootFolder(), "Hst", path, ""); }) ||
        ended_) {
        return;
    }
    std::string text;
    // Each line ends in CR LF, the last one too; an empty history gives an empty file.
    for (const std::string& line : history_.Lines()) text += line + "\r\n";
    if (!common::ReplaceFileContents(platform::ResolveExistingPath(path), text))
        common::LogWarning("History file " + path + " could not be written", kLogNumber, true);
}

void TBertMmiDlg::ButtonAddTextClick() {
    for (const std::string& line : {EditAddText->text().toStdString(), std::string(kHistoryHeader1),
                                    std::string(kHistoryHeader2)}) {
        // Added to both the stored history and the visible memo, so a saved file matches what the
        // operator sees. Unlike readings, typed text is not held back here by a pause.
        history_.Append(line);
        MemoHistory->appendPlainText(QString::fromStdString(line));
    }
}

// Needs largeDisplay_ to exist, so callers check it first. The bit synchronizer takes precedence
// over the Wend demodulator, as in the status read; with neither, nothing is written.
void TBertMmiDlg::ShowDeviceOnLargeDisplay() {
    if (hasBitsync_) {
        largeDisplay_->ShowBitsync(BitsyncLampColour(bitsyncStatus_),
                                   BitsyncLampText(bitsyncStatus_));
    } else if (hasWend_) {
        const bool locked = wendStatus_.SignalLocked != 0;
        largeDisplay_->ShowBitsync(locked ? kLime : kRed, locked ? "LOCK" : "SEARCH");
    }
}

void TBertMmiDlg::ButtonLargeDisplayClick() {
    if (largeDisplay_ == nullptr) return;
    largeDisplay_->show();
    ShowDeviceOnLargeDisplay();
    RefreshResults();
    largeDisplay_->raise();
}

// ---- Files ---------------------------------------------------------------------------

void TBertMmiDlg::FileSaveClick() {
    if (content_.currentFile.empty()) {
        FileSaveAsClick();
        return;
    }
    SaveCurrentFile();
}

// The named file is written first. If that fails, the settings file is left as it was and edited_
// stays set, so the operator is still asked to save before a recall.
bool TBertMmiDlg::SaveCurrentFile() {
    if (!WriteFile(platform::ResolveExistingPath(content_.currentFile))) {
        common::SpeakerErrorBeep();
        return false;
    }
    platform::MakeFolders(kBertSettingsFolder);
    WriteFile(settingsPath_);
    edited_ = false;
    UpdateCaption();
    RefreshSetupDisplay();
    return true;
}

void TBertMmiDlg::FileSaveAsClick() {
    platform::MakeFolders(kBertFileFolder);
    std::string path = content_.currentFile;
    const bool chosen = InBox([&] {
        return common::SaveFileDialog(0, platform::ResolveExistingPath(kBertFileFolder),
                                      kBertFileExtension, path, content_.currentFile);
    });
    if (ended_ || !chosen) return;
    // Only a named BERT file is read back as the current file.
    if (!IsNamedBertFile(path)) path += std::string(".") + kBertFileExtension;
    const std::string previous = content_.currentFile;
    // SaveCurrentFile writes to currentFile, so the new name has to be in place before the call. A
    // failed save puts the previous name back, and the window goes on with the file it had.
    content_.currentFile = path;
    if (!SaveCurrentFile()) content_.currentFile = previous;
}

void TBertMmiDlg::FileRecallClick() {
    if (edited_) {
        const int answer = InBox([] {
            return platform::ShowMessageBox("Setup Edited Without Saving.  Save First?", "SAVE",
                                            platform::kMbYesNoCancel | platform::kMbIconQuestion);
        });
        if (ended_ || answer == platform::kIdCancel) return;
        // No goes straight on to the file choice. Yes may open the Save As box when there is no
        // current file, and the window can end during it, so ended_ is tested once more.
        if (answer == platform::kIdYes) FileSaveClick();
        if (ended_) return;
    }
    std::string path;
    const bool chosen = InBox([&] {
        return common::OpenFileDialog(0, platform::ResolveExistingPath(kBertFileFolder),
                                      kBertFileExtension, path, "");
    });
    if (ended_ || !chosen) return;
    if (!RecallBertFile(platform::ResolveExistingPath(path), content_, FileStream())) {
        common::SpeakerErrorBeep();
        // Nothing of the window is used after this box, so ended_ needs no test here.
        InBox([] {
            return platform::ShowMessageBox("INVALID SETUP FILE..ABORT LOAD", "ERROR",
                                            platform::kMbOk | platform::kMbIconStop);
        });
        return;
    }
    // The recalled content also becomes the window's saved settings, so the next start finds it
    // there.
    platform::MakeFolders(kBertSettingsFolder);
    WriteFile(settingsPath_);
    history_.SetMaxLines(content_.maxHistLines);
    MemoHistory->clear();
    strip_.Clear();
    // Comes after the recall has filled content_, as the job carries a copy made now. Its done
    // part restarts the averages once the cards have been loaded.
    ApplyBertSetup();
    RefreshSetupDisplay();
    RefreshStrip();
    RebuildLegend();
    // The window now holds what the file gave, so there is nothing to save yet.
    edited_ = false;
    UpdateCaption();
}

}  // namespace screens::bert
