/*
 * Scripts the outside world for the card setup tests: SetUp installs handlers that answer file
 * dialogs from one queue and message boxes from another, noting what was asked, and TearDown takes
 * them away again. A test fills the queues, runs an operation on the stream or window, then
 * compares the notes, the recorded pages and the files under the scratch root.
 */
#pragma once

// The card setup window's tests: a scratch root with the setup folder, a
// recording stream, pages that record what the window does to them, file
// dialogs answered from a script and message boxes answered by a handler.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/FileDialogs.h"
#include "common/ScratchRoot.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"
#include "screens/setup/cardsetup/CardSetupState.h"
#include "support/Beeps.h"
#include "support/RecordingStreamCards.h"

namespace screens::test {

// A page that writes "<name> <action>" into a shared log.
class RecordingPage : public panels::SetupPage {
  public:
    // The log is held by reference, so pages built over the same log show the order of calls
    // across pages; it must outlive their last call.
    RecordingPage(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}
    QWidget* Widget() override { return nullptr; }
    void RefreshPanel() override { log_.push_back(name_ + " refresh"); }
    void ColourStep() override { log_.push_back(name_ + " colour"); }
    void UpdateStatus(const streamcards::SetupStatusSnapshot&) override {
        log_.push_back(name_ + " status");
    }
    void Accept() override { log_.push_back(name_ + " accept"); }
    bool ChangedSinceSave() const override { return changed; }
    void SetChangedSinceSave(bool value) override { changed = value; }
    bool NotLoaded() const override { return notLoaded; }
    void SetNotLoaded(bool value) override { notLoaded = value; }

    bool changed = false;
    bool notLoaded = false;

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

class CardSetupTest : public ::test::ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("USER/SERVERFILES/DDBASE");
        platform::SetBeepWaiting(false);
        platform::ClearRecordedBeeps();
        platform::ClearUnattendedBoxes();
        common::SetFileDialogHandler([this](const common::FileDialogRequest& request) {
            requests.push_back(request);
            // No value means Cancel. A dialog that finds the queue empty is therefore cancelled
            // too, just as with a queued "".
            std::optional<std::string> answer;
            if (!chosen.empty()) {
                if (!chosen.front().empty()) answer = chosen.front();
                chosen.pop_front();
            }
            return answer;
        });
        platform::SetMessageBoxHandler(
            [this](const std::string& text, const std::string& caption, std::uint32_t style) {
                boxes.push_back(caption + ": " + text);
                // Without a scripted answer the box gets the default for its button style, so a
                // test queues answers only where the choice matters.
                if (answers.empty()) return platform::DefaultMessageBoxAnswer(style);
                const int answer = answers.front();
                answers.pop_front();
                return answer;
            });
    }

    void TearDown() override {
        // Both handlers capture this fixture, so they are replaced by empty ones before it is
        // destroyed.
        platform::SetMessageBoxHandler({});
        common::SetFileDialogHandler({});
        platform::SetBeepWaiting(true);
        ScratchRoot::TearDown();
    }

    std::string SetupFile(const std::string& name) const {
        return Path("USER/SERVERFILES/DDBASE/" + name);
    }
    // The recording stream reads this text back: WriteSetup("RUN2.BOV", 64) writes "SETUP 64", and
    // a recall then reports 64 loaded words.
    void WriteSetup(const std::string& name, int words) const {
        WriteFile("USER/SERVERFILES/DDBASE/" + name, "SETUP " + std::to_string(words));
    }

    RecordingStreamCards cards;
    // With 6 the file operations go ahead; a test sets 7 to have them refused.
    std::int32_t appState = 6;
    // Each dialog takes the next answer: a path, or "" for Cancel.
    std::deque<std::string> chosen;
    std::vector<common::FileDialogRequest> requests;
    std::deque<int> answers;
    std::vector<std::string> boxes;
};

}  // namespace screens::test
