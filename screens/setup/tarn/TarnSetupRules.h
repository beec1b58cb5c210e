#pragma once

// The Tarn setup window of one stream (a card and one of its two bit-sync
// channels) without a display: the setup copy, the menus, the texts and
// lamps, and what each of the operator's actions does. Every exchange with
// the card goes to the window's exchange runner (a worker thread in the
// program), so no handler and no tick ever waits for the card; the results
// come back on the GUI thread and `changed` tells the form to show them.
// GUI thread only.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "screens/setup/panels/PageWorker.h"
#include "screens/setup/panels/SetupPrompts.h"
#include "screens/setup/tarn/TarnCard.h"
#include "screens/setup/tarn/TarnExchanges.h"

namespace screens::tarn {

inline constexpr char kLibraryMissingText[] = "Tarnix DLL not Loaded, Check Setup.";
inline constexpr std::int64_t kStatusTickMs = 100;
inline constexpr std::int32_t kLowestBitRate = 100;
inline constexpr std::int32_t kLongestUserPattern = 32;
inline constexpr std::int32_t kLoopbackSource = 3;

struct TarnPageEnvironment {
    std::function<bool()> closing;            // the program shuts down
    panels::SetupPrompts* prompts = nullptr;  // must be set
    std::function<void()> changed;            // the texts, lamps or menus changed
};

// The texts of the settings and advanced panels and the check boxes.
struct TarnLabels {
    std::string bitRate;
    std::string inputSource;
    std::string inputCode;
    std::string outputCode;
    std::string tapeOutputCode;
    std::string clockPhase;
    std::string loopBandwidth;
    std::string impedance;
    std::string patternSource;
    std::string userPattern;
    std::string userPatternLength;
    bool forceErrors = false;
    bool enableBert = false;
    bool loopback = false;
    bool decomSimToBsync = false;
};

class TarnSetupRules {
  public:
    TarnSetupRules(TarnCard& card, panels::PageJobRunner& runner, TarnPageEnvironment environment);
    ~TarnSetupRules();
    TarnSetupRules(const TarnSetupRules&) = delete;
    TarnSetupRules& operator=(const TarnSetupRules&) = delete;

    // Construction's card steps: without the library the log line and
    // nothing else; with it the read-back, the maximum rate, the menus, the
    // first status tick with the identity and the second-channel feature,
    // in one exchange.
    void Open();

    // --- What the form shows ---------------------------------------------
    std::string Heading() const;
    bool LibraryMissing() const { return !card_.LibraryLoaded(); }
    // The opening exchange has come back.
    bool Opened() const { return opened_; }
    bool CopyToBs2Visible() const;
    bool FirmwareVisible() const { return card_.Channel() != 1; }
    bool DecomSimVisible() const { return decomSimVisible_; }
    bool LoopbackVisible() const { return false; }
    bool ExtendedVisible() const { return extendedVisible_; }
    TarnLabels Labels() const;
    const TarnMenuNames& Menus() const { return menus_; }
    std::array<bool, kImpedances> ImpedanceEnabled() const;
    const TarnSetupCopy& Copy() const { return copy_; }
    std::uint32_t MaxBitRate() const { return maxBitRate_; }
    bool SecondChannelFeature() const { return bs2Enabled_; }
    // The last status the card gave; `HasStatus` once one came.
    bool HasStatus() const { return hasStatus_; }
    const TarnStatusView& Status() const { return status_; }
    const TarnLinkView& Link() const { return link_; }
    // An exchange of the status tick is on its way; ticks meanwhile skip.
    bool StatusTickRunning() const { return statusRunning_; }
    int SkippedTicks() const { return skippedTicks_; }

    // --- The operator's actions ------------------------------------------
    void MenuInputSource(int row);
    // Input code, output code, clock phase, loop bandwidth, tape output
    // code, impedance and pattern source: the copy takes the row, which is sent.
    void MenuSetting(TarnSetting setting, int row);
    void MenuBitRate();
    void MenuUserPatternLength();
    void MenuUserPattern();
    void ForceErrors(bool checked);
    void EnableBert(bool checked);
    void Loopback(bool checked);
    void DecomSimToBsync(bool checked);
    void ExtendedFunctions(bool checked);
    void CopyToBs2();
    // The card took a setup from elsewhere (an external controller's load):
    // read it back into the copy, as at the opening, and show it.
    void ReadSetupAgain();

    // The container's status tick: the stream's live status now, and an
    // exchange of the card's status at most once per 100 ms for this window;
    // after a dropped exchange, the opening or the setup's read-back first.
    void Tick(const streamcards::SetupStatusSnapshot& status);

    // The second channel's windows re-read their setup once the first
    // channel's setup was copied to them (one request per card).
    static void RequestReread(std::int32_t card);
    static bool TakeRereadRequest(std::int32_t card);

  private:
    TarnLine Line() const;
    // Runs `exchange` on the worker, then `apply` with its result here; or,
    // when the worker dropped it before it began, marks the window to read
    // the card again at its next tick and runs `dropped`.
    template <class Result>
    void Exchange(std::function<Result(const TarnLine&)> exchange,
                  std::function<void(Result&)> apply, std::function<void()> dropped = {});
    void Changed();
    using FlagSetter = decltype(core::cards::BitsyncDllTable::TarnSetBertForceErrors)
        core::cards::BitsyncDllTable::*;
    // A check box's flag into the copy, then to the card.
    void SendFlag(std::int32_t TarnSetupCopy::*field, FlagSetter send, bool checked);
    std::string ShownInputSource() const;
    // The rows of the menu that chooses `setting`.
    int RowCount(TarnSetting setting) const;
    void ApplyReadBack(const TarnSetupCopy& copy, bool simVisible);
    void ApplyStatus(const TarnStatusReading& reading);

    TarnCard& card_;
    panels::PageJobRunner& runner_;
    TarnPageEnvironment environment_;
    // Results that come back after the window is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    bool opened_ = false;
    TarnSetupCopy copy_;
    std::int32_t readBackSelection_ = 0;
    bool decomSimVisible_ = false;
    bool extendedVisible_ = true;
    std::uint32_t maxBitRate_ = 0;
    bool bs2Enabled_ = false;
    TarnMenuNames menus_;
    bool hasStatus_ = false;
    TarnStatusView status_;
    TarnLinkView link_;
    bool statusRunning_ = false;
    // An exchange was dropped (another took the stream): the next tick
    // opens the window again or reads its setup back.
    bool resync_ = false;
    int skippedTicks_ = 0;
    bool ticked_ = false;
    std::int64_t lastTickMs_ = 0;
};

}  // namespace screens::tarn
