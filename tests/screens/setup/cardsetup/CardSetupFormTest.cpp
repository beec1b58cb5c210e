/*
 * Drives the real setup window, with its real pages, over a recording stream, and checks what a
 * user would see: tabs, caption, menus, labels and the calls that reach the stream. Most tests go
 * through Open, which hands the stream to a new window and keeps a plain pointer for inspection.
 * Tests that need a simulator or a bit synchronizer behind the window build the context and stream
 * themselves.
 */
#include <QAction>
#include <QTest>

#include "CardSetupFixture.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"
#include "screens/setup/decom/DecomSetupMMIUnit.h"
#include "screens/setup/simulator/SimSetupMMIUnit.h"
#include "support/RecordingSimulator.h"
#include "screens/setup/bitsync/BitsyncSetupMMIUnit.h"
#include "support/RecordingDevices.h"
#include "support/ScriptedPrompts.h"
#include "support/PaintCounter.h"

namespace screens::test {
namespace {

using cardsetup::PageKind;
using cardsetup::TMfCardSetupMMIForm;

// Adds the window to the common fixture. The window's callback and prompts pointer lead back into
// this object, so the window is the last member and is destroyed first.
class CardSetupFormTest : public CardSetupTest {
  protected:
    // The window over a recording stream with these devices; the test keeps
    // a pointer to the stream the window owns.
    TMfCardSetupMMIForm& Open(streamcards::StreamDevices devices,
                              const common::options::OptionsRecord* options = nullptr) {
        auto owned = std::make_unique<RecordingStreamCards>();
        owned->devices = devices;
        // Taken before the move below empties owned. It is valid only while the window that owns
        // the stream lives.
        stream = owned.get();
        cardsetup::CardSetupWindowContext context;
        context.options = options;
        // Reads the fixture's appState at each call, so a test can change the state after the
        // window is open.
        context.appState = [this] { return appState; };
        context.prompts = &prompts;
        // A second Open destroys the earlier window and its stream, so references from the first
        // call must not be used afterwards.
        window = std::make_unique<TMfCardSetupMMIForm>(nullptr, std::move(owned), context);
        window->show();
        return *window;
    }

    QStringList Tabs() const {
        QStringList tabs;
        for (int i = 0; i < window->TabControl->count(); ++i)
            tabs << window->TabControl->tabText(i);
        return tabs;
    }

    ScriptedPrompts prompts;
    RecordingStreamCards* stream = nullptr;
    std::unique_ptr<TMfCardSetupMMIForm> window;
};

TEST_F(CardSetupFormTest, TabsFollowTheStreamsDevices) {
    // With no device flag set the decommutator tab remains, since it depends on none of them.
    Open({});
    EXPECT_EQ(Tabs(), QStringList{"Decom"});
    EXPECT_EQ(window->TabControl->toolTip(), "Select the part of the multifunction card to setup");

    streamcards::StreamDevices all;
    all.simulator = all.wend = all.bitsync = all.irig = true;
    Open(all);
    EXPECT_EQ(Tabs(), (QStringList{"Decom", "Simulator", "Demod_Bitsync", "Bitsync", "IRIG"}));
    EXPECT_NE(window->Page(PageKind::Bitsync), nullptr);
    EXPECT_EQ(window->Page(PageKind::Tarn), nullptr);

    // On a Tarn card the bit-sync tab holds the Tarn window.
    all.wend = false;
    all.tarnCard = true;
    Open(all);
    EXPECT_EQ(Tabs(), (QStringList{"Decom", "Simulator", "Bitsync", "IRIG"}));
    EXPECT_NE(window->Page(PageKind::Tarn), nullptr);
    EXPECT_EQ(window->Page(PageKind::Bitsync), nullptr);
    EXPECT_EQ(window->TabControl->currentIndex(), 0);
}

// Follows the star through a whole cycle: a clean caption, an edit made through the decommutator
// page, and a save that clears both the star and the page's own changed flag.
TEST_F(CardSetupFormTest, TheCaptionShowsAnUnsavedEditWithAStar) {
    TMfCardSetupMMIForm& form = Open({});
    stream->fileName = SetupFile("PASS2.BOV");
    // The name was set directly on the stream, which tells the window nothing, so the caption is
    // rebuilt by hand.
    form.UpdateSetupCaption();
    EXPECT_EQ(form.windowTitle(), "Orvane PCM-732 (Stream 1) Setup :: PASS2");
    form.DecomPage()->Rules().ChooseSyncWindow(2);
    form.DecomPage()->RefreshDecomPanel();
    EXPECT_EQ(form.windowTitle(), "*Orvane PCM-732 (Stream 1) Setup :: PASS2");
    // The stream already has a file name, so Save writes there without a file dialog.
    form.MenuSave->trigger();
    EXPECT_EQ(form.windowTitle(), "Orvane PCM-732 (Stream 1) Setup :: PASS2");
    EXPECT_FALSE(form.DecomPage()->ChangedSinceSave());
}

TEST_F(CardSetupFormTest, StaysOnTopWhenTheOptionsSaySo) {
    common::options::OptionsRecord options;
    EXPECT_FALSE(Open({}, &options).windowFlags() & Qt::WindowStaysOnTopHint);
    // The first window was opened with the entry off; a new one is opened after the change to see
    // the option take effect.
    options.ServerHardwareStayOnTopAry[cardsetup::kStayOnTopEntry] = true;
    EXPECT_TRUE(Open({}, &options).windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(CardSetupFormTest, FileMenusShowOnlyWhileRunningStandAlone) {
    TMfCardSetupMMIForm& form = Open({});
    EXPECT_EQ(form.MenuFile->title(), "File");
    for (QAction* item : {form.MenuSaveAs, form.MenuRecall, form.MenuLoadAll, form.MenuExportAscii,
                          form.MenuImportAscii}) {
        EXPECT_TRUE(item->isVisible()) << item->text().toStdString();
    }
    form.ShowSetupFileMenus(false);
    for (QAction* item : {form.MenuSaveAs, form.MenuRecall, form.MenuLoadAll, form.MenuExportAscii,
                          form.MenuImportAscii}) {
        EXPECT_FALSE(item->isVisible()) << item->text().toStdString();
    }
    // Save and Set Defaults remain in both states; only the items that choose a file go away,
    // together with the page's words-per-minor-frame item.
    EXPECT_TRUE(form.MenuSave->isVisible());
    EXPECT_TRUE(form.MenuSetDefaults->isVisible());
    EXPECT_FALSE(form.DecomPage()->ItemWordsPerMinorFrame->isVisible());
}

// The main window tells the setup windows whether the file menus show ten
// times a second: told what they already show, they repaint nothing; a new
// setup file still reaches the decommutator page.
TEST_F(CardSetupFormTest, TheSameFileStateAgainRepaintsNothing) {
    TMfCardSetupMMIForm& form = Open({});
    // Brings the window to the state that is repeated below. The paints this causes are flushed
    // before the counter starts, so a count above zero can only come from the repeated calls.
    form.ShowSetupFileMenus(true);
    ::test::PaintPending();
    ::test::PaintCounter counter({&form});
    for (int i = 0; i < 3; ++i) {
        form.ShowSetupFileMenus(true);
        ::test::PaintPending();
    }
    EXPECT_EQ(counter.paints, 0);
    EXPECT_TRUE(form.DecomPage()->ButtonLoadDecom->isEnabled());
    // The menus' visibility stays true and only the file name differs, so a shortcut that compared
    // visibility alone would leave the load button enabled. The name is in capitals and still
    // counts as the protected one.
    stream->fileName = SetupFile("DECOMRAWRECORD.BOV");
    form.ShowSetupFileMenus(true);
    EXPECT_FALSE(form.DecomPage()->ButtonLoadDecom->isEnabled()) << "the protected file's page";
}

TEST_F(CardSetupFormTest, LoadAllRunsLoadDecomAndTheStatusReachesTheShownPage) {
    streamcards::StreamDevices devices;
    devices.simulator = true;
    TMfCardSetupMMIForm& form = Open(devices);
    // Drops the calls recorded while the window opened, so the next Take holds those of Load All
    // alone.
    stream->Take();
    form.MenuLoadAll->trigger();
    EXPECT_EQ(stream->Take(),
              (std::vector<std::string>{"DisableStreamInterrupts", "FollowDecomWithSimulator",
                                        "LoadDecomSetupAndStart", "FollowDecomWithSimulator"}));
    streamcards::SetupStatusSnapshot status;
    status.clockValid = true;
    // 2'000'000 bits per second reads "2.0 Mbps"; the 3'000'000 sent later would read "3.0 Mbps"
    // if it reached the page.
    status.bitRate = 2'000'000;
    form.UpdateSetupPanelStatus(status);
    EXPECT_EQ(form.DecomPage()->LabelClockRate->text(), "2.0 Mbps");
    // Behind another tab the decommutator page takes no status.
    form.TabControl->setCurrentIndex(1);
    // Tab 1 is the simulator here, because the simulator is the one device set.
    status.bitRate = 3'000'000;
    form.UpdateSetupPanelStatus(status);
    EXPECT_EQ(form.DecomPage()->LabelClockRate->text(), "2.0 Mbps");
}

TEST_F(CardSetupFormTest, TheSimulatorTabHoldsTheSimulatorPageWhichLoadAllLoads) {
    RecordingSimulator simulator;
    simulator.stopped = false;
    simulator.Setup().TrackDecom = 0;
    streamcards::StreamDevices devices;
    devices.simulator = true;
    // Open takes only devices and options, so this window is built by hand over a stream that
    // already holds the simulator.
    auto owned = std::make_unique<RecordingStreamCards>();
    owned->devices = devices;
    owned->simulator = &simulator;
    cardsetup::CardSetupWindowContext context;
    context.prompts = &prompts;
    window = std::make_unique<TMfCardSetupMMIForm>(nullptr, std::move(owned), context);
    auto* page = dynamic_cast<simulator::TSimSetupMMIForm*>(window->Page(PageKind::Simulator));
    ASSERT_NE(page, nullptr);
    window->MenuLoadAll->trigger();
    // The simulator's setup is validated before it is loaded, and the page then shows the running
    // state set above.
    EXPECT_EQ(simulator.Take(), (std::vector<std::string>{"ValidateSetup", "LoadSetup"}));
    EXPECT_EQ(page->LabelRunState->text(), "Running");
}

// The bit-sync page's "Quick React Mode" is the program's: it reaches the
// options through the window's context, and is disabled under the server.
TEST_F(CardSetupFormTest, TheBitsyncPagesQuickReactIsTheProgramsChoice) {
    for (const bool server : {false, true}) {
        SCOPED_TRACE(server ? "under the server" : "stand-alone");
        common::options::OptionsRecord options{};
        // Each call of the callback is kept, so an unwanted call under the server shows even if it
        // left the option unchanged.
        std::vector<bool> set;
        cardsetup::CardSetupWindowContext context;
        context.options = &options;
        context.prompts = &prompts;
        context.underServer = server;
        // Writes the option as the program would, so the check mark and the loaded record can
        // follow the new value.
        context.setQuickReact = [&](bool on) {
            options.PellQuickReactMode = on;
            set.push_back(on);
        };
        auto owned = std::make_unique<RecordingDeviceCards>();
        RecordingDeviceCards& cards = *owned;
        window = std::make_unique<TMfCardSetupMMIForm>(nullptr, std::move(owned), context);
        window->show();
        window->SelectPage(PageKind::Bitsync);
        auto* page = dynamic_cast<bitsync::TBitsyncSetupMMIForm*>(window->Page(PageKind::Bitsync));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ItemQuickReact->isEnabled(), !server);
        // Under the server the item is disabled, and this trigger must leave no trace: no
        // callback, no check mark and a 0 in the loaded record.
        page->ItemQuickReact->trigger();
        EXPECT_EQ(set, server ? std::vector<bool>{} : std::vector<bool>{true});
        EXPECT_EQ(page->ItemQuickReact->isChecked(), !server);
        QTest::mouseClick(page->ButtonLoadBitsync, Qt::LeftButton);
        EXPECT_EQ(cards.bitsync.setup.QuickReactMode, server ? 0 : 1);
        // The context points to this pass's options and its callback captures this pass's locals,
        // so the window is destroyed before they go out of scope.
        window.reset();
    }
}

// The same object is shown again after the close, so closing must delete neither the window nor
// its tabs.
TEST_F(CardSetupFormTest, ClosingOnlyHidesTheWindow) {
    TMfCardSetupMMIForm& form = Open({});
    ASSERT_TRUE(form.isVisible());
    form.close();
    EXPECT_FALSE(form.isVisible());
    form.show();
    EXPECT_EQ(form.TabControl->count(), 1);
}

}  // namespace
}  // namespace screens::test
