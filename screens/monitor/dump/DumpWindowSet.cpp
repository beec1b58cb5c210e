/*
 * Passes the program's calls on to the dump windows that exist. Opening a stream's window makes it
 * if need be and shows it, and showing is what attaches its capture to the data-ready thread;
 * hiding detaches the capture but keeps the window and its settings. Refreshing, resetting,
 * zeroing, hiding and colouring go through ForEachWindow, which passes over streams out of range
 * and windows not yet opened, so they may come before any open.
 */
#include "screens/monitor/dump/DumpWindowSet.h"

#include "screens/monitor/dump/MfFpiDataDumpUnit.h"
#include "screens/monitor/dump/MfSerialDataDumpUnit.h"

namespace screens::dump {
namespace {

void Show(FrameDumpFormBase& window) {
    // Coloured before it is shown, so that its first paint has the option colours. The last two
    // calls matter for a window already open behind others.
    window.ApplyDumpColors();
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

DumpWindowSet::DumpWindowSet(DumpProgram& program) : program_(program) {}

// Defined here, where both form types are complete, as the unique_ptrs need to delete them.
DumpWindowSet::~DumpWindowSet() { DestroyAll(); }

template <class Each>
void DumpWindowSet::ForEachWindow(int stream, Each each) {
    if (!Valid(stream)) return;
    if (serial_[stream]) each(static_cast<FrameDumpFormBase&>(*serial_[stream]));
    if (fpi_[stream]) each(static_cast<FrameDumpFormBase&>(*fpi_[stream]));
}

void DumpWindowSet::OpenSerial(int stream) {
    if (!Valid(stream)) return;
    if (!serial_[stream]) serial_[stream] = std::make_unique<TMfSerialDataDumpForm>(program_, stream);
    Show(*serial_[stream]);
}

void DumpWindowSet::OpenFpi(int stream) {
    if (!Valid(stream)) return;
    if (!fpi_[stream]) fpi_[stream] = std::make_unique<TMfFpiDataDumpForm>(program_, stream);
    Show(*fpi_[stream]);
}

void DumpWindowSet::RefreshVisible() {
    for (int s = 0; s < kDumpStreams; ++s) {
        ForEachWindow(s, [](FrameDumpFormBase& window) {
            // Qt counts a minimised window as visible, so it is still refreshed; a hidden one has
            // no capture attached.
            if (window.isVisible()) window.RefreshDump();
        });
    }
}

void DumpWindowSet::SetLiveStatus(int stream, const DumpLiveStatus& status) {
    ForEachWindow(stream, [&](FrameDumpFormBase& window) { window.SetLiveStatus(status); });
}

void DumpWindowSet::ResetGrids(int stream) {
    ForEachWindow(stream, [](FrameDumpFormBase& window) { window.ResetDumpGrids(); });
}

void DumpWindowSet::ZeroBuffers(int stream) {
    ForEachWindow(stream, [](FrameDumpFormBase& window) { window.ZeroFrameBuffer(); });
}

void DumpWindowSet::HideAll() {
    for (int s = 0; s < kDumpStreams; ++s) {
        ForEachWindow(s, [](FrameDumpFormBase& window) { window.hide(); });
    }
}

void DumpWindowSet::ApplyColours() {
    for (int s = 0; s < kDumpStreams; ++s) {
        ForEachWindow(s, [](FrameDumpFormBase& window) { window.ApplyDumpColors(); });
    }
}

void DumpWindowSet::StorePcmAnalysisSettings() {
    for (auto& window : serial_) {
        if (window) window->StorePcmAnalysisSettings();
    }
}

void DumpWindowSet::DestroyAll() {
    // Resetting an empty slot does nothing, so the destructor can run this again after the orderly
    // close.
    for (auto& window : serial_) window.reset();
    for (auto& window : fpi_) window.reset();
}

TMfSerialDataDumpForm* DumpWindowSet::Serial(int stream) const {
    return Valid(stream) ? serial_[stream].get() : nullptr;
}

TMfFpiDataDumpForm* DumpWindowSet::Fpi(int stream) const {
    return Valid(stream) ? fpi_[stream].get() : nullptr;
}

}  // namespace screens::dump
