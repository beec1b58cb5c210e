/*
 * Turns one-second BERT readings and settings into averages, lamp colours, texts and history
 * lines, with no access to a window. Each reading passes through the averaging ring, which writes
 * its averages back into the same settings record; the status lamp and the result texts then read
 * them from there, so the ring must take a reading before they are asked. The status lamp also
 * relies on the thresholds having been put in order first. The sync-loss latch and the history log
 * keep their own state between calls, while the other functions depend on their arguments alone.
 */
#include "screens/monitor/bert/BertRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "common/FileNames.h"
#include "common/NumberText.h"
#include "common/TimeText.h"
#include "setup/WendRecords.h"

namespace screens::bert {

// Only an exact list entry passes, so 3 or 0 is refused. The 64-bit argument lets a wide value be
// compared without being narrowed first.
bool IsAveragePeriod(std::int64_t seconds) {
    return std::find(kAveragePeriods.begin(), kAveragePeriods.end(), seconds) !=
           kAveragePeriods.end();
}

bool IsHistoryLength(std::int64_t lines) {
    return std::find(kHistoryLengths.begin(), kHistoryLengths.end(), lines) !=
           kHistoryLengths.end();
}

std::int32_t HistoryLengthOfItem(int item) {
    if (item < 0 || item >= static_cast<int>(kHistoryLengths.size())) return kDefaultHistoryLines;
    return kHistoryLengths[static_cast<std::size_t>(item)];
}

// ---- Averaging -------------------------------------------------------------

void AveragingRing::Clear() {
    // Zeroed slots still count in the average: after a clear with a period of 10, a first reading
    // of 1e-3 averages to 1e-4.
    slots_.fill(Slot{});
    writeIndex_ = 0;
}

void AveragingRing::Add(setup::BertSettings& settings) {
    slots_[static_cast<std::size_t>(writeIndex_)] =
        Slot{settings.CurBer, settings.CurClockCount, settings.CurErrorCount};
    // A period of 0 is held to 1, so the index returns to 0 at once, and a period above 60 is held
    // to the ring's size.
    const int period = std::clamp(settings.AvgPeriodSecs, 1, kAverageSlots);
    // The comparison is >= because the period may have been shortened since the last reading: an
    // index of 40 with a period of 5 goes to 0, not 41.
    if (++writeIndex_ >= period) writeIndex_ = 0;
    // The reading is already stored here. The marker BER lies far above the highest limit of 0.5,
    // so the status lamp shows red for thresholds within the limits.
    if (settings.AvgPeriodSecs <= 0) {
        settings.AvgBer = kNoAverageBer;
        settings.AvgErrorCount = kNoAverageCount;
        settings.AvgClockCount = kNoAverageCount;
        return;
    }
    double ber = 0.0;
    // The sums are 64-bit because sixty 32-bit counts can exceed 32 bits. Dividing by the period
    // brings them back into range but drops the fraction: 9 errors over 10 slots average to 0.
    std::uint64_t clocks = 0;
    std::uint64_t errors = 0;
    for (int i = 0; i < period; ++i) {
        const Slot& slot = slots_[static_cast<std::size_t>(i)];
        ber += slot.ber;
        clocks += slot.clockCount;
        errors += slot.errorCount;
    }
    settings.AvgBer = ber / period;
    settings.AvgClockCount =
        static_cast<std::uint32_t>(clocks / static_cast<std::uint64_t>(period));
    settings.AvgErrorCount =
        static_cast<std::uint32_t>(errors / static_cast<std::uint64_t>(period));
}

void ResetCounters(setup::BertSettings& settings) {
    settings.AccumulatedErrors = 0;
    settings.PeakBer = 1.0;
    // The largest double, so no finite reading lies above it.
    settings.MinBer = std::numeric_limits<double>::max();
    settings.SyncLossSeen = 0;
}

// ---- Limits ----------------------------------------------------------------

void NormaliseLimits(double& low, double& high, double whenZero) {
    // Equal limits of 0.2 become 0.2 and 0.4. whenZero must be above zero, or two zero limits stay
    // equal.
    if (high == low) {
        // Spread upward, but no further than a prompt or the file takes;
        // two limits at the top spread downward instead.
        high = low == 0.0 ? whenZero : std::min(2.0 * low, kHighestLimit);
        if (high == low) low = high / 2.0;
    }
    if (high < low) std::swap(low, high);
}

// Green is the low limit and yellow the high one. StatusLampColour tests green first and would
// never reach yellow if they were reversed.
void NormaliseThresholds(setup::BertSettings& settings) {
    NormaliseLimits(settings.GreenThreshold, settings.YellowThreshold, kYellowWhenZero);
}

std::string ValuePromptText(double value) { return common::FloatToSciText(6, 4, value); }

ValueAnswer ReadValueAnswer(double current, const std::string* typed, double& value) {
    // The comparison is between texts, because the prompt shows a rounded value: accepting it
    // untouched keeps the digits that were not shown.
    if (typed == nullptr || *typed == ValuePromptText(current)) return ValueAnswer::Unchanged;
    double read = 0.0;
    // Empty text, NaN and infinity are refused. The range is not checked here, and value is
    // written only when the answer is Taken.
    if (!common::TextToDouble(*typed, read) || typed->empty() || !std::isfinite(read))
        return ValueAnswer::Refused;
    value = read;
    return ValueAnswer::Taken;
}

// ---- Lamps -----------------------------------------------------------------

std::uint32_t StatusLampColour(const setup::BertSettings& settings) {
    // Tested before the averages, so a low average cannot hide a lost sync. A NaN average fails
    // both comparisons below and also ends red.
    if (settings.NoSync != 0 || settings.ClockOverflow != 0) return kRed;
    if (settings.AvgBer <= settings.GreenThreshold) return kLime;
    if (settings.AvgBer <= settings.YellowThreshold) return kYellow;
    return kRed;
}

std::string ThresholdLegend(double green, double yellow) {
    return "Red    = No Sync or Overflow\r\nYellow = Avg BER <= " + BerText(yellow) +
           "\r\nGreen  = Avg BER <= " + BerText(green);
}

// The caller passes back the colour last returned: from lime a bad state gives red, then yellow,
// then red again.
std::uint32_t AlarmLampColour(bool good, std::uint32_t previous) {
    if (good) return kLime;
    return previous == kRed ? kYellow : kRed;
}

void SyncLossLatch::Refresh(bool lossSeen) {
    // Noted before the countdown drops, so a start value of 3 shows "Init" for three refreshes and
    // the fourth shows the latch. A loss reported during the countdown is not latched; one still
    // reported on the fourth refresh is.
    showInit_ = countdown_ != 0;
    if (countdown_ != 0) {
        --countdown_;
        return;
    }
    if (!latched_ && lossSeen) latched_ = true;
}

std::uint32_t SyncLossLatch::Colour() const {
    if (showInit_) return kYellow;
    return latched_ ? kRed : kLime;
}

const char* SyncLossLatch::Text() const {
    if (showInit_) return "Init";
    return latched_ ? "YES" : "NO";
}

namespace {

struct BitsyncLamp {
    std::uint32_t colour;
    const char* text;
};
// The index is the status value, so the order of the entries matters. States 2 and 3 share the
// text "LOCK" and differ only in colour.
constexpr BitsyncLamp kBitsyncLamps[] = {{kBlack, "NOCLK_NOSIG"}, {kRed, "SEARCH"},
                                         {kLime, "LOCK"},         {kYellow, "LOCK"},
                                         {kPurple, "ERROR"},      {kSilver, "DOES NOT EXIST"}};

const BitsyncLamp* FindBitsyncLamp(std::int64_t status) {
    // The check is done in 64 bits before indexing. For a status outside the table the callers
    // fall back to black and an empty text.
    if (status < 0 || status >= static_cast<std::int64_t>(std::size(kBitsyncLamps))) return nullptr;
    return &kBitsyncLamps[status];
}

}  // namespace

std::uint32_t BitsyncLampColour(std::int64_t status) {
    const BitsyncLamp* lamp = FindBitsyncLamp(status);
    return lamp ? lamp->colour : kBlack;
}

const char* BitsyncLampText(std::int64_t status) {
    const BitsyncLamp* lamp = FindBitsyncLamp(status);
    return lamp ? lamp->text : "";
}

// ---- Pattern sources ---------------------------------------------------------

namespace {

// For the listed codes 25,000,000 becomes 12,500,000; an odd rate rounds down.
std::uint32_t HalvedForBiphase(std::uint32_t rate, std::uint32_t inputCode) {
    const bool biphase = inputCode == 3 || inputCode == 4 || inputCode == 5 || inputCode == 11;
    return biphase ? rate / 2 : rate;
}

}  // namespace

std::uint32_t BitsyncHighestBitRate(std::uint32_t model, std::uint32_t inputCode) {
    return HalvedForBiphase(model == 0 || model == 4 ? 25'000'000 : 10'000'000, inputCode);
}

std::uint32_t WendHighestBitRate(std::uint32_t demodType, std::uint32_t inputCode) {
    return HalvedForBiphase(setup::WendMaxBitRate(demodType), inputCode);
}

// ---- Texts -----------------------------------------------------------------

std::string BerText(double value) { return common::FloatToSciText(3, 2, value); }

std::string MbpsText(double count) { return common::FormatFixedStd(count * 1e-6, 0, 6); }

namespace {

std::string CountText(std::uint32_t count) {
    std::string text = std::to_string(count);
    if (text.size() > 12) text.resize(12);
    return text;
}

const char* YesNo(bool value) { return value ? "YES" : "NO"; }

}  // namespace

ResultTexts MakeResultTexts(const setup::BertSettings& s) {
    ResultTexts texts;
    texts.avgBer = BerText(s.AvgBer);
    texts.avgErrors = CountText(s.AvgErrorCount);
    texts.avgClock = MbpsText(s.AvgClockCount);
    texts.curBer = BerText(s.CurBer);
    texts.curErrors = CountText(s.CurErrorCount);
    texts.curClock = MbpsText(s.CurClockCount);
    texts.accumulated = CountText(s.AccumulatedErrors);
    texts.peakBer = BerText(s.PeakBer);
    // The flag is inverted: NoSync of 0 reads "YES", whereas the overflow flag below is shown as
    // it stands.
    texts.syncValid = YesNo(s.NoSync == 0);
    texts.clockOverflow = YesNo(s.ClockOverflow != 0);
    return texts;
}

std::string CaptionText(bool edited, const std::string& currentFile) {
    std::string caption = kBertCaption;
    if (edited) caption += "*";
    if (!currentFile.empty()) caption += " : " + common::ExtractFileBaseName(currentFile);
    return caption;
}

std::string HistoryLine(double secondsOfYear, const setup::BertSettings& s) {
    // Padded, never cut: a long value keeps every digit.
    char values[96];
    // The temporary string behind c_str() lives until the call ends. A ten-digit error count
    // overruns its eight columns and pushes the rest of the line right by two.
    std::snprintf(values, sizeof values, "  %-10s %8u %12u    %-8s %-8s",
                  common::FloatToSciText(5, 4, s.CurBer).c_str(), s.CurErrorCount, s.CurClockCount,
                  YesNo(s.NoSync == 0), YesNo(s.ClockOverflow != 0));
    return common::SecondsToTimeTextMilli(secondsOfYear) + values;
}

int HistoryLog::Add(std::string line) {
    // At least one line is kept, so index 0 stays usable with a maximum of 0 or less.
    const std::int32_t most = std::max<std::int32_t>(maxLines_, 1);
    int replaced = -1;
    if (static_cast<std::int64_t>(lines_.size()) < most) {
        lines_.push_back(std::move(line));
    } else {
        // Here the index is below the maximum and the log holds at least that many lines, so the
        // slot exists even after operator lines were appended. With a maximum of 3, lines A, B and
        // C bring the index back to 0 and D replaces A.
        replaced = writeIndex_;
        lines_[static_cast<std::size_t>(writeIndex_)] = std::move(line);
    }
    if (++writeIndex_ >= most) writeIndex_ = 0;
    return replaced;
}

void HistoryLog::Clear() {
    lines_.clear();
    writeIndex_ = 0;
}

void HistoryLog::SetMaxLines(std::int32_t maxLines) {
    maxLines_ = maxLines;
    // The index has to restart with the new maximum: one of 100 would lie outside a log of 60
    // lines. The pause state is kept.
    Clear();
}

const char* HistoryLog::PauseButtonText() const {
    return paused_ ? "Resume History" : "Pause History";
}

}  // namespace screens::bert
