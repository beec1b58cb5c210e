/*
 * Checks the file operations and page bookkeeping behind the card setup window without building a
 * window. The state object works on a recording stream and recording pages, and reports caption,
 * menu and status window changes through callbacks that the fixture stores. A typical test writes
 * setup files, queues the dialog and box answers, runs one operation, then compares the stream's
 * calls in order, the files on disk and each page's flags. Refused, cancelled and failed
 * operations are tested as closely as successful ones, because they must leave the stream as they
 * found it.
 */
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>

#include "CardSetupFixture.h"

namespace screens::test {
namespace {

using cardsetup::PageKind;

// Builds the state over the fixture's stream with five recording pages that share one log. The
// environment's callbacks stand in for the window and only note what they were told.
class CardSetupStateTest : public CardSetupTest {
  protected:
    void SetUp() override {
        CardSetupTest::SetUp();
        cardsetup::CardSetupEnvironment environment;
        environment.appState = [this] { return appState; };
        // Looks up state when it is called, so a caption change can be announced only once the
        // assignment below is done.
        environment.captionChanged = [this] { captions.push_back(state->Caption()); };
        environment.showSetupFileMenus = [this](bool visible) { fileMenus.push_back(visible); };
        // The result tells whether a shown window was really hidden. The state needs it to know
        // whether to show the window again at the end.
        environment.hideStatusWindow = [this] {
            if (!statusShown) return false;
            statusShown = false;
            statusEvents.push_back("hide");
            return true;
        };
        environment.showStatusWindow = [this] {
            statusShown = true;
            statusEvents.push_back("show");
        };
        state = std::make_unique<cardsetup::CardSetupState>(cards, environment);
        // Indexed by the PageKind value, so the names must stay in the order of that enumeration.
        const char* names[] = {"decom", "simulator", "wend", "bitsync", "tarn", "irig"};
        for (int kind = 0; kind < cardsetup::kPageKinds; ++kind) {
            // A card has either a bit-sync page or a Tarn page in that place. The Tarn slot stays
            // null here, which callers of Page must respect.
            if (kind == static_cast<int>(PageKind::Tarn)) continue;
            pages[kind] = std::make_unique<RecordingPage>(names[kind], log);
            state->SetPage(static_cast<PageKind>(kind), pages[kind].get());
        }
    }

    // The slot must be filled: asking for PageKind::Tarn would dereference null.
    RecordingPage& Page(PageKind kind) { return *pages[static_cast<int>(kind)]; }
    // Sets flags that differ from what the operation should leave, so that an untouched page is
    // noticed.
    void SetAllPageFlags(bool changed, bool notLoaded) {
        for (auto& page : pages) {
            if (!page) continue;
            page->changed = changed;
            page->notLoaded = notLoaded;
        }
    }
    std::string Caption() { return state->Caption(); }

    std::unique_ptr<cardsetup::CardSetupState> state;
    std::array<std::unique_ptr<RecordingPage>, cardsetup::kPageKinds> pages;
    std::vector<std::string> log;
    std::vector<std::string> captions;
    std::vector<bool> fileMenus;
    bool statusShown = false;  // the stream status window
    std::vector<std::string> statusEvents;
};

// With no name on the stream, Save has to ask for one. The name becomes the stream's, the edited
// marks go, and the not-loaded marks remain.
TEST_F(CardSetupStateTest, SaveWithoutAFileNameRunsSaveAsAndClearsTheEditedFlags) {
    state->MarkSetupEdited();
    SetAllPageFlags(true, true);
    EXPECT_EQ(Caption().front(), '*');
    chosen = {SetupFile("FLIGHT1.BOV")};
    state->Save();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(requests[0].defaultExtension, "BOV");
    EXPECT_EQ(requests[0].initialDirectory, SetupFile(""));
    EXPECT_EQ(cards.fileName, SetupFile("FLIGHT1.BOV"));
    // 256 is the recording stream's default words per frame, which this test does not change.
    EXPECT_EQ(ReadFile("USER/SERVERFILES/DDBASE/FLIGHT1.BOV"), "SETUP 256");
    EXPECT_FALSE(state->SetupEdited());
    EXPECT_EQ(Caption(), "Orvane PCM-732 (Stream 1) Setup :: FLIGHT1");
    for (PageKind kind : cardsetup::kRefreshOrder) {
        EXPECT_FALSE(Page(kind).changed);
        EXPECT_TRUE(Page(kind).notLoaded) << "a save loads nothing";
    }
}

TEST_F(CardSetupStateTest, TheProtectedRawRecordNameIsNeverOverwritten) {
    WriteSetup("DecomRawRecord.BOV", 99);
    // Save As refuses the name in any case.
    chosen = {SetupFile("decomRAWrecord.bov")};
    state->SaveAs();
    // The box has an empty caption, so the recorded "caption: text" begins with the colon.
    EXPECT_EQ(boxes, std::vector<std::string>{": Protected File, you cannot overwrite it"});
    EXPECT_TRUE(WarningBeeped());
    EXPECT_TRUE(cards.fileName.empty());

    // Recalled, the file is the stream's; Save refuses it as Save As does.
    boxes.clear();
    platform::ClearRecordedBeeps();
    chosen = {SetupFile("DecomRawRecord.BOV")};
    state->Recall();
    ASSERT_EQ(cards.fileName, SetupFile("DecomRawRecord.BOV"));
    // A save that slipped through would turn the file's "SETUP 99" into "SETUP 40".
    cards.Decom().WordsPerFrame = 40;
    state->MarkSetupEdited();
    state->Save();
    EXPECT_EQ(ReadFile("USER/SERVERFILES/DDBASE/DecomRawRecord.BOV"), "SETUP 99");
    EXPECT_EQ(boxes, std::vector<std::string>{": Protected File, you cannot overwrite it"});
    EXPECT_TRUE(WarningBeeped());
    // A refused save must not drop the edit mark, or the user could lose the edit without being
    // asked.
    EXPECT_TRUE(state->SetupEdited());
}

TEST_F(CardSetupStateTest, WithAProjectLoadedTheFileOperationsAreRefused) {
    appState = 7;
    cards.fileName = SetupFile("A.BOV");
    // Answers are queued for all four operations although none should be taken. An operation that
    // wrongly went on would then find a file and show itself in the requests or the stream's
    // calls.
    chosen = {SetupFile("B.BOV"), SetupFile("B.BOV"), SetupFile("B.BOV"), SetupFile("B.AOV")};
    WriteSetup("B.BOV", 12);
    WriteSetup("B.AOV", 12);
    state->SaveAs();
    state->Recall();
    state->ImportAscii();
    state->ExportAscii();
    EXPECT_TRUE(requests.empty()) << "no dialog";
    EXPECT_TRUE(ErrorBeeped());
    EXPECT_TRUE(cards.Take().empty()) << "the stream is not touched";
    EXPECT_EQ(cards.fileName, SetupFile("A.BOV"));
    EXPECT_EQ(fileMenus, (std::vector<bool>{false, false})) << "the menus hidden first";
}

TEST_F(CardSetupStateTest, RecallLoadsStartsAndMarksEveryPageSavedAndLoaded) {
    WriteSetup("RUN2.BOV", 64);
    SetAllPageFlags(true, true);
    chosen = {SetupFile("RUN2.BOV")};
    state->Recall();
    EXPECT_EQ(requests.at(0).defaultExtension, "BOV");
    EXPECT_FALSE(requests.at(0).save);
    // Interrupts are off before the file replaces the setup, and the final load starts the stream
    // again, so no separate enable call appears.
    EXPECT_EQ(cards.Take(), (std::vector<std::string>{"DisableStreamInterrupts",
                                                      "LoadSetupFile " + SetupFile("RUN2.BOV"),
                                                      "LoadDecomSetupAndStart"}));
    EXPECT_EQ(cards.loadedWords, 64);
    EXPECT_EQ(cards.fileName, SetupFile("RUN2.BOV"));
    // The refresh order is fixed, with the decommutator first and the simulator last.
    EXPECT_EQ(log, (std::vector<std::string>{"decom refresh", "irig refresh", "bitsync refresh",
                                             "wend refresh", "simulator refresh"}));
    for (PageKind kind : cardsetup::kRecallRefreshOrder) {
        EXPECT_FALSE(Page(kind).changed);
        EXPECT_FALSE(Page(kind).notLoaded);
    }
    EXPECT_FALSE(state->SetupEdited());
    EXPECT_EQ(Caption(), "Orvane PCM-732 (Stream 1) Setup :: RUN2");
}

// An import reaches the card but not yet a record file. So the pages count as loaded and still
// changed, and the caption keeps its star until a save.
TEST_F(CardSetupStateTest, ImportMarksEveryPageChangedButLoaded) {
    WriteSetup("RUN3.AOV", 80);
    chosen = {SetupFile("RUN3.AOV")};
    state->ImportAscii();
    EXPECT_EQ(requests.at(0).defaultExtension, "AOV");
    EXPECT_EQ(cards.loadedWords, 80);
    EXPECT_TRUE(state->SetupEdited());
    EXPECT_EQ(Caption(), "*Orvane PCM-732 (Stream 1) Setup :: RUN3");
    for (PageKind kind : cardsetup::kRecallRefreshOrder) {
        EXPECT_TRUE(Page(kind).changed);
        EXPECT_FALSE(Page(kind).notLoaded);
    }
}

// A name with a dot keeps it: "MY.SETUP.AOV" is saved as "MY.SETUP.BOV",
// never over "MY.BOV".
TEST_F(CardSetupStateTest, SaveAfterImportWritesTheRecordFormBesideTheAsciiFile) {
    // A bystander file: cutting "MY.SETUP.AOV" at its first dot would give "MY.BOV", and the save
    // below would then overwrite its 70 with 81.
    WriteSetup("MY.BOV", 70);
    for (const std::string base : {"RUN3", "MY.SETUP"}) {
        SCOPED_TRACE(base);
        WriteSetup(base + ".AOV", 80);
        chosen = {SetupFile(base + ".AOV")};
        state->ImportAscii();
        EXPECT_EQ(cards.fileName, SetupFile(base + ".BOV"));
        // Differs from the imported 80, so the two files show which one the save wrote.
        cards.Decom().WordsPerFrame = 81;
        state->Save();
        EXPECT_EQ(ReadFile("USER/SERVERFILES/DDBASE/" + base + ".AOV"), "SETUP 80");
        EXPECT_EQ(ReadFile("USER/SERVERFILES/DDBASE/" + base + ".BOV"), "SETUP 81");
    }
    EXPECT_EQ(ReadFile("USER/SERVERFILES/DDBASE/MY.BOV"), "SETUP 70");
}

// An export is a copy, not a save: the stream keeps its record file name and the setup stays
// edited. The dialog offers the present name without its extension, RUN4 for RUN4.BOV.
TEST_F(CardSetupStateTest, ExportWritesTheAsciiFileAndChangesNothingElse) {
    cards.fileName = SetupFile("RUN4.BOV");
    state->MarkSetupEdited();
    chosen = {SetupFile("RUN4.AOV")};
    state->ExportAscii();
    EXPECT_EQ(requests.at(0).presetName, "RUN4");
    EXPECT_TRUE(requests.at(0).save);
    EXPECT_EQ(ReadFile("USER/SERVERFILES/DDBASE/RUN4.AOV"), "SETUP 256");
    EXPECT_EQ(cards.fileName, SetupFile("RUN4.BOV"));
    EXPECT_TRUE(state->SetupEdited());
}

TEST_F(CardSetupStateTest, RecallAsksToSaveAnEditedSetupFirst) {
    WriteSetup("RUN5.BOV", 50);
    cards.fileName = SetupFile("OLD.BOV");
    state->MarkSetupEdited();
    // Cancel: the stream runs again and nothing is loaded.
    answers = {platform::kIdCancel};
    // The cancelled recall opens no dialog, so this answer is still queued for the second Recall
    // below.
    chosen = {SetupFile("RUN5.BOV")};
    state->Recall();
    EXPECT_EQ(boxes, std::vector<std::string>{"SAVE: Setup Edited Without Saving.  Save First?"});
    // The stream is stopped before the question is asked, so Cancel has to start it again.
    EXPECT_EQ(cards.Take(),
              (std::vector<std::string>{"DisableStreamInterrupts", "EnableStreamInterrupts"}));
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(cards.running);
    // Yes: saved first, then recalled.
    answers = {platform::kIdYes};
    state->Recall();
    // The stream has a name, so the save asks for no file and the one queued answer is left for
    // the recall. 256 is the setup as it was before RUN5 replaced it.
    EXPECT_EQ(ReadFile("USER/SERVERFILES/DDBASE/OLD.BOV"), "SETUP 256");
    EXPECT_EQ(cards.fileName, SetupFile("RUN5.BOV"));
}

TEST_F(CardSetupStateTest, AFailedRecallKeepsTheSetupAndRestartsTheStream) {
    // Not of the "SETUP n" form, so the recording stream rejects it.
    WriteFile("USER/SERVERFILES/DDBASE/BAD.BOV", "garbage");
    cards.fileName = SetupFile("OLD.BOV");
    // A value that neither the defaults nor a file would give, so finding 33 afterwards proves the
    // setup was left alone.
    cards.Decom().WordsPerFrame = 33;
    chosen = {SetupFile("BAD.BOV")};
    state->Recall();
    EXPECT_EQ(boxes, std::vector<std::string>{"INVALID FILE: INVALID SETUP FILE..ABORT LOAD"});
    EXPECT_TRUE(ErrorBeeped());
    EXPECT_EQ(cards.Decom().WordsPerFrame, 33);
    EXPECT_EQ(cards.fileName, SetupFile("OLD.BOV"));
    EXPECT_TRUE(cards.running) << "the stream ran before the recall";
    EXPECT_EQ(cards.Take().back(), "EnableStreamInterrupts");
    EXPECT_TRUE(log.empty()) << "no page refreshed";

    // A stream that was stopped stays stopped.
    cards.running = false;
    chosen = {SetupFile("BAD.BOV")};
    // The import shares the rule: a failure restores the earlier running state and does not simply
    // start the stream.
    state->ImportAscii();
    EXPECT_FALSE(cards.running);
}

// Save As took the chosen name before it wrote the file: one that could not
// be written (here its folder is missing) was the stream's all the same, and
// the close kept a name with no file for the next start.
TEST_F(CardSetupStateTest, ASaveAsThatWritesNothingLeavesTheStreamItsName) {
    cards.fileName = SetupFile("OLD.BOV");
    state->MarkSetupEdited();
    chosen = {SetupFile("MISSING/NEW.BOV")};
    state->SaveAs();
    // The write is tried once, and no interrupt call surrounds it: saving does not stop the
    // stream.
    EXPECT_EQ(cards.Take(),
              std::vector<std::string>{"SaveSetupFile " + SetupFile("MISSING/NEW.BOV")});
    EXPECT_EQ(cards.fileName, SetupFile("OLD.BOV"));
    EXPECT_TRUE(state->SetupEdited());
}

// An import names the stream after the record form beside the file: a name
// the last setup files cannot keep is refused before anything is read, with
// its line and box, and the stream runs on as it was.
TEST_F(CardSetupStateTest, AnImportWhoseNameCannotBeKeptIsRefusedBeforeItReads) {
    WriteSetup("L\nM.AOV", 80);
    cards.fileName = SetupFile("OLD.BOV");
    chosen = {SetupFile("L\nM.AOV")};
    state->ImportAscii();
    // No LoadSetupFile stands between the two calls, which shows that the refusal came before the
    // read.
    EXPECT_EQ(cards.Take(),
              (std::vector<std::string>{"DisableStreamInterrupts", "EnableStreamInterrupts"}));
    EXPECT_EQ(cards.fileName, SetupFile("OLD.BOV"));
    // The line feed in the name is shown as \x0A, so the message stays on one line.
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "WARNING: Stream 1 Setup File \"" + SetupFile("L\\x0AM.AOV") +
                         "\" not loaded (the name cannot be kept in OrvaneLast.last), the stream "
                         "keeps its setup"});
    EXPECT_TRUE(WarningBeeped());
    EXPECT_TRUE(cards.running);
}

TEST_F(CardSetupStateTest, ACancelledFileChoiceRestartsWhatRan) {
    // One empty entry is a dialog that was opened and cancelled, unlike an empty queue, which says
    // nothing about how many dialogs came.
    chosen = {""};
    state->Recall();
    EXPECT_EQ(cards.Take(),
              (std::vector<std::string>{"DisableStreamInterrupts", "EnableStreamInterrupts"}));
    EXPECT_TRUE(cards.running);
}

// Recall and Import hide a shown status window while they run, and show it
// again after every ending: boxes and dialogs come while it is hidden.
TEST_F(CardSetupStateTest, RecallAndImportHideTheStatusWindowUntilTheyEnd) {
    WriteSetup("RUN1.BOV", 60);
    WriteSetup("RUN1.AOV", 61);
    WriteFile("USER/SERVERFILES/DDBASE/BAD.BOV", "garbage");
    WriteFile("USER/SERVERFILES/DDBASE/BAD.AOV", "garbage");
    struct Case {
        const char* name;
        bool ascii;
        bool edited;       // asks "Save First?", answered Cancel
        const char* file;  // "": the choice cancelled
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"recalled", false, false, "RUN1.BOV", {"hide", "dialog", "show"}},
        {"imported", true, false, "RUN1.AOV", {"hide", "dialog", "show"}},
        {"Cancel at Save First?", false, true, "RUN1.BOV", {"hide", "box SAVE", "show"}},
        {"file choice cancelled", true, false, "", {"hide", "dialog", "show"}},
        {"invalid record file",
         false,
         false,
         "BAD.BOV",
         {"hide", "dialog", "box INVALID FILE", "show"}},
        {"invalid INI file", true, false, "BAD.AOV", {"hide", "dialog", "box ERROR", "show"}},
    };
    // Replaces the fixture's handlers for this test, so dialogs and boxes land in the same list as
    // hide and show and their order can be compared. TearDown removes these as well.
    common::SetFileDialogHandler([this](const common::FileDialogRequest&) {
        statusEvents.push_back("dialog");
        std::optional<std::string> answer;
        // Needs an entry for every dialog, "" included, since front on an empty deque is
        // undefined.
        if (!chosen.front().empty()) answer = chosen.front();
        chosen.pop_front();
        return answer;
    });
    platform::SetMessageBoxHandler(
        [this](const std::string&, const std::string& caption, std::uint32_t) {
            statusEvents.push_back("box " + caption);
            // Cancel ends the recall at the "Save First?" question; the other boxes only report an
            // error.
            return platform::kIdCancel;
        });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statusShown = true;
        statusEvents.clear();
        if (c.edited) state->MarkSetupEdited();
        // Assigned rather than appended: the case that stops at "Save First?" leaves its answer
        // unused, and the next case must not receive it.
        chosen = {c.file[0] != '\0' ? SetupFile(c.file) : std::string()};
        if (c.ascii) {
            state->ImportAscii();
        } else {
            state->Recall();
        }
        EXPECT_EQ(statusEvents, c.events);
        EXPECT_TRUE(statusShown);
        // An import leaves the setup edited, so without this the next case would meet a "Save
        // First?" box it does not expect.
        state->ClearSetupEdited();
    }

    // A status window that was not shown stays hidden.
    statusShown = false;
    // The hide callback now returns false without noting anything, so a "show" here would mean the
    // state ignored that result.
    statusEvents.clear();
    chosen = {SetupFile("RUN1.BOV")};
    state->Recall();
    EXPECT_EQ(statusEvents, std::vector<std::string>{"dialog"});
    EXPECT_FALSE(statusShown);
}

TEST_F(CardSetupStateTest, FileOperationsLeaveTheCurrentFolderAlone) {
    const std::filesystem::path before = std::filesystem::current_path();
    // If the test already ran in the scratch root, an operation that moved there would go
    // unnoticed.
    ASSERT_NE(before, std::filesystem::path(root_));
    WriteSetup("RUN6.BOV", 70);
    // Taken in order by the recall, the first Save As, a second Save As that is cancelled, and the
    // export.
    chosen = {SetupFile("RUN6.BOV"), SetupFile("RUN7.BOV"), "", SetupFile("RUN6.AOV")};
    state->Recall();
    state->SaveAs();
    state->SaveAs();
    state->ExportAscii();
    EXPECT_EQ(std::filesystem::current_path(), before);
}

// The order differs from that of a refresh: here the simulator comes directly after the
// decommutator.
TEST_F(CardSetupStateTest, LoadAllAndSetDefaultsRunThePagesInTheirOrder) {
    state->LoadAll();
    EXPECT_EQ(log, (std::vector<std::string>{"decom accept", "simulator accept", "irig accept",
                                             "bitsync accept", "wend accept"}));
    log.clear();
    cards.Decom().WordsPerFrame = 99;
    state->SetDefaults();
    // This is the first Take of the test, so it also shows that Load All made no stream call of
    // its own; the pages do the loading.
    EXPECT_EQ(cards.Take(), std::vector<std::string>{"SetSetupDefaults"});
    EXPECT_EQ(cards.Decom().WordsPerFrame, 256);
    for (PageKind kind : cardsetup::kDefaultsFlagOrder) EXPECT_TRUE(Page(kind).changed);
    // Setting the defaults also runs each of the five pages once, the decommutator first, and
    // marks them changed because no file holds the new values.
    EXPECT_EQ(log.size(), 5u);
    EXPECT_EQ(log.front(), "decom accept");
}

TEST_F(CardSetupStateTest, TheCaptionNamesTheCardStreamAndFile) {
    // Streams count from 0 in the code and from 1 in the caption, so 3 is shown as "Stream 4".
    cards.stream = 3;
    cards.devices.cardKind = 2;
    cards.devices.daughter = true;
    // The caption cuts the name at its first dot, giving TEST, whereas the name used for saving
    // keeps its inner dots.
    cards.fileName = SetupFile("TEST.old.BOV");
    EXPECT_EQ(Caption(), "Orvane MF-732 (Stream 4) (Daughter) Setup :: TEST");
    state->MarkSetupEdited();
    EXPECT_EQ(Caption(), "*Orvane MF-732 (Stream 4) (Daughter) Setup :: TEST");
}

}  // namespace
}  // namespace screens::test
