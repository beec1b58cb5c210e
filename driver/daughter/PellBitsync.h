#pragma once

// The Pell bit synchronizer behind a daughter card: its current setup, its
// special-status requests (one at a time, under the command lock) and the
// status cache that its I/O thread keeps fresh for the exports.
//
// Threads: the I/O thread and the exporters' threads make requests; the
// cache and the stored setup are read and written under their own small
// locks, never while the link is in use.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "driver/bridge/P9080Bridge.h"
#include "driver/daughter/PellReplies.h"
#include "platform/CriticalSection.h"
#include "setup/BitsyncSetupRecord.h"

namespace platform {
class Mutex;
}

namespace driver {

class daughtercardclass;
class pellextfuncthread;

inline constexpr std::size_t kPellConfigurationWords = 64;
// The block read of the configuration words: first word and command.
inline constexpr std::uint8_t kPellConfigurationStart = 1;
inline constexpr std::uint8_t kPellConfigurationCommand = 6;
// The configuration word whose value 1 or more tells the FSP option.
inline constexpr std::size_t kPellFspOptionWord = 0;
inline constexpr int kPellStatusSteps = 12;

// The daughter link as the Pell object reaches it. The command transaction:
// 1 when it ran, 0 when it failed.
std::uint8_t TransactCallback(daughtercardclass& daughter, std::uint8_t command, int count,
                              std::uint8_t* reply);
// The block read of `words` 16-bit words from `start`: `buffer` receives the
// two echo bytes and then the words, 2 + 2 x words bytes.
bool EepromTransactCallback(daughtercardclass& daughter, std::uint8_t start, int words,
                            std::uint8_t command, std::uint8_t* buffer);

// "PellIO_" and the card index: held around each poll of the I/O thread, so
// another holder pauses the polling.
std::string PellIoMutexName(int cardIndex);

class pellbitsyncclass {
  public:
    using TransactFunction = std::uint8_t (*)(daughtercardclass&, std::uint8_t, int, std::uint8_t*);
    using EepromTransactFunction = bool (*)(daughtercardclass&, std::uint8_t, int, std::uint8_t,
                                            std::uint8_t*);

    // Sets the default setup for the kind; with a bridge (and outside
    // simulation) starts the I/O thread, which polls once enabled.
    pellbitsyncclass(int cardIndex, int channel, P9080Bridge* bridge, std::int32_t kind,
                     bool specialStatus, daughtercardclass& daughter);
    ~pellbitsyncclass();
    pellbitsyncclass(const pellbitsyncclass&) = delete;
    pellbitsyncclass& operator=(const pellbitsyncclass&) = delete;

    int CardIndex() const { return cardIndex_; }
    int Channel() const { return channel_; }
    std::int32_t Kind() const { return kind_; }
    // 1 for kind 1, 5 for kind 3, 4 for kind 4, 0 otherwise.
    std::uint32_t ModelNumber() const { return modelNumber_; }
    bool SpecialStatus() const { return specialStatus_; }

    setup::BitsyncSetupRecord Setup() const;
    void StoreSetup(const setup::BitsyncSetupRecord& setup);
    // Library clock seconds of the last complete setup (0 before).
    double LastSetupTime() const { return lastSetupTime_.load(); }
    void SetLastSetupTime(double seconds) { lastSetupTime_.store(seconds); }

    // One call of the transaction under the command lock, which is tried
    // 200 times 1 ms apart; 0 (and a log line) when it was never free.
    std::uint8_t RequestSpecialStatus(std::uint8_t command, int count, std::uint8_t* reply);
    // One request decoded into the cache; false when the request failed or
    // its reply was outside the table (the cache keeps the old value; an
    // input or output code's raw byte lands in `rawByte`).
    bool Request(PellRequest request, std::uint8_t* rawByte = nullptr);
    // The 64 configuration words; false when the block read failed.
    bool ReadConfigurationWords(std::array<std::uint16_t, kPellConfigurationWords>& words);

    // One step of the status rotation (bit rate, input code, output code,
    // loop bandwidth, status bytes, option flags, link flags, bit count,
    // error count, offset frequency, signal voltage, FSP status), then on to
    // the next step.
    void RunStatusStep();
    int NextStatusStep() const { return statusStep_.load(); }
    // Fresh reads into the log, stopping at the first that fails.
    void DumpStatus();

    // A copy of the cache.
    PellStatus Status() const;
    bool FspOnCached() const;
    // What a successful FSP mode change makes true before the next poll.
    void SetFspOnCached(bool on);

    // Asks the I/O thread to poll (enable), and for the status rotation too
    // (status wanted). Nothing without a thread.
    void EnablePolling();
    void WantStatus();
    // Null without a bridge or in simulation.
    pellextfuncthread* IoThread() const { return thread_.get(); }
    platform::Mutex& IoMutex() const { return *ioMutex_; }

  private:
    int cardIndex_;
    int channel_;
    P9080Bridge* bridge_;
    std::int32_t kind_;
    bool specialStatus_;
    std::uint32_t modelNumber_;
    daughtercardclass& daughter_;
    TransactFunction transact_ = TransactCallback;
    EepromTransactFunction eepromTransact_ = EepromTransactCallback;

    mutable std::mutex setupLock_;
    setup::BitsyncSetupRecord setup_{};
    std::atomic<double> lastSetupTime_{0.0};

    platform::CriticalSection lockCmd_;
    mutable std::mutex statusLock_;
    PellStatus status_;
    std::atomic<int> statusStep_{0};

    std::shared_ptr<platform::Mutex> ioMutex_;
    // Last, so that it stops before anything it uses goes.
    std::unique_ptr<pellextfuncthread> thread_;
};

}  // namespace driver
