#pragma once

// Every stream's two dump windows as the main window holds them: made on
// the first open and kept (hidden when closed) until the program closes,
// refreshed by the 50 ms dump timer while shown, reset, zeroed and hidden
// at the program's steps. GUI thread only.

#include <array>
#include <memory>

#include "screens/monitor/dump/DumpProgram.h"

namespace screens::dump {

class TMfSerialDataDumpForm;
class TMfFpiDataDumpForm;

inline constexpr int kDumpStreams = 8;

class DumpWindowSet {
  public:
    explicit DumpWindowSet(DumpProgram& program);
    ~DumpWindowSet();
    DumpWindowSet(const DumpWindowSet&) = delete;
    DumpWindowSet& operator=(const DumpWindowSet&) = delete;

    // Made when needed, shown, brought to the front, coloured.
    void OpenSerial(int stream);
    void OpenFpi(int stream);
    // TimerDumpTimer: every shown window.
    void RefreshVisible();
    void SetLiveStatus(int stream, const DumpLiveStatus& status);
    // After a setup change (UpdateStreamSummary).
    void ResetGrids(int stream);
    // FlushDecomFrameBuffers.
    void ZeroBuffers(int stream);
    void HideAll();
    void ApplyColours();
    // The orderly close: each serial window stores its analysis window's
    // place and CRC settings.
    void StorePcmAnalysisSettings();
    // The orderly close: every window goes (each detached from its thread).
    void DestroyAll();

    TMfSerialDataDumpForm* Serial(int stream) const;
    TMfFpiDataDumpForm* Fpi(int stream) const;

  private:
    static bool Valid(int stream) { return stream >= 0 && stream < kDumpStreams; }
    template <class Each>
    void ForEachWindow(int stream, Each each);

    DumpProgram& program_;
    std::array<std::unique_ptr<TMfSerialDataDumpForm>, kDumpStreams> serial_;
    std::array<std::unique_ptr<TMfFpiDataDumpForm>, kDumpStreams> fpi_;
};

}  // namespace screens::dump
