#pragma once

// The PCM analysis of one decommutator stream without its window: frame
// format, minor-frame rate, frame time, ones density, lost frames and the
// CRC check of every frame (`AnalyzePcmFrame`, on the stream's data-ready
// thread), and the operator's actions and the displays (GUI thread).
//
// The engine lives as long as the serial dump window's capture, whatever
// the window does: opening and closing the window only change its state.
// Every change of the CRC check, the format or the counters happens under
// the frame gate. The frame entry only tries the gate, and skips the frame
// when the GUI thread holds it (as it skips frames while inactive); the GUI
// thread holds it for a rebuild or a reset alone, so replacing the check
// never lands in a frame in progress. The displays read atomics; log
// entries go through a ring (AnalysisLog.h). docs/screens/pcm-analysis.md.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "screens/monitor/analysis/AnalysisLog.h"
#include "screens/monitor/analysis/CrcBer.h"
#include "screens/monitor/analysis/PcmCrcProcess.h"

namespace screens::analysis {

inline constexpr std::int32_t kMaxFrameDataWords = 16'383;

struct FrameFormat {
    std::int32_t wordLength = 16;
    std::int32_t wordsPerFrame = 64;
    std::int32_t minorFramesPerMajor = 1;
    std::int32_t recordsPerBatch = 1;
    std::int32_t firstFrame = 0;  // held to 0..1
    bool operator==(const FrameFormat&) const = default;
};

// What the main window keeps per stream between runs.
struct CrcSettings {
    bool wantCrc = false;
    bool doCrc32 = false;
    std::int32_t crcWordStart = 0;  // 0-based
    bool useCharStrCrc = false;
    bool usePcmCrcWords = false;
    std::uint32_t crcWordFillValue = 0;
};

enum class CrcChoice { None, Crc16, Crc32 };

// Everything the window shows, read at once.
struct AnalysisView {
    FrameFormat format;
    double minorFrameRate = 0.0;
    double startTime = -1.0;
    double frameTime = -1.0;
    std::int32_t recordIndex = 0;
    std::uint32_t sfid = 0;
    double density = 0.0;
    std::uint32_t previousLost = 0;
    std::uint32_t currentLost = 0;
    std::uint32_t framesProcessed = 0;
    std::uint32_t crcErrors = 0;
    double crcRatio = 0.0;
    double peakRatio = 0.0;
    bool crcExists = false;
    bool crc32 = false;
    std::int32_t crcWordStart = 0;  // of the check, 0-based
    std::int32_t crcWordStop = 0;
    bool charString = false;
    bool includeCrcWords = false;
    std::uint32_t fillValue = 0;
    bool logging = false;
    bool active = false;
};

class PcmAnalysis {
  public:
    PcmAnalysis();
    ~PcmAnalysis();
    PcmAnalysis(const PcmAnalysis&) = delete;
    PcmAnalysis& operator=(const PcmAnalysis&) = delete;

    // --- GUI thread -----------------------------------------------------
    // The window opens over the engine (its constructor): format and
    // settings stored (the start held to the frame), counters and times
    // cleared, the ratio and the log cleared; not active yet.
    void Open(const FrameFormat& format, const CrcSettings& settings);
    // The window's first show: the CRC check built when wanted; active.
    void Activate();
    // The window closes: inactive and the check removed, once a frame in
    // progress has ended. The settings stay readable.
    void Close();

    void ChooseCrc(CrcChoice choice);
    void SetCharString(bool on);
    void SetIncludeCrcWords(bool on);
    void SetCrcWordStart(std::int32_t zeroBased);
    void SetFillValue(std::uint32_t value);
    void CrcReset();
    // Everything back to its start; the window then has the stream's
    // lost-frame count reset (message 40000 to the dump window).
    void AnalysisReset();

    void SetLogging(bool on) { logging_.store(on, std::memory_order_relaxed); }
    LogRing& Log() { return log_; }

    AnalysisView View() const;
    CrcSettings Settings() const;

    // --- Data-ready thread ----------------------------------------------
    // One record (the five header words and the data words, 16-bit little
    // endian, `wordsPerFrame` of them after the header) of a batch. The
    // ones density shown is the last measured frame's: a caller that hands
    // over a whole batch at once measures its last record alone
    // (`measureDensity`), since the display never sees the others'.
    void AnalyzePcmFrame(const std::uint8_t* record, std::int32_t recordIndex,
                         double minorFrameRate, std::uint32_t lostFrames,
                         std::int32_t recordsPerBatch, std::int32_t firstFrame,
                         std::int32_t minorFramesPerMajor, std::int32_t wordsPerFrame,
                         std::int32_t wordLength, bool measureDensity = true) noexcept;

  private:
    struct Published;

    // Under the gate.
    void HoldCrcWordStart(std::int32_t zeroBased);
    void RebuildCrc();
    void RemoveCrc();
    void ClearCounters();
    void StopLogging() { logging_.store(false, std::memory_order_relaxed); }
    void LogEntry(const char* body);
    template <class Change>
    void Locked(Change change);

    std::mutex gate_;
    std::atomic<bool> active_{false};
    std::atomic<bool> logging_{false};
    // The CRC word start in force, held inside the frame: set by the GUI
    // thread and pulled back by the data-ready thread at a new format, both
    // under the gate; read anywhere.
    std::atomic<std::int32_t> crcWordStart_{0};
    // The operator's choices: written by the GUI thread alone (under the
    // gate), read by the data-ready thread under it and by the GUI thread
    // anywhere. Its crcWordStart is not used: crcWordStart_ is the start.
    CrcSettings settings_;
    FrameFormat format_;
    bool crcExists_ = false;
    std::unique_ptr<pcmcrcprocessclass> crc_;
    crcberclass ber_;
    std::unique_ptr<std::array<std::uint16_t, kMaxFrameDataWords + 5>> record_;
    std::unique_ptr<Published> published_;
    LogRing log_;
};

}  // namespace screens::analysis
