/*
 * Analyses a stream's frames on one thread while another changes the settings and reads the
 * results. AnalyzePcmFrame tries the gate, follows a changed format, decodes the record's header,
 * measures the density, runs the CRC check and stores what it finds in the Published atomics,
 * which View copies out. The operator's actions change the same state through Locked, so they fall
 * between frames. The engine takes frames only between Activate and the next Open or Close.
 */
#include "screens/monitor/analysis/PcmAnalysis.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/TimeText.h"
#include "setup/FrameStatistics.h"
#include "setup/TimeTag.h"

namespace screens::analysis {
namespace {

// Words ahead of the data in each record; `record_` is sized for the longest data plus these five,
// so the two must change together.
constexpr std::int32_t kHeaderWords = 5;

// Relaxed order is enough for these fields because the gate orders their writers and no reader
// takes one field as proof that another is written.
template <class T>
void Put(std::atomic<T>& field, T value) {
    field.store(value, std::memory_order_relaxed);
}
template <class T>
T Get(const std::atomic<T>& field) {
    return field.load(std::memory_order_relaxed);
}

}  // namespace

// What the displays read while the data-ready thread works: each field is
// written under the gate and read anywhere.
struct PcmAnalysis::Published {
    std::atomic<std::int32_t> wordLength{16}, wordsPerFrame{64}, minorFramesPerMajor{1},
        recordsPerBatch{1}, firstFrame{0};
    std::atomic<double> minorFrameRate{0.0}, startTime{-1.0}, frameTime{-1.0};
    std::atomic<std::int32_t> recordIndex{0};
    std::atomic<std::uint32_t> sfid{0};
    std::atomic<double> density{0.0};
    std::atomic<std::uint32_t> previousLost{0}, currentLost{0}, framesProcessed{0}, crcErrors{0};
    std::atomic<double> crcRatio{0.0}, peakRatio{0.0};
    std::atomic<bool> crcExists{false}, crc32{false}, charString{false}, includeCrcWords{false};
    std::atomic<std::int32_t> crcWordStart{0}, crcWordStop{0};
    std::atomic<std::uint32_t> fillValue{0};

    void Format(const FrameFormat& f) {
        Put(wordLength, f.wordLength);
        Put(wordsPerFrame, f.wordsPerFrame);
        Put(minorFramesPerMajor, f.minorFramesPerMajor);
        Put(recordsPerBatch, f.recordsPerBatch);
        Put(firstFrame, f.firstFrame);
    }
};

// The check gets placeholder values here and is not run until RebuildCrc configures it and sets
// `crcExists_`. The record copy is allocated once, so a frame allocates nothing for it.
PcmAnalysis::PcmAnalysis()
    : crc_(std::make_unique<pcmcrcprocessclass>(false, 16, 0, 0, false, 0, false)),
      record_(std::make_unique<std::array<std::uint16_t, kMaxFrameDataWords + 5>>()),
      published_(std::make_unique<Published>()) {}

// Defined here because the unique_ptr needs the full Published type to destroy it, and the header
// only declares that type.
PcmAnalysis::~PcmAnalysis() = default;

// The mutex is not recursive: a change passed in may call the helpers that expect the gate held,
// but not another method that goes through Locked, which would lock it twice.
template <class Change>
void PcmAnalysis::Locked(Change change) {
    // A frame in progress ends first; new ones skip while the gate is held.
    const std::lock_guard<std::mutex> gate(gate_);
    change();
}

void PcmAnalysis::Open(const FrameFormat& format, const CrcSettings& settings) {
    Locked([&] {
        active_.store(false, std::memory_order_release);
        format_ = format;
        format_.firstFrame = std::clamp(format_.firstFrame, 0, 1);
        settings_ = settings;
        // Comes after `format_` is stored, since the start is held to that format's words per
        // frame.
        HoldCrcWordStart(settings.crcWordStart);
        published_->Format(format_);
        RemoveCrc();
        ClearCounters();
        ber_.Init(static_cast<std::uint32_t>(format_.wordLength),
                  static_cast<std::uint32_t>(format_.wordsPerFrame), 0, 0, -1.0);
        // The ring may be cleared only with its writer held, and LogEntry runs under the same
        // gate.
        log_.Clear();
        StopLogging();
    });
}

// The check is built and the engine made active under one hold of the gate, so the first frame
// analysed already has its check.
void PcmAnalysis::Activate() {
    Locked([&] {
        if (settings_.wantCrc) RebuildCrc();
        active_.store(true, std::memory_order_release);
    });
}

void PcmAnalysis::Close() {
    Locked([&] {
        active_.store(false, std::memory_order_release);
        RemoveCrc();
        StopLogging();
    });
}

void PcmAnalysis::ChooseCrc(CrcChoice choice) {
    Locked([&] {
        // Only the wish for a check is dropped; the width, start word and fill value stay for the
        // next choice.
        if (choice == CrcChoice::None) {
            RemoveCrc();
            settings_.wantCrc = false;
            return;
        }
        settings_.wantCrc = true;
        settings_.doCrc32 = choice == CrcChoice::Crc32;
        RebuildCrc();
    });
}

// Logging stops before the setting changes and stays off until SetLogging turns it on, as in the
// three setters that follow. The setting is kept even when no check is wanted, and the next
// rebuild uses it.
void PcmAnalysis::SetCharString(bool on) {
    Locked([&] {
        StopLogging();
        settings_.useCharStrCrc = on;
        if (settings_.wantCrc) RebuildCrc();
    });
}

void PcmAnalysis::SetIncludeCrcWords(bool on) {
    Locked([&] {
        StopLogging();
        settings_.usePcmCrcWords = on;
        if (settings_.wantCrc) RebuildCrc();
    });
}

void PcmAnalysis::SetCrcWordStart(std::int32_t zeroBased) {
    Locked([&] {
        StopLogging();
        HoldCrcWordStart(zeroBased);
        if (settings_.wantCrc) RebuildCrc();
    });
}

void PcmAnalysis::SetFillValue(std::uint32_t value) {
    Locked([&] {
        StopLogging();
        // CRC-16 keeps the low 16 bits only: 0x12345678 becomes 0x5678.
        settings_.crcWordFillValue = settings_.doCrc32 ? value : (value & 0xFFFFu);
        if (settings_.wantCrc) RebuildCrc();
    });
}

// Sets the error count and the ratio back to 0 through the rebuild, while the frame count and the
// peak ratio stay. Without a wanted check it does nothing.
void PcmAnalysis::CrcReset() {
    Locked([&] {
        if (settings_.wantCrc) RebuildCrc();
    });
}

// The order matters: the counters are cleared first, so that the rebuild takes a frame count of 0
// as its baseline, and Init comes last because the rebuild's Restart keeps the old peak. Logging
// and the entries in the ring are left alone.
void PcmAnalysis::AnalysisReset() {
    Locked([&] {
        RemoveCrc();
        ClearCounters();
        if (settings_.wantCrc) RebuildCrc();
        ber_.Init(static_cast<std::uint32_t>(format_.wordLength),
                  static_cast<std::uint32_t>(format_.wordsPerFrame), 0, 0, -1.0);
    });
}

void PcmAnalysis::HoldCrcWordStart(std::int32_t zeroBased) {
    // In a 64-word frame a start of 70 is held to 63. The inner max keeps the upper bound at 0 for
    // a frame without words, since std::clamp needs bounds in order.
    Put(crcWordStart_, std::clamp(zeroBased, 0, std::max(0, format_.wordsPerFrame - 1)));
}

// The last error count and ratios stay published until a rebuild or a clearing of the counters.
void PcmAnalysis::RemoveCrc() {
    crcExists_ = false;
    Put(published_->crcExists, false);
}

// Reads `format_`, `settings_` and `crcWordStart_`, so a caller must change those first. It runs
// on either thread, always under the gate.
void PcmAnalysis::RebuildCrc() {
    crc_->Configure(settings_.doCrc32, format_.wordLength, format_.wordsPerFrame,
                    Get(crcWordStart_), settings_.usePcmCrcWords, settings_.crcWordFillValue,
                    settings_.useCharStrCrc);
    crcExists_ = true;
    Published& p = *published_;
    // A new count: the ratio starts from it (the old baseline would make
    // the unsigned difference wrap).
    ber_.Restart(static_cast<std::uint32_t>(format_.wordLength),
                 static_cast<std::uint32_t>(format_.wordsPerFrame), Get(p.framesProcessed));
    Put(p.crcErrors, 0u);
    Put(p.crcRatio, 0.0);
    Put(p.crc32, settings_.doCrc32);
    Put(p.charString, settings_.useCharStrCrc);
    Put(p.includeCrcWords, settings_.usePcmCrcWords);
    Put(p.fillValue, settings_.crcWordFillValue);
    // The word range is asked back from the check after Configure, so the window shows the range
    // in use.
    Put(p.crcWordStart, crc_->CrcWordStart());
    Put(p.crcWordStop, crc_->CrcWordStop());
    Put(p.crcExists, true);
}

// A start time of -1 means that no frame has been seen, and the next frame then sets it. The
// format and the check's properties are not touched.
void PcmAnalysis::ClearCounters() {
    Published& p = *published_;
    Put(p.minorFrameRate, 0.0);
    Put(p.startTime, -1.0);
    Put(p.frameTime, -1.0);
    Put(p.recordIndex, 0);
    Put(p.sfid, 0u);
    Put(p.density, 0.0);
    Put(p.previousLost, 0u);
    Put(p.currentLost, 0u);
    Put(p.framesProcessed, 0u);
    Put(p.crcErrors, 0u);
    Put(p.crcRatio, 0.0);
    Put(p.peakRatio, 0.0);
}

// Takes no gate, so it never makes a frame skip; each field is whole, but two fields may come from
// neighbouring frames.
AnalysisView PcmAnalysis::View() const {
    const Published& p = *published_;
    AnalysisView v;
    v.format = {Get(p.wordLength), Get(p.wordsPerFrame), Get(p.minorFramesPerMajor),
                Get(p.recordsPerBatch), Get(p.firstFrame)};
    v.minorFrameRate = Get(p.minorFrameRate);
    v.startTime = Get(p.startTime);
    v.frameTime = Get(p.frameTime);
    v.recordIndex = Get(p.recordIndex);
    v.sfid = Get(p.sfid);
    v.density = Get(p.density);
    v.previousLost = Get(p.previousLost);
    v.currentLost = Get(p.currentLost);
    v.framesProcessed = Get(p.framesProcessed);
    v.crcErrors = Get(p.crcErrors);
    v.crcRatio = Get(p.crcRatio);
    v.peakRatio = Get(p.peakRatio);
    v.crcExists = Get(p.crcExists);
    v.crc32 = Get(p.crc32);
    v.crcWordStart = Get(p.crcWordStart);
    v.crcWordStop = Get(p.crcWordStop);
    v.charString = Get(p.charString);
    v.includeCrcWords = Get(p.includeCrcWords);
    v.fillValue = Get(p.fillValue);
    v.logging = Get(logging_);
    v.active = active_.load(std::memory_order_acquire);
    return v;
}

CrcSettings PcmAnalysis::Settings() const {
    // Only the GUI thread writes `settings_`; the start, which the data-ready
    // thread also moves, is atomic.
    CrcSettings settings = settings_;
    settings.crcWordStart = Get(crcWordStart_);
    return settings;
}

// The entry's frame prefix, then its body; only while logging.
void PcmAnalysis::LogEntry(const char* body) {
    if (!logging_.load(std::memory_order_relaxed)) return;
    const Published& p = *published_;
    char time[common::kTimeStampSize];
    // These are the published values: the lost-frame entry, made before the new header is decoded,
    // carries the time and SFID of the frame before. The frame count does not yet include the
    // current frame.
    common::WriteTimeStampMicro(Get(p.frameTime), time);
    char line[kLogLineBytes];
    int length = std::snprintf(line, sizeof line, "%s #Frames %u", time, Get(p.framesProcessed));
    // snprintf returns the length it wanted, not what it wrote, so each append first checks that
    // the line still has room.
    if (format_.minorFramesPerMajor > 1 && length > 0 && length < int(sizeof line)) {
        length += std::snprintf(line + length, sizeof line - length, " SFID %u", Get(p.sfid));
    }
    if (length > 0 && length < int(sizeof line)) {
        length += std::snprintf(line + length, sizeof line - length, "  -  %s", body);
    }
    // A line that wanted 200 characters was cut to 159 and its end mark, and the clamp brings the
    // length back to that.
    log_.Push(std::string_view(line, std::clamp<int>(length, 0, sizeof line - 1)));
}

void PcmAnalysis::AnalyzePcmFrame(const std::uint8_t* record, std::int32_t recordIndex,
                                  double minorFrameRate, std::uint32_t lostFrames,
                                  std::int32_t recordsPerBatch, std::int32_t firstFrame,
                                  std::int32_t minorFramesPerMajor, std::int32_t wordsPerFrame,
                                  std::int32_t wordLength, bool measureDensity) noexcept {
    if (record == nullptr || !active_.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> gate(gate_, std::try_to_lock);
    // Active is tested again because Open or Close may have cleared it between the first test and
    // the lock.
    if (!gate.owns_lock() || !active_.load(std::memory_order_acquire)) return;
    Published& p = *published_;

    // 1. A new frame format: logging stops and the check is built again.
    const FrameFormat format{wordLength, std::clamp(wordsPerFrame, 0, kMaxFrameDataWords),
                             minorFramesPerMajor, recordsPerBatch, std::clamp(firstFrame, 0, 1)};
    // The held values are compared, so a caller that keeps passing 20,000 words gets one rebuild
    // and not one a frame. The hold to 16,383 also keeps the copy below inside `record_`.
    if (!(format == format_)) {
        StopLogging();
        RemoveCrc();
        format_ = format;
        p.Format(format_);
        // Pulls the start back into a shorter frame: word 60 becomes 31 in a frame of 32 words,
        // and stays 31 if a longer format returns.
        HoldCrcWordStart(Get(crcWordStart_));
        if (settings_.wantCrc) RebuildCrc();
    }
    // 2. Record index, rate and the thread's lost frames.
    Put(p.recordIndex, recordIndex);
    Put(p.minorFrameRate, minorFrameRate);
    // Saved before the new count replaces it, so at record 0 the difference covers everything
    // since the last record analysed: 5 then 8 logs a loss of 3.
    if (recordIndex == 0) Put(p.previousLost, Get(p.currentLost));
    Put(p.currentLost, lostFrames);
    // A count that went down was reset elsewhere: no frames were lost.
    if (recordIndex == 0 && Get(p.currentLost) > Get(p.previousLost)) {
        char body[64];
        std::snprintf(body, sizeof body, "Lost PCM Frame(s), Lost = %u",
                      Get(p.currentLost) - Get(p.previousLost));
        LogEntry(body);
    }
    // 3-4. Time, SFID and ones density, on a copy of the record: of its
    // header alone when neither the density nor a check reads its words.
    const bool wholeRecord = measureDensity || crcExists_;
    const std::size_t words =
        (wholeRecord ? static_cast<std::size_t>(format_.wordsPerFrame) : 0) + kHeaderWords;
    // Two bytes a word: 64 data words make 69 words or 138 bytes, the header alone 10 bytes. The
    // caller's record must be at least that long.
    std::memcpy(record_->data(), record, words * 2);
    double time = -1.0;
    std::uint32_t counter = 0;
    std::uint8_t flag13 = 0, flag14 = 0;
    setup::DecodeDumpTimeTag(record_->data(), time, counter, flag13, flag14);
    Put(p.frameTime, time);
    Put(p.sfid, counter);
    if (Get(p.startTime) < 0.0) Put(p.startTime, time);
    // A negative word length is raised to 0 before the cast, which would otherwise make it a huge
    // unsigned number.
    if (measureDensity) {
        Put(p.density, setup::FrameOnesPercent(record_->data(),
                                               static_cast<std::uint32_t>(format_.wordsPerFrame),
                                               static_cast<std::uint32_t>(std::max(format_.wordLength, 0))));
    }
    // 5. The CRC check over the copy's data words.
    const std::uint32_t processed = Get(p.framesProcessed);
    if (crcExists_) {
        std::uint32_t computed = 0;
        if (!crc_->CheckFrame(record_->data() + kHeaderWords, computed)) {
            const std::uint32_t errors = Get(p.crcErrors) + 1;
            Put(p.crcErrors, errors);
            // Tested here as well as in LogEntry, to spare the formatting of a body that nobody
            // would log.
            if (logging_.load(std::memory_order_relaxed)) {
                char body[80];
                std::snprintf(body, sizeof body, crc_->Crc32() ? "CRC FAIL, Value = %08X  # Errors %u"
                                                                : "CRC FAIL, Value = %04X  # Errors %u",
                              computed, errors);
                LogEntry(body);
            }
        }
        // Runs for frames that pass too, so the ratio returns to 0 after an interval without new
        // errors, while the peak keeps the highest value.
        Put(p.crcRatio, ber_.Update(processed, Get(p.crcErrors), time));
        Put(p.peakRatio, ber_.PeakRatio());
    }
    // 6.
    Put(p.framesProcessed, processed + 1);
}

}  // namespace screens::analysis
