#pragma once

// The Tarn window's card in the test process: the bit-sync library's own
// functions, over card 0's link to the stand-in's Tarn, behind a table whose
// entries record each call (name and number arguments) before they pass it
// on. A gate lets a test hold a call, as a card that does not answer holds
// the worker.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "TestLinks.h"
#include "bitsync/library/LibraryState.h"
#include "screens/setup/panels/PageWorker.h"
#include "screens/setup/tarn/TarnCard.h"
#include "screens/setup/tarn/TarnSetupRules.h"

namespace screens::tarn::test {

using core::cards::BitsyncDllTable;

class CallLog {
  public:
    static CallLog& Instance() {
        static CallLog log;
        return log;
    }
    void Record(std::string line) {
        std::function<void(const std::string&)> gate;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(line);
            gate = gate_;
        }
        if (gate) gate(line);
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The calls whose line starts with one of `prefixes`.
    std::vector<std::string> Calls(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> kept;
        for (const std::string& call : Calls()) {
            for (const char* prefix : prefixes) {
                if (call.rfind(prefix, 0) == 0) {
                    kept.push_back(call);
                    break;
                }
            }
        }
        return kept;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    void SetGate(std::function<void(const std::string&)> gate) {
        std::lock_guard lock(mutex_);
        gate_ = std::move(gate);
    }
    BitsyncDllTable real;

  private:
    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::function<void(const std::string&)> gate_;
};

template <class T>
std::string ArgumentText(T value) {
    if constexpr (std::is_arithmetic_v<T>) {
        return std::to_string(value);
    } else {
        return "*";
    }
}

template <class F, F BitsyncDllTable::*Member>
struct Recorded;

template <class R, class... P, R (*BitsyncDllTable::*Member)(P...)>
struct Recorded<R (*)(P...), Member> {
    static inline const char* label = "";
    static R Call(P... args) {
        std::string line = label;
        ((line += ' ' + ArgumentText(args)), ...);
        CallLog::Instance().Record(line);
        return (CallLog::Instance().real.*Member)(args...);
    }
};

// The library's own functions, each behind its recording entry.
inline BitsyncDllTable RecordedLibraryTable() {
    BitsyncDllTable table;
#define TARN_TEST_ENTRY(member, name)                                                     \
    CallLog::Instance().real.member = &::name;                                            \
    Recorded<decltype(BitsyncDllTable::member), &BitsyncDllTable::member>::label = #name; \
    table.member = &Recorded<decltype(BitsyncDllTable::member), &BitsyncDllTable::member>::Call;
    ORVANE_TARN_DLL_ENTRIES(TARN_TEST_ENTRY)
#undef TARN_TEST_ENTRY
    return table;
}

class TestTarnCard final : public TarnCard {
  public:
    TestTarnCard(const BitsyncDllTable& table, std::int32_t channel) : table_(table) {
        channel_ = channel;
    }
    bool LibraryLoaded() const override { return loaded; }
    const BitsyncDllTable& Table() const override { return table_; }
    std::int32_t Card() const override { return 0; }
    std::int32_t Channel() const override { return channel_; }
    std::int32_t ChannelCount() const override { return channels; }
    bool DecomRevision(std::int32_t& value) override {
        value = revision;
        return true;
    }

    bool loaded = true;
    std::int32_t channels = 2;
    std::int32_t revision = 8;

  private:
    const BitsyncDllTable& table_;
    std::int32_t channel_;
};

// Runs each exchange and its result at once, on the caller's thread.
class InlineRunner final : public panels::PageJobRunner {
  public:
    void Run(std::function<void()> exchange, std::function<void()> done,
             std::function<void()> /*dropped*/) override {
        exchange();
        if (done) done();
    }
    const std::atomic<bool>* Stopping() const override { return nullptr; }
};

// Card 0 of the library on the stand-in's Tarn, the calls recorded.
class StandInTarnTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bitsync::ResetLibraryState();
        bitsync::CardAt(0)->Link = &link_;
        table_ = RecordedLibraryTable();
        CallLog::Instance().Clear();
        CallLog::Instance().SetGate({});
        TarnSetupRules::TakeRereadRequest(0);
    }
    void TearDown() override {
        CallLog::Instance().SetGate({});
        bitsync::ResetLibraryState();
    }

    vcard::TarnResponder& Tarn() { return link_.Tarn(); }

    ::test::FakeClock clock_;
    bitsync::test::ResponderLink link_{clock_};
    BitsyncDllTable table_;
};

}  // namespace screens::tarn::test
