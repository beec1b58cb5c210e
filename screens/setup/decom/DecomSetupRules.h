#pragma once

// The decommutator page without its window: the edits of every panel's menu,
// prompt, check box and radio button on the stream's record, the page's two
// flags, the texts, visibility and enabled states it shows, Load Decom and
// the frame-buffer commands. The window (TDecomSetupMMIForm) puts the view on
// screen and calls these from its handlers.
//
// Every edit that the operator makes takes the update thread's turn while it
// changes the record (the update thread's poll reads the stream's record);
// prompts and boxes are asked before, without it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/CommandTurn.h"
#include "screens/setup/panels/PageFlags.h"
#include "screens/setup/panels/PatternEdits.h"
#include "screens/setup/panels/SetupPanelRoutines.h"
#include "screens/setup/panels/SetupPrompts.h"
#include "screens/setup/streamcards/StreamCards.h"

namespace screens::decom {

using panels::kInputPatternCaption;
using panels::kInvalidInputCaption;

inline constexpr char kInvalidSetupCaption[] = "DECOM SETUP INVALID";
inline constexpr char kAlreadyDumpedText[] =
    "You have already dumped the buffer.  You must press the Restart After Dump, or Load Decom "
    "to start interrupts again";
inline constexpr char kProtectedBaseName[] = "DECOMRAWRECORD";

// What the page needs beside the stream.
struct DecomPageEnvironment {
    std::function<std::int32_t()> appState;  // none reads as running (6)
    // The options' names of data sources 0-5 (start-up fills empty ones).
    std::array<std::string, 6> sourceNames{"TTL",   "TTL2",      "RS-422",
                                           "SLAVE", "MEZZANINE", "SIMULATOR"};
    common::CommandTurn* periodicTurn = nullptr;  // the update thread's; none in tests
    int* handlerDepth = nullptr;  // the program's count of handlers running (HandlerScope)
    panels::SetupPrompts* prompts = nullptr;  // none: nothing is asked
    std::function<void()> markSetupEdited;    // the owner's
};

struct ModeBoxes {
    bool gMode = false;
    bool facEnable = false;
    bool extSync = false;
    bool burstMode = false;
    bool majorFrameMode = false;
};

struct PatternPanelView {
    bool visible = true;
    std::string length;
    std::string pattern;  // in the stored radix
    panels::PatternViews views;
    std::uint32_t radix = 0;  // the checked button: 0 binary, 1 octal, 2 hex
    bool hexEnabled = false;
    bool octalEnabled = false;
    std::string tolerance;  // the URC panel's
};

// The "Data Source" menu: six items, item 3 with the Tarn routings below it
// on a Tarn card.
struct DataSourceMenuView {
    std::array<std::string, 6> captions;
    std::array<bool, 6> visible{true, true, true, true, true, true};
    bool tarnSubmenu = false;
    std::array<std::string, 4> routingCaptions;
    std::int32_t routingChecked = -1;
};

// What the setup file and the file menus enable, disable, show and hide:
// the protected raw-record file disables the frame-format panels, and while
// the file menus are hidden the format items and two mode boxes go too.
struct FileStateView {
    bool formatPanelsEnabled = true;  // major-frame, minor-frame and FSP panels
    bool loadDecomEnabled = true;
    bool outputAlignmentItemEnabled = true;
    bool fpiItemsEnabled = true;
    bool fpiItemsVisible = true;   // "Frames Per Interrupt" and "Set Max FPI"
    bool fileItemsVisible = true;  // counts from, count, words, word length
    bool majorFrameModeBoxEnabled = true;
    bool facEnableBoxEnabled = true;
};

struct DecomPanelView : FileStateView {
    ModeBoxes mode;
    bool rawDataMode = false;

    std::string syncWindow, syncTolerance;

    bool minorPanelVisible = true;
    std::string countDirection, firstMinorFrame, numMinorFrames, sfidWord, sfidMsb;
    panels::SfidBits sfidBits;

    std::string commonWordLength, wordsPerMinorFrame, bitOrder, fspLocation, subframeMode;

    PatternPanelView fsp;
    PatternPanelView urc;

    std::string dataPolarity, clockPolarity, dataSource, framesPerInterrupt, outputAlignment,
        pcmInputCode;
    DataSourceMenuView dataSourceMenu;

    bool bitsyncStatusVisible = false;
    bool settingsNotLoadedVisible = false;
    bool restartAfterDumpVisible = false;
};

class DecomSetupRules : public panels::PageFlags {
  public:
    DecomSetupRules(streamcards::StreamCards& cards, DecomPageEnvironment environment);

    bool RestartAfterDumpShown() const { return restartShown_; }
    setup::DecomSetupRecord& Record() { return cards_.Decom(); }
    streamcards::StreamCards& Cards() { return cards_; }

    // The refresh body's changes to the record (the source's bit rate,
    // frames per interrupt in major-frame mode, the last minor frame, the
    // clock polarity's range, the pattern's radix) and the simulator's
    // follow step, then the view.
    DecomPanelView Refresh();
    DecomPanelView View() const;

    // Mode panel. Each edit below sets both flags and returns true when it
    // changed the record; a refused one sounds the error beep.
    bool ClickModeBoxes(const ModeBoxes& boxes);
    bool ClickRawDataMode(bool checked);

    // Menu items by index.
    bool ChooseSyncWindow(int index);
    bool ChooseSyncTolerance(int index);
    bool ChooseCountDirection(int index);
    bool ChooseCountsFrom(int index);
    bool ChooseSfidMsb(int index);
    bool ChooseCommonWordLength(int index);  // item 0 is "3"
    bool ChooseBitOrder(int index);
    bool ChooseFspLocation(int index);
    bool ChooseSubframeMode(int index);
    bool ChooseUrcTolerance(int index);
    bool ChooseDataPolarity(int index);
    bool ChooseClockPolarity(int index);
    bool ChooseOutputAlignment(int index);
    bool ChooseDataSource(int index);
    bool ChooseTarnRouting(int selection);
    bool ChoosePcmInputCode(int index);
    bool SetMaxFpi();

    // Prompts.
    bool EditMinorFrameCount();
    bool EditSfidWord();
    bool EditWordsPerFrame();
    bool EditFramesPerInterrupt();
    bool EditPatternLength(bool frameSync);
    // `radix` is the panel's checked button.
    bool EditPattern(bool frameSync, std::uint32_t radix);

    // A radix button clicked; returns the radix the pattern holds afterwards,
    // whose button is to be checked (the stored one when don't-care digits
    // refuse the change or the text does not convert; the refresh shows a
    // frame-sync pattern with don't-care digits in binary).
    std::uint32_t ClickRadix(bool frameSync, std::uint32_t radix);

    // "Word Attributes": the entries to edit, and the dialog's result.
    void FollowWithSimulator();
    int WordCount() const;
    void ApplyWordAttributes(const setup::DecomWordEntry* entries, bool changed);

    // Buttons.
    void LoadDecom();
    void FlushFrameBuffers();
    void DumpFrameBuffers();
    void RestartAfterDump();

    // The file menus shown or hidden for this setup file; FileState() is
    // what that enables and shows, without a refresh.
    void ShowFileState(bool visible, const std::string& setupFileName);
    FileStateView FileState() const;

  private:
    bool Refused() const;  // a project is loaded: error beep
    // How a menu item's index is stored: refused in a project when it
    // changes the frame format, `offset` added, `then` run with it.
    struct StoreRule {
        bool format = false;
        int offset = 0;
        void (DecomSetupRules::*then)() = nullptr;
    };
    template <class Field>
    bool Store(int index, std::size_t count, Field setup::DecomSetupRecord::*field,
               const StoreRule& rule = {});
    // The prompt's number stored in the field, as Store stores an index.
    template <class Field>
    bool AskAndStore(const char* prompt, Field setup::DecomSetupRecord::*field, std::int32_t upper,
                     std::int32_t lower, const StoreRule& rule = {});
    void FillWordsFromCommon();
    void ResetMinorFrameWithoutSubframes();
    void ClearTarnRouting();
    void TakeSourceBitRate();
    panels::SetupPrompts::Answer Ask(const std::string& prompt, std::int32_t& value,
                                     std::int32_t upper, std::int32_t lower);
    PatternPanelView PatternView(bool frameSync) const;
    DataSourceMenuView DataSourceMenu() const;
    std::string DataSourceName() const;

    streamcards::StreamCards& cards_;
    DecomPageEnvironment env_;
    streamcards::StreamDevices devices_;
    bool restartShown_ = false;
    bool fileMenusVisible_ = true;
    bool protectedFile_ = false;
    // The last conversions that succeeded: a pattern that does not convert
    // leaves its labels as they were.
    panels::PatternViews fspViews_;
    panels::PatternViews urcViews_;
};

}  // namespace screens::decom
