#pragma once

// The BERT window's rules without its window: the averaging of the
// one-second readings, the limits and their normalisation, the lamps and
// their texts, the result texts, the history log and the caption. The
// window keeps these objects and shows what they compute.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "setup/BertSettings.h"

namespace screens::bert {

inline constexpr char kBertCaption[] = "Orva BERT (Decom 1)";

// Colours are 0x00BBGGRR values.
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kRed = 0x0000FF;
inline constexpr std::uint32_t kLime = 0x00FF00;
inline constexpr std::uint32_t kYellow = 0x00FFFF;
inline constexpr std::uint32_t kPurple = 0x800080;
inline constexpr std::uint32_t kSilver = 0xC0C0C0;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;

// ---- Lists -----------------------------------------------------------------

inline constexpr std::array<std::string_view, 7> kPatternNames = {"2^11", "2^15", "2^17", "2^19",
                                                                  "2^21", "2^23", "2^25"};
// Patterns a card without the extended patterns offers (2^11 and 2^15).
inline constexpr int kPlainPatternCount = 2;
inline constexpr std::array<std::string_view, 2> kPolarityNames = {"INV", "NORMAL"};
// Input sources 0-5; 4 is the stream's bit synchronizer or Wend demodulator.
inline constexpr int kInputSourceCount = 6;
inline constexpr std::uint32_t kDaughterInputSource = 4;
inline constexpr std::uint32_t kSimulatorInputSource = 5;

inline constexpr std::array<int, 6> kAveragePeriods = {1, 2, 5, 10, 30, 60};
inline constexpr std::array<std::int32_t, 10> kHistoryLengths = {60,   120,   300,   1800,  3600,
                                                                 7200, 10800, 21600, 43200, 86400};
inline constexpr std::int32_t kDefaultHistoryLines = 120;

inline constexpr std::uint32_t kLowestBitRate = 10;
inline constexpr std::uint32_t kHighestBitRate = 33'000'000;
// Thresholds and strip limits are typed within these.
inline constexpr double kLowestLimit = 0.0;
inline constexpr double kHighestLimit = 0.5;

bool IsAveragePeriod(std::int64_t seconds);
bool IsHistoryLength(std::int64_t lines);
// The history length of a "Max History Length" item; 120 for any other index.
std::int32_t HistoryLengthOfItem(int item);

// ---- Averaging -------------------------------------------------------------

inline constexpr int kAverageSlots = 60;
// The averages of a period of 0 (none can be taken).
inline constexpr double kNoAverageBer = 2147483647.0;
inline constexpr std::uint32_t kNoAverageCount = 2147483647;

// The last readings (BER, clock count, error count) in 60 slots; the
// period decides how many are averaged.
class AveragingRing {
  public:
    void Clear();
    // Stores the settings' current reading at the write index and sets their
    // averages over the first AvgPeriodSecs slots (slots not written since the
    // last clear count as zeros). The index returns to 0 at the period, held
    // to 1..60 whatever the settings hold, so it never leaves the ring.
    void Add(setup::BertSettings& settings);
    int WriteIndex() const { return writeIndex_; }

  private:
    struct Slot {
        double ber = 0.0;
        std::uint32_t clockCount = 0;
        std::uint32_t errorCount = 0;
    };
    std::array<Slot, kAverageSlots> slots_{};
    int writeIndex_ = 0;
};

// "Reset Counter": no errors accumulated, no peak yet (the marker 1.0 that
// the next reading replaces), no minimum yet, no sync loss seen.
void ResetCounters(setup::BertSettings& settings);

// ---- Limits ----------------------------------------------------------------

// Two limits that must differ, lowest first: equal limits become (low,
// 2 x low) held to the highest limit (0.3 and 0.3 give 0.3 and 0.5), two at
// the highest limit (high / 2, high), two zeros (0, whenZero); then a high
// below the low swaps. So the result stays within what is typed and read.
void NormaliseLimits(double& low, double& high, double whenZero);
inline constexpr double kStripRangeWhenZero = 1e-5;
inline constexpr double kYellowWhenZero = 1e-4;
void NormaliseThresholds(setup::BertSettings& settings);

// What a value prompt's answer does: the shown text is the value in
// exponent notation (6, 4); null `typed` means Cancel.
enum class ValueAnswer {
    Taken,      // a changed text read whole as a number: `value` holds it
    Unchanged,  // the same text, or Cancel: the value stays, the action goes on
    Refused,    // a changed text that is no number: the action ends, nothing changes
};
std::string ValuePromptText(double value);
ValueAnswer ReadValueAnswer(double current, const std::string* typed, double& value);

// ---- Lamps -----------------------------------------------------------------

// The status lamp: red without sync or with a clock overflow, else by the
// averaged BER against the thresholds, as the legend says.
std::uint32_t StatusLampColour(const setup::BertSettings& settings);

// "Red    = No Sync or Overflow", then the yellow and green lines.
std::string ThresholdLegend(double green, double yellow);
inline constexpr char kLargeDisplayLegend[] =
    "Red    = No Sync or Overflow\r\nYellow = Avg BER <= 0.0001\r\nGreen  = Avg BER <= 0.000001";

// The "Sync Valid" and "Clock Overflow" lamps: lime while good; while bad
// red and yellow in turn.
std::uint32_t AlarmLampColour(bool good, std::uint32_t previous);

// "Was Out Of Sync": yellow "Init" for the first refreshes after a start
// or a bit-rate change, then lime "NO" until a sync loss is latched (red
// "YES").
class SyncLossLatch {
  public:
    static constexpr int kStartRefreshes = 3;
    void Restart() { countdown_ = kStartRefreshes; }
    // Forgets a latched loss (the counters were reset).
    void Clear() { latched_ = false; }
    bool Starting() const { return countdown_ != 0; }
    // One refresh; `lossSeen` is the settings' SyncLossSeen.
    void Refresh(bool lossSeen);
    std::uint32_t Colour() const;
    const char* Text() const;

  private:
    int countdown_ = kStartRefreshes;
    bool latched_ = false;
    bool showInit_ = true;  // the last refresh fell in the countdown
};

// Bit-synchronizer states 0-5 with their lamp colours and texts.
std::uint32_t BitsyncLampColour(std::int64_t status);
const char* BitsyncLampText(std::int64_t status);
inline constexpr char kBitsyncLampHint[] =
    "Black    = No Clock or Signal\r\nRed = Search\r\nLime  = Lock\r\nYellow  = Lock, but signal "
    "low\r\nPurple  = Error\r\nSilver  = Does Not Exist";

// ---- Pattern sources ---------------------------------------------------------

// The highest bit rate of the bit synchronizer (25,000,000 for models 0 and
// 4, else 10,000,000) and of the Wend demodulator (its demodulation's
// maximum), halved for the bi-phase input codes 3, 4, 5 and 11.
std::uint32_t BitsyncHighestBitRate(std::uint32_t model, std::uint32_t inputCode);
std::uint32_t WendHighestBitRate(std::uint32_t demodType, std::uint32_t inputCode);
inline constexpr std::uint32_t kWendLowestBitRate = 30'000;

// ---- Texts -----------------------------------------------------------------

struct ResultTexts {
    std::string avgBer, avgErrors, avgClock;
    std::string curBer, curErrors, curClock;
    std::string accumulated, peakBer;
    std::string syncValid, clockOverflow;  // "YES" / "NO"
};
ResultTexts MakeResultTexts(const setup::BertSettings& settings);

// A BER (exponent notation, 3 significant digits, 2 exponent digits).
std::string BerText(double value);
// A count in Mbit/s: count x 1e-6 with 6 decimals.
std::string MbpsText(double count);

// "Orva BERT (Decom 1)", "*" when edited, " : " and the file's base name.
std::string CaptionText(bool edited, const std::string& currentFile);

// One line of the history log for a reading at `secondsOfYear`.
std::string HistoryLine(double secondsOfYear, const setup::BertSettings& settings);
inline constexpr char kHistoryHeader1[] =
    "                                 Error     Clock                   ";
inline constexpr char kHistoryHeader2[] =
    "Time             BER             Count     Count     Sync  Overflow";

// The history log: lines are appended until there are MaxHistLines, then
// each new line replaces the one at the write index, which advances and
// returns to 0 at MaxHistLines.
class HistoryLog {
  public:
    explicit HistoryLog(std::int32_t maxLines = kDefaultHistoryLines) : maxLines_(maxLines) {}
    // Where the line went: appended (-1) or the index it replaced.
    int Add(std::string line);
    // Lines added by the operator ("Add Text"); the write index stays.
    void Append(std::string line) { lines_.push_back(std::move(line)); }
    void Clear();
    // Clears the log too.
    void SetMaxLines(std::int32_t maxLines);
    std::int32_t MaxLines() const { return maxLines_; }
    int WriteIndex() const { return writeIndex_; }
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Paused() const { return paused_; }
    void TogglePause() { paused_ = !paused_; }
    // "Resume History" while paused, "Pause History" while running.
    const char* PauseButtonText() const;

  private:
    std::vector<std::string> lines_;
    std::int32_t maxLines_;
    int writeIndex_ = 0;
    bool paused_ = false;
};

}  // namespace screens::bert
