#pragma once

// The program's one card client: binds the driver library by name, opens
// the cards, numbers the streams, keeps one StreamBlock per stream with its
// device adapters, lays out the status area, and offers every card
// operation by stream number. Failed card calls write one program-log line
// whose number is the card counted from 1.
//
// Threads: the main thread constructs, loads and destroys; the update
// thread polls the status. A load, dump, flush, bypass change or BERT apply
// is busy: a poll that finds it busy returns at once with the values it had,
// and such an operation waits for a poll in progress to end, so the two
// never write a stream's live status at the same time. Being busy holds no
// lock: a load may show a message box, whose nested loop may run another
// card operation on the same thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/CommandTurn.h"
#include "core/cards/BitsyncDllTable.h"
#include "core/cards/CardClientOptions.h"
#include "core/cards/CardDllTable.h"
#include "core/cards/StatusArea.h"
#include "core/cards/StreamBlock.h"
#include "core/cards/StreamThreadHooks.h"
#include "core/cards/StreamWindowHooks.h"
#include "driver/exports/CardOpenRecord.h"
#include "platform/Handles.h"
#include "setup/BitsyncOptionsRecord.h"
#include "setup/BitsyncSetupRecord.h"
#include "setup/IrigSetupRecord.h"
#include "setup/SimSetupRecord.h"
#include "setup/WendRecords.h"
#include "setup/files/StreamSetup.h"

namespace core::cards {

using setup::SetupFileVersions;

class progcardclass {
  public:
    explicit progcardclass(CardClientOptions options = {}, StreamThreadHooks* hooks = nullptr);
    ~progcardclass();
    progcardclass(const progcardclass&) = delete;
    progcardclass& operator=(const progcardclass&) = delete;

    // --- Binding and set-up ---------------------------------------------
    bool CheckDllCall();
    bool IsDriverBound() const { return driverModule_ != platform::kInvalidHandle; }
    // Card index and channel (0 own, 1 daughter) of a stream; a stream past
    // the last gives card = card count, an index the driver refuses.
    void StreamToCard(int stream, std::int32_t& card, std::int32_t& channel) const;
    bool LoadCardDll(std::string& text);
    bool LoadTarnDll(std::string& text);
    bool ReadDllInfo(std::int32_t& cardCount, std::int32_t& streamCount, std::uint8_t& dosMode,
                     std::uint8_t& simulateMode);
    bool OpenCards();
    void ClearOpenRecord();
    void AllocStreamBlocks();
    void InitStatusArea();
    void InitDaughterDevices(int stream);
    void PublishStatusValues();
    // One step of the stream's LED flash (the main form's 50 ms timer).
    void FlashCardLeds(int stream);

    // --- Stream control -------------------------------------------------
    void LoadDecomSetupAndStart(int stream);
    // Several streams at once (the start, Start All Decoms, the server's
    // start): each stream's reader starts as soon as its own load is done,
    // so a stream goes without a reader only while it loads. A channel B
    // load enables its card's channel A again, which leaves A's next block
    // unannounced: of a card whose both channels are given, B loads first,
    // before A's own load. The load enables the channel's interrupts
    // itself; another enable before the reader starts would leave the
    // first block after the start unannounced as well.
    // Refused, with a warning line naming the streams, only while another
    // load runs (a box of its reader's start runs a nested loop); another
    // thread's busy work (the BERT window's apply) is no load and does not
    // refuse it.
    void LoadDecomSetupsAndStart(std::span<const int> streams);
    // Ends the stream's run (StopStreamThread), then starts a new reader on
    // the event as it stands, its run counted from the driver's frame count
    // `runFrom` (StreamThreadHooks::Start).
    void StartStreamThread(int stream, std::optional<std::uint32_t> runFrom);
    // The stream stops: its reader ends (it takes every block announced
    // before it leaves), and so does its run: what the driver moved after
    // the last block taken is counted missed. The reader sees the stop
    // request within one of its 10 ms waits; the frame event is the
    // driver's and is never set to stop it.
    void StopStreamThread(int stream);
    // Restarts a stream (stopped, paused or running) on its loaded setup:
    // the interrupts are enabled, then a new reader takes over. A running
    // or paused stream's run goes on with it, from the last block the old
    // reader took; a stopped stream's begins where the channel stands. A
    // refused enable leaves the stream as it was, a running one with its
    // reader.
    bool EnableStreamInterrupts(int stream);
    bool DisableStreamInterrupts(int stream);
    std::int32_t SumWordLengths(int stream);
    // The summary row, then the stream's dump windows' grids (GUI thread).
    void UpdateStreamSummary(int stream);
    // The stream's dump windows; none by default. GUI thread.
    void SetWindowHooks(StreamWindowHooks* hooks) { windowHooks_ = hooks; }
    void PollCardStatus();
    // The status poll (when `poll`), then `read` in the same turn, so that
    // no load or apply changes the streams while it reads them; nothing
    // when a load or apply runs.
    void PollCardStatusThen(bool poll, const std::function<void()>& read);
    void FixLoopBandwidth(setup::BitsyncSetupRecord& record) const;

    // --- Decommutator ---------------------------------------------------
    bool GetFrameLockState(int stream);
    bool GetStatusValue(int stream, std::uint16_t& value);
    bool GetClockCounter(int stream, std::uint32_t& count, std::uint8_t& flag);
    bool EnableDecomInterrupts(int stream);
    bool DisableDecomInterrupts(int stream);
    // Both pause the stream's reader first (`PauseStreamThread`): the next
    // enable hands its run on.
    bool DumpDecomFrameBuffers(int stream);
    bool FlushDecomFrameBuffers(int stream);
    bool SetBypassDma(int stream, bool bypass);
    bool GetIfBypassDma(int stream, std::uint8_t& bypass);
    bool GetThreadStats(int stream);
    bool CheckCardRouting(int stream) const;

    // --- Simulator and IRIG ---------------------------------------------
    bool ValidateSimSetup(int stream, setup::SimSetupRecord& record, std::string& text);
    bool GetSimUnderflow(int stream, bool& underflow);
    bool SetSimPremodFilter(int stream, std::int32_t* index);
    bool SetSimDeviation(int stream, std::int32_t* value);
    bool LoadSimSetup(int stream, setup::SimSetupRecord& record, setup::UserDefWaveRecord* waves,
                      bool hold);
    bool GetIrigStatus(int stream, std::int32_t& status);
    bool GetIrigNowTime(int stream, double& seconds);
    bool SeedIrigTime(int stream, bool hasGenerator, double seconds);
    bool SeedIrigGenTime(int stream, bool hasGenerator, double seconds);
    bool LoadIrigSetup(int stream, bool hasGenerator, setup::IrigSetupRecord& record);

    // --- Bit synchronizers (the ...Ch2 export for a daughter stream) ----
    bool GetBitsyncStatus(int stream, std::int32_t& status);
    bool LoadBitsyncSetup(int stream, const setup::BitsyncSetupRecord& record);
    // A Tarn channel's own setup into the record's bit rate, codes, loop
    // bandwidth and detector (TarnBitsyncSetup.cpp); false on a card
    // without a Tarn or when the Tarn does not answer.
    bool ReadTarnBitsyncSetup(int stream, setup::BitsyncSetupRecord& record);
    // Whether the stream's Tarn has a row for each of the record's codes and
    // its loop bandwidth (it has none for RNRZ9, say); false with the reason.
    // True on a card without a Tarn.
    bool TarnTakesBitsyncRecord(int stream, const setup::BitsyncSetupRecord& record,
                                std::string& text) const;
    bool GetBitsyncProgrammedBitRate(int stream, setup::BitsyncOptionsRecord& options);
    bool GetBitsyncConfidenceLevel(int stream, setup::BitsyncOptionsRecord& options);
    bool GetBitsyncOperationalStatus(int stream, setup::BitsyncOptionsRecord& options);
    bool GetLinkAnalysisStatus(int stream, setup::BitsyncOptionsRecord& options);
    bool GetBitsyncBIT(int stream, setup::BitsyncOptionsRecord& options);
    bool GetLinkAnalysisBitCount(int stream, setup::BitsyncOptionsRecord& options);
    bool GetLinkAnalysisErrorCount(int stream, setup::BitsyncOptionsRecord& options);
    bool GetOffsetFrequency(int stream, setup::BitsyncOptionsRecord& options);
    bool GetSignalVoltage(int stream, setup::BitsyncOptionsRecord& options);
    bool GetEstimatedEsNo(int stream, setup::BitsyncOptionsRecord& options);
    bool GetFspOption(int stream, std::uint8_t& option);
    bool EnableFspSigQualMode(int stream, const std::uint32_t (&mode)[5]);
    bool DisableFspSigQualMode(int stream);
    bool GetFspCount(int stream, std::uint16_t& count);

    // --- Wend demodulator -----------------------------------------------
    bool GetWendStatus(int stream, setup::WendStatusRecord& status);
    bool LoadWendSetup(int stream, setup::WendSetupRecord& setup);
    bool SendWendResetCmd(int stream);

    // --- BERT (card 0, channel 0; statistics in stream 0's settings) ----
    bool BertSwitchModes(std::uint8_t mode);
    bool BertSelectPattern(std::int32_t card, std::int32_t pattern);
    bool BertSetClockRate(std::int32_t card, std::int32_t rate);
    bool BertSetOutputCode(std::int32_t card, std::int32_t code);
    bool BertSetInputSource(std::int32_t card, std::int32_t source);
    bool BertSetPolarity(std::int32_t card, std::uint8_t polarity, std::uint8_t second);
    bool BertSetKnownError(std::int32_t card, std::uint8_t value);
    bool BertGetBitErrorRate(std::int32_t card);
    void ResetBertCounters();
    bool ApplyStreamBertSetup();

    // --- Setup files (StreamSetupFiles.cpp) -----------------------------
    // A stream's complete setup in the record form, and in the INI-style
    // form (export and import). A load reads into a copy and changes the
    // stream only when the file is taken; the record-form load then records
    // the file as the stream's setup. Afterwards the user waves of the
    // dynamic words that use one are read from their files.
    bool SaveStreamSetupFile(int stream, const std::string& fileName);
    bool LoadStreamSetupFile(int stream, const std::string& fileName);
    bool SaveStreamAsciiSetupFile(int stream, const std::string& fileName);
    bool LoadStreamAsciiSetupFile(int stream, const std::string& fileName);

    // --- State ----------------------------------------------------------
    std::int32_t CardCount() const { return cardCount_; }
    std::int32_t StreamCount() const { return streamCount_; }
    bool DosMode() const { return dosMode_ != 0; }
    bool SimulateMode() const { return simulateMode_ != 0; }
    bool SharedMemOutput() const { return sharedMemOutput_ != 0; }
    bool IsBusy() const { return busy_.CommandRuns(); }
    StreamBlock* Stream(int stream) const;
    StatusArea* Area() const { return statusArea_; }
    const driver::CardOpenRecord& OpenRecord() const { return openRecord_; }
    const CardDllTable& Table() const { return table_; }
    const BitsyncDllTable& TarnTable() const { return tarnTable_; }
    bool TarnBound() const { return tarnBound_; }
    platform::Handle DriverModule() const { return driverModule_; }
    const std::string& DirectorySuffix() const { return directorySuffix_; }
    const SetupFileVersions& FileVersions() const { return fileVersions_; }
    const CardClientOptions& Options() const { return options_; }
    // The quick-react byte every bit-sync load sends: the options' value at
    // start, then the operator's choice on a bit-sync page. Any thread.
    std::uint8_t BitsyncQuickReact() const { return quickReact_.load(std::memory_order_relaxed); }
    void SetBitsyncQuickReact(bool on) { quickReact_.store(on ? 1 : 0, std::memory_order_relaxed); }
    bool CardHasTarn(std::int32_t card) const;
    // Written by the decommutator setup page; used when the stream's input
    // source is the Tarn (3).
    void SetTarnInputRouting(int stream, std::int32_t selection);
    std::int32_t TarnInputRouting(int stream) const;
    std::int32_t LastTarnStatus(int stream) const;
    // 0x7FFFFFFF idle; the main form sets 0 to start a flash and 100 to end it.
    std::int32_t& LedFlashCounter(int stream) { return ledFlash_.at(stream); }
    std::string& LastSetupFile(int stream) { return lastSetupFiles_.at(stream); }

  private:
    // Busy for its life, once a poll in progress has ended. Scopes nest.
    class BusyScope : common::CommandTurn::Command {
      public:
        explicit BusyScope(progcardclass& cards) : Command(cards.busy_) {}
    };
    // A stream load for its life; `Nested` when another one runs.
    class LoadScope {
      public:
        explicit LoadScope(progcardclass& cards)
            : loads_(cards.loadsRunning_), nested_(loads_.fetch_add(1) != 0) {}
        ~LoadScope() { loads_.fetch_sub(1); }
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;
        bool Nested() const { return nested_; }

      private:
        std::atomic<int>& loads_;
        const bool nested_;
    };

    bool StreamExists(int stream) const;
    // The stream's setup as the files hold it, defaults for absent devices;
    // and the way back, after a successful read.
    std::unique_ptr<setup::StreamSetup> GatherStreamSetup(StreamBlock& block) const;
    void ApplyStreamSetup(StreamBlock& block, const setup::StreamSetup& setup);
    // Logs `text` + nothing, numbered card + 1; the wrappers' failure line.
    void LogCardFailure(const char* text, std::int32_t card) const;
    // The shared path of a channel call: guard, map, call, log on failure.
    template <class Call>
    bool ChannelCall(int stream, const char* failureText, Call&& call);
    bool ReadBitsyncText(int stream, setup::BitsyncOptionsRecord& options, const char* failureText,
                         const char* exceptionText, double setup::BitsyncOptionsRecord::*field,
                         bool withVoltageState);
    // A stream's load up to its reader's start, busy: the stream stopped,
    // its setup and its units' loaded (the load enables the channel's
    // interrupts). False when its reader is not to start.
    bool LoadStopped(int stream, StreamBlock& block);
    // The reader stops, taking every block announced before it leaves; the
    // run stays open for the next reader (`readerPaused`). Before the
    // channel's buffer is flushed or dumped, so that no reader is told of
    // a block while the buffer changes under it.
    void PauseStreamThread(int stream);
    // A new reader takes the run over from the old one (paused or still
    // running), counting from the last block the old one took.
    void HandOverStreamThread(int stream);
    // Runs `change` of the channel's buffer with the stream's reader paused;
    // when it fails, the reader it paused runs again.
    bool WithReaderPaused(int stream, const std::function<bool()>& change);
    // The streams in the order they load: a card's channel B before its
    // channel A when both are given, otherwise as given.
    std::vector<int> LoadOrder(std::span<const int> streams) const;
    double BitRateForSummary(StreamBlock& block) const;
    // The bit rate and the summary row alone: the status poll's part, which
    // runs on the update thread and so leaves the windows alone.
    void RefreshStreamSummary(int stream);
    void ComputeFrameRates(int stream, StreamBlock& block);
    void PollStream(int stream, StreamBlock& block);
    std::int32_t TarnBitsyncStatus(int stream, std::int32_t card, std::int32_t channel);
    bool LoadTarnBitsyncSetup(std::int32_t card, std::int32_t channel,
                              const setup::BitsyncSetupRecord& record);

    CardClientOptions options_;
    std::atomic<std::uint8_t> quickReact_{options_.bitsyncQuickReact};
    StreamThreadHooks defaultHooks_;
    StreamThreadHooks* hooks_;
    StreamWindowHooks* windowHooks_ = nullptr;
    CardDllTable table_;
    std::int32_t cardCount_ = 0;
    std::int32_t streamCount_ = 0;
    std::uint8_t dosMode_ = 0;
    std::uint8_t simulateMode_ = 0;
    std::uint8_t sharedMemOutput_ = 0;
    StatusArea* statusArea_ = nullptr;
    std::unique_ptr<StatusArea> privateArea_;
    SetupFileVersions fileVersions_;
    platform::Handle driverModule_ = platform::kInvalidHandle;
    // The busy flag and the poll's turn.
    common::CommandTurn busy_;
    // Stream loads in progress: one, or one inside another's box.
    std::atomic<int> loadsRunning_{0};
    std::array<std::unique_ptr<StreamBlock>, kMaxStreams> streams_;
    std::array<std::int32_t, kMaxStreams> bitsyncPollCounters_{};
    std::array<std::string, kMaxStreams> lastSetupFiles_;
    std::array<std::int32_t, kMaxStreams> ledFlash_{};
    driver::CardOpenRecord openRecord_{};
    std::array<std::uint8_t, kMaxStreams> hasTarn_{};
    std::array<std::int32_t, kMaxStreams> tarnRouting_{};
    std::array<std::int32_t, kMaxStreams> lastTarnStatus_{};
    std::string directorySuffix_;
    BitsyncDllTable tarnTable_;
    bool tarnBound_ = false;
    platform::Handle tarnModule_ = platform::kInvalidHandle;
};

inline constexpr std::int32_t kLedIdle = 0x7FFFFFFF;

}  // namespace core::cards
