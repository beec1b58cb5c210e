#pragma once

// The IRIG page without its window: the edits of the reader's and the
// generator's menus and radio buttons on the stream's IrigSetupRecord, the
// page's two flags, "Load Irig", the seeding of the reader's and the
// generator's time, and the texts it shows. TIrigSetupMMIForm puts them on
// screen.

#include <cstdint>
#include <functional>
#include <string>

#include "common/CommandTurn.h"
#include "screens/setup/panels/PageFlags.h"
#include "screens/setup/panels/SetupPrompts.h"
#include "screens/setup/streamcards/DeviceCards.h"
#include "screens/setup/streamcards/StreamCards.h"

namespace screens::irig {

inline constexpr char kSeedPrompt[] = "Enter the seed time in the form xxx:xx:xx:xx.xxxxxx";
inline constexpr char kProjectLoadedText[] = "CANNOT SEED IRIG TIME IF PROJECT IS LOADED";
inline constexpr char kTimeFormatCaption[] = "TIME FORMAT";
inline constexpr char kTimeFormatText[] = "Time is not in the correct format. Have an error with ";
// Stands for the computer's clock in a seed.
inline constexpr double kSeedCpuTime = -1.0;

// Codes: 0 IRIG B, 1 IRIG A, 2 IRIG G.
inline constexpr std::uint32_t kCodeB = 0;
inline constexpr std::uint32_t kCodeA = 1;
inline constexpr std::uint32_t kCodeG = 2;

struct IrigPageEnvironment {
    std::function<std::int32_t()> appState;       // none reads as running (6)
    common::CommandTurn* periodicTurn = nullptr;  // the update thread's; none in tests
    panels::SetupPrompts* prompts = nullptr;      // none: nothing is asked
    std::function<void()> markSetupEdited;        // the owner's
    std::function<double()> localTimeOfYear;      // none: the computer's clock
};

struct IrigSetupView {
    bool generatorVisible = true;
    bool bitsyncStatusVisible = false;
    std::uint32_t generatorCode = kCodeB;  // the radio button checked
    int generatorTrackItem = 0;            // -1: none
    std::string generatorTrack;
    int readerCodeItem = 0;  // of "IRIG A", "IRIG B", "IRIG G"; -1: none
    bool sourceExternal = false;
    bool flywheel = false;
    int readerTrackItem = 0;
    std::string code, source, flywheelText, readerTrack;
    std::string time, status;
    bool settingsNotLoadedVisible = false;
};

// "IRIG B", "IRIG A", "IRIG G"; the number itself for another code.
std::string IrigCodeName(std::uint32_t code);
// "REALTIME", "HALF RATE", "TWICE RATE".
std::string TrackModeName(std::uint32_t mode);
// "OFF", "OK", "BUSY", "FLYWHEEL", "ERROR", "RTC".
std::string ReaderStatusName(std::int64_t status);

class IrigSetupRules : public panels::PageFlags {
  public:
    // The stream must have an IRIG reader.
    IrigSetupRules(streamcards::StreamCards& cards, IrigPageEnvironment environment);

    setup::IrigSetupRecord& Record() { return device_.Setup(); }

    // Edits: each sets both flags.
    void ChooseGeneratorCode(std::uint32_t code);
    void ChooseGeneratorTrack(std::uint32_t mode);
    void ChooseReaderCode(std::uint32_t code);
    void ChooseSourceExternal(bool external);
    void ToggleFlywheel();
    void ChooseReaderTrack(std::uint32_t mode);

    // Seeding; the reader's are refused while a project is loaded. A time
    // asked for and cancelled, or not in the form, seeds nothing.
    void SeedReaderToSpecifiedTime();
    void SeedReaderToCpuTime();
    void SeedGeneratorToSpecifiedTime();
    void SeedGeneratorToCpuTime();

    // "Load Irig".
    void Accept();

    // The live status: the reader's status and time as the update thread last read them.
    void TakeReaderStatus(std::int32_t status, double secondsOfYear);

    // The view, telling the owner when the setup was edited.
    IrigSetupView Refresh();
    // The reader's time and status as the view shows them.
    void ReaderTexts(std::string& time, std::string& status);

  private:
    bool ReaderRefused() const;
    // The operator's time: false when cancelled or not in the form (said why).
    bool AskSeedTime(double& seconds);

    streamcards::StreamCards& cards_;
    streamcards::IrigDevice& device_;
    IrigPageEnvironment env_;
    streamcards::StreamDevices devices_;
    std::int32_t readerStatus_ = 0;
    double readerTime_ = 0.0;
};

}  // namespace screens::irig
