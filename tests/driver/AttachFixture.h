#pragma once

// The attach run in this process on a scratch root: marker files and the
// simulation file written under the root, virtual cards in the stand-in,
// and the detach (with every mode flag cleared) after each test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DriverFixture.h"
#include "driver/library/Attach.h"
#include "driver/exports/CallGuards.h"
#include "driver/card/DecomCard.h"
#include "driver/library/LibraryFlags.h"
#include "driver/library/LibraryState.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"

namespace driver::test {

class AttachTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        platform::ClearRecordedBeeps();
        platform::ClearUnattendedBoxes();
        const std::string unique = " AttachTest " + std::to_string(::getpid()) + " ";
        SetStreamOutputNames({kSharedMemMappingName + unique, kSharedMemEventName + unique});
    }

    void TearDown() override {
        if (attached_) DetachCards();
        for (auto* flag : {&gSimulateMode, &gDebugLogging, &gSharedMemOutput, &gForceDmaOff,
                           &gNeedsReboot, &gDetaching, &gApiOpened})
            flag->store(false);
        gNumCards = 0;
        SetStreamOutputNames({});
        DriverTest::TearDown();
    }

    // A file under the root, its folders made.
    void WriteFile(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = Path(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    void WriteSimulationFile(const std::string& text) {
        WriteFile("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM", text);
    }

    void Attach() {
        AttachCards();
        attached_ = true;
    }

    void Detach() {
        DetachCards();
        attached_ = false;
    }

    static decomcardclass* CardAt(int index) {
        return Library().cards[static_cast<std::size_t>(index)].load();
    }

    // The stream number of every present channel, card by card, A then B;
    // -1 for a channel without one.
    static std::vector<int> Streams() {
        std::vector<int> streams;
        for (int i = 0; i < kMaxCards; ++i) {
            const decomcardclass* card = CardAt(i);
            if (card == nullptr) continue;
            for (int channel = 0; channel < kChannelPositions; ++channel) {
                if (const decomchannelclass* found = card->Channel(channel))
                    streams.push_back(found->SharedMemStream());
            }
        }
        return streams;
    }

    bool attached_ = false;
};

}  // namespace driver::test
