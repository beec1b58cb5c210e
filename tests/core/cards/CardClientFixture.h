/*
 * Tests script the fake through Open, Result and Fake, build the client with Start, and then read
 * what happened from Calls, the hooks' events and Log. Script and client meet in the loaded
 * library: the fixture and the client each load it by name, so the name the markers pick must be
 * the one given to LoadFake. Cards must be scripted before Start, because the client opens them
 * while it is being built; result codes and readings may change later.
 */
#pragma once

// The card client over the recording fake driver library: a scratch root
// with the debug marker file (which picks the fake's name), the program log
// open there, and the fake loaded and scripted before the client binds it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/ProgramLog.h"
#include "core/cards/CardClient.h"
#include "fake/FakeDriverControl.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"

namespace test {

struct LogLine {
    int number;
    std::string text;
};

// Records what the card client asks of the stream's reader.
struct RecordingHooks : core::cards::StreamThreadHooks {
    void Start(int stream, core::cards::StreamBlock&, std::optional<std::uint32_t>) override {
        events.push_back("start " + std::to_string(stream));
        // The event is recorded first, so a callback that looks at the list already finds its own
        // start there.
        if (onStart) onStart(stream);
    }
    // Only notes the request; there is no reader thread behind these hooks.
    void RequestStop(int stream) override { events.push_back("stop " + std::to_string(stream)); }
    std::vector<std::string> events;
    // Runs inside a stream load, while the card client is busy.
    std::function<void(int)> onStart;
};

// A card record of the open record: the two-channel word and the daughter
// kinds of channels A and B.
inline void SetCard(driver::CardOpenRecord& record, int card, bool twoChannels, int kindA,
                    int kindB = 0) {
    driver::CardOpenCardBlock& block = record.Cards[card];
    block.CardKind = 2;
    block.ChannelMode[0] = 1;
    block.ChannelMode[1] = twoChannels ? 1 : 0;
    block.DaughterModelA = kindA;
    block.DaughterModelB = kindB;
    // Both channels get values even on a one-channel card. Words 16 to 31 rise in steps of 100,
    // from 100 to 1600, so a mixed-up index shows.
    for (int channel = 0; channel < 2; ++channel) {
        block.EepromWord15[channel] = 16;
        for (int i = 0; i < 16; ++i) block.EepromWords16To31[channel][i] = 100.0 * (i + 1);
        block.EepromWord66[channel] = 150.0;
        block.EepromWord152[channel] = 5000.0;
    }
}

class CardClientTest : public ::testing::Test {
  protected:
    // The order matters: the root must be set before the log opens under it, and the marker must
    // exist before a client picks its library name.
    void SetUp() override {
        savedRoot_ = platform::RootFolder();
        // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
        char pattern[] = "/tmp/orvane-cardclient-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "SYSTEM" / "ERLOGS");
        platform::SetRootFolder(root_.string());
        Marker("WINDOWS.DBG");
        platform::SetBeepWaiting(false);
        platform::ClearUnattendedBoxes();
        common::OpenProgramLog(false, "7.1", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
        LoadFake("ORVANE_V732d.dll");
    }

    void TearDown() override {
        // The client goes first, since it calls into the libraries freed next. The log is closed
        // before its folder is removed.
        client_.reset();
        if (fake_ != platform::kInvalidHandle) platform::FreeModule(fake_);
        if (tarn_ != platform::kInvalidHandle) platform::FreeModule(tarn_);
        common::CloseProgramLog(false);
        platform::SetBeepWaiting(true);
        platform::SetRootFolder(savedRoot_);
        std::filesystem::remove_all(root_);
    }

    void Marker(const std::string& name) { std::ofstream(root_ / name) << ""; }

    // May be called again to change libraries, as the missing-export test does. The reset clears
    // the fake's script, so call this before Open or Result.
    void LoadFake(const char* name) {
        if (fake_ != platform::kInvalidHandle) platform::FreeModule(fake_);
        fake_ = platform::LoadModule(name);
        ASSERT_NE(fake_, platform::kInvalidHandle) << platform::ModuleErrorText();
        Fake<fake::Reset>("FakeReset")();
    }

    // The fake bit-sync library, loaded before the client so its script holds.
    void LoadFakeTarn(std::int32_t routingResult = 1, double esN0 = 10.0, std::int32_t pll = 1) {
        tarn_ = platform::LoadModule("TARNIX_V732D.dll");
        ASSERT_NE(tarn_, platform::kInvalidHandle) << platform::ModuleErrorText();
        // The symbol is an untyped address, so this signature must match the export's exactly.
        reinterpret_cast<void (*)(std::int32_t, double, std::int32_t)>(
            platform::GetModuleSymbol(tarn_, "FakeTarnReset"))(routingResult, esN0, pll);
    }

    template <class F>
    F Fake(const char* name) const {
        auto f = reinterpret_cast<F>(platform::GetModuleSymbol(fake_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }

    // Sets the code the named driver call returns. It holds until it is set again; the clock test
    // goes back to success with 0.
    void Result(const char* name, std::int32_t code) {
        Fake<fake::SetResult>("FakeSetResult")(name, code);
    }

    void Open(const driver::CardOpenRecord& record, std::int32_t result = 0) {
        int cards = 0;
        // The card count comes from the record itself: each block with a nonzero CardKind counts,
        // so callers need not keep the two in step.
        for (const auto& card : record.Cards) cards += card.CardKind != 0 ? 1 : 0;
        Fake<fake::SetCards>("FakeSetCards")(cards, 0, 0);
        // Passes the record's address, and the callers here keep the record alive until Start has
        // returned.
        Fake<fake::SetOpen>("FakeSetOpen")(&record, result);
    }

    core::cards::progcardclass& Start(core::cards::CardClientOptions options = {}) {
        // The new client is complete before the old one is destroyed, so a test that starts
        // several resets client_ in between.
        client_ = std::make_unique<core::cards::progcardclass>(std::move(options), &hooks_);
        return *client_;
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::vector<std::string> Calls() const { return Lines(Fake<fake::Calls>("FakeCalls")()); }
    // Only remembers how long the list is. The fake's own list keeps growing, and Calls still
    // returns all of it.
    void ClearCalls() { CallsMark_ = Calls().size(); }
    // The calls made since ClearCalls.
    std::vector<std::string> NewCalls() const {
        // The smaller of the two keeps the range valid if the list is now shorter than the mark.
        auto all = Calls();
        return {all.begin() + static_cast<long>(std::min(CallsMark_, all.size())), all.end()};
    }

    // Needs LoadFakeTarn first, since it looks the export up through tarn_.
    std::vector<std::string> TarnCalls() const {
        auto f =
            reinterpret_cast<const char* (*)()>(platform::GetModuleSymbol(tarn_, "FakeTarnCalls"));
        return Lines(f());
    }

    // The program log's lines: number and text.
    std::vector<LogLine> Log() const {
        // Reads the file afresh each time, so a result holds the lines written up to that moment.
        std::ifstream in(root_ / "SYSTEM" / "ERLOGS" / "Orvane.Log", std::ios::binary);
        std::vector<LogLine> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The number fills the first six columns, a blank follows, and the text begins at
            // column 29. Lines of another shape, such as short ones, are skipped.
            if (line.size() < 29 || line[6] != ' ') continue;
            lines.push_back({std::atoi(line.substr(0, 6).c_str()), line.substr(29)});
        }
        return lines;
    }

    // Log lines whose text starts with `prefix`.
    std::vector<LogLine> LogStarting(const std::string& prefix) const {
        std::vector<LogLine> found;
        for (auto& line : Log()) {
            if (line.text.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found;
    }

    std::filesystem::path root_;
    std::string savedRoot_;
    platform::Handle fake_ = platform::kInvalidHandle;
    platform::Handle tarn_ = platform::kInvalidHandle;
    // Declared before client_, which holds a pointer to it, so it is destroyed after the client.
    RecordingHooks hooks_;
    std::unique_ptr<core::cards::progcardclass> client_;
    std::size_t CallsMark_ = 0;
};

}  // namespace test
