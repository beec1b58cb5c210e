#pragma once

// A bit synchronizer whose loads and link-analysis reads the test can hold
// (CallGate). It counts a load that arrives while a read is under way; a
// read lasts a little even when not held, so that a load sent at the wrong
// moment meets it.

#include <QCursor>
#include <QGuiApplication>
#include <atomic>
#include <thread>

#include "support/CallGate.h"
#include "support/RecordingDevices.h"

namespace screens::test {

class HeldBitsync : public RecordingBitsync {
  public:
    using RecordingBitsync::RecordingBitsync;

    bool LoadSetup(const setup::BitsyncSetupRecord& record, std::string&) override {
        if (reading.load() != 0) ++overlaps;
        loadGate.Pass();
        loadedDetector = record.BitDecisionDetector;
        ++loads;
        return true;
    }
    void ReadLinkAnalysis(setup::BitsyncOptionsRecord& out) override {
        ++reading;
        readGate.Pass();
        for (int i = 0; i < 200; ++i) std::this_thread::yield();
        out = options;
        ++linkReads;
        --reading;
    }

    CallGate loadGate, readGate;
    std::atomic<int> reading{0};
    std::atomic<int> overlaps{0};  // loads that met a read
    std::atomic<int> loads{0};
    std::atomic<std::uint8_t> loadedDetector{0};  // the last load's BitDecisionDetector
};

class HeldDeviceCards : public RecordingDeviceCards {
  public:
    HeldDeviceCards() { held.options.HasLinkAnalysis = 1; }
    streamcards::BitsyncDevice* Bitsync() override { return &held; }
    // Run by a load's result on the window thread: the cursor then.
    void UpdateStreamSummary() override {
        RecordingDeviceCards::UpdateStreamSummary();
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursorAtResult = cursor != nullptr ? cursor->shape() : Qt::ArrowCursor;
    }

    HeldBitsync held{calls};
    Qt::CursorShape cursorAtResult = Qt::ArrowCursor;
};

}  // namespace screens::test
