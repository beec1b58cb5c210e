// The whole program's BERT road: the main window over the real driver
// library on a virtual card of the stand-in kernel driver opens the BERT
// window at start (the options ask for it), the window reads the card's
// tester once a second through its card calls, and a pattern sent with
// known errors reads at its known rate. Closing the window switches the
// card back and runs the streams again.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <thread>

#include "MainFormFixture.h"
#include "core/app/ControllerCommand.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/extcontrol/ExtControlMemory.h"
#include "platform/Event.h"
#include "platform/Module.h"
#include "screens/monitor/bert/BertMmiUnit.h"
#include "screens/monitor/status/MfStatusMainUnit.h"
#include "screens/monitor/widgets/StatusLamp.h"
#include "screens/setup/bitsync/BitsyncSetupMMIUnit.h"
#include "screens/setup/cardsetup/MfCardSetupMMIUnit.h"
#include "vcard/TestHooks.h"

namespace {

class BertProgramTest : public test::MainFormFixture {
  protected:
    void SetUp() override {
        MainFormFixture::SetUp();
        // Virtual cards in place of the simulated one.
        std::filesystem::remove(Path("SYSTEM/HARDWARECONFIGURATION/Orvane_Dll.SIM"));
        WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
                  "[card]\r\nbit-rate = 1000000\r\n");
        // The simulator sends the pattern at 1,000,000 bit/s with known errors.
        WriteFile("SYSTEM/HARDWARECONFIGURATION/OrvaBert.Cfg",
                  "[DECOM]\r\nBitRate=1000000\r\nKnownErrorMode=YES\r\n");
    }

    // The options open the BERT window when the program starts.
    void AskForBertAtStart() {
        MakeFolder("SYSTEM/OPTIONS");
        WriteFile("SYSTEM/OPTIONS/Server8xOptions.Opt",
                  "[OPERATIONS]\r\nStartOrvaneInBertMode=YES\r\n");
    }

    // Shows the form and runs it until it has started.
    static void Run(TOrvaneMainForm& form) {
        form.show();
        ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    }

    // A Pell bit synchronizer on the card's channel A.
    void UsePellCard() {
        WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
                  "[card]\r\ndaughter-a = pell-v2-20\r\nbit-rate = 1000000\r\n");
    }

    // Stream 1's bit-sync page, its setup window opened from its Setup item.
    static screens::bitsync::TBitsyncSetupMMIForm* OpenStreamOnesBitsyncPage(
        TOrvaneMainForm& form) {
        using screens::cardsetup::PageKind;
        form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
        auto* setup = form.findChild<screens::cardsetup::TMfCardSetupMMIForm*>();
        if (setup == nullptr) return nullptr;
        setup->SelectPage(PageKind::Bitsync);
        return dynamic_cast<screens::bitsync::TBitsyncSetupMMIForm*>(
            setup->Page(PageKind::Bitsync));
    }

    // Returns with the BERT window's thread inside an apply of its setup (the
    // card client busy), posting another apply whenever one ended unseen.
    static bool CatchApply(const TOrvaneMainForm& form, screens::bert::TBertMmiDlg& bert) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < end) {
                if (form.Cards()->IsBusy()) return true;
                std::this_thread::yield();
            }
            if (!ProcessUntil([&] { return !bert.CardCallsOutstanding(); })) return false;
            bert.CheckBoxFilter->setChecked(!bert.CheckBoxFilter->isChecked());
            bert.CheckBoxFilterClick();
        }
        return false;
    }

    static screens::bert::TBertMmiDlg* BertWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<screens::bert::TBertMmiDlg*>(widget)) return window;
        }
        return nullptr;
    }
};

TEST_F(BertProgramTest, TheBertWindowReadsAPatternAtItsKnownErrorRate) {
    AskForBertAtStart();
    TOrvaneMainForm form("");
    ASSERT_NO_FATAL_FAILURE(Run(form));
    screens::bert::TBertMmiDlg* window = BertWindow();
    ASSERT_NE(window, nullptr) << "the options open the BERT window at start";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->CheckBoxForcedError->isChecked(), true);

    // One error in every 100,000 bits of the simulator's 1,000,000 a second.
    ASSERT_TRUE(ProcessUntil([&] { return window->LabelCurBer->text() == "1.00E-05"; }))
        << window->LabelCurBer->text().toStdString();
    EXPECT_EQ(window->LabelCurErrors->text(), "10");
    EXPECT_EQ(window->LabelCurClock->text(), "1.000000");
    EXPECT_EQ(window->LabelSyncValid->text(), "YES");
    EXPECT_EQ(window->LabelAvgBer->text(), "1.00E-05");
    EXPECT_EQ(window->ShapeBertStatus->Colour(), QColor(255, 255, 0))
        << "above green (1e-6), not above yellow (1e-4)";

    // Without the known errors the pattern reads clean.
    window->CheckBoxForcedError->click();
    ASSERT_TRUE(ProcessUntil([&] {
        return window->LabelCurBer->text() == "0.00E+00" &&
               window->LabelCurClock->text() == "1.000000";
    })) << window->LabelCurBer->text().toStdString();

    // The operator closes it: decommutating again, the settings kept.
    window->close();
    ASSERT_TRUE(ProcessUntil([&] { return BertWindow() == nullptr; }));
    ASSERT_TRUE(ProcessUntil([&] { return form.Cards()->Stream(0)->threadRunning; }));
    EXPECT_NE(ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaBert.Cfg").find("KnownErrorMode=NO"),
              std::string::npos);
    form.CloseProgram();
}

// On a card with a Tarn the window's bit-sync panel shows the Tarn (its
// status and its own setup, loaded through the bit-sync library, no failure
// from the driver), and the simulator panel says it sends while it does.
TEST_F(BertProgramTest, OnATarnCardThePanelsShowWhatTheCardHasAndDoes) {
    WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
              "[card]\r\nchannels = 2\r\ndaughter-a = tarn\r\nbit-rate = 2000000\r\n");
    AskForBertAtStart();
    TOrvaneMainForm form("");
    ASSERT_NO_FATAL_FAILURE(Run(form));
    screens::bert::TBertMmiDlg* window = BertWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return window->LabelCurBer->text() == "1.00E-05"; }));
    EXPECT_EQ(window->LabelSimRunning->text(), "Running");
    EXPECT_EQ(window->ButtonSimStart->text(), "Stop");
    EXPECT_TRUE(window->PanelBitsync->isVisible());
    EXPECT_EQ(window->LabelBitsyncStatus->text(), "LOCK");
    EXPECT_NE(window->LabelBitsyncSetup->text().indexOf("2.000000 Mbps"), -1)
        << "the Tarn's own rate: " << window->LabelBitsyncSetup->text().toStdString();

    // "Stop" holds the generator: the tester loses the pattern.
    window->ButtonSimStartClick();
    ASSERT_TRUE(ProcessUntil([&] { return window->LabelSyncValid->text() == "NO"; }));
    EXPECT_EQ(window->LabelSimRunning->text(), "Stopped");
    form.CloseProgram();
    EXPECT_EQ(Log().find("Load Bitsync Failed"), std::string::npos) << Log();
}

// The Wend panel's clock count is the reading's, and its FM index the one
// the demodulator reports.
TEST_F(BertProgramTest, TheWendPanelShowsTheReadingsClockAndTheReportedIndex) {
    WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
              "[card]\r\ndaughter-a = wend\r\nbit-rate = 1250000\r\n");
    AskForBertAtStart();
    const platform::Handle standIn = platform::LoadModule("windrvr6");
    const auto setStatus = reinterpret_cast<int (*)(int, int, const std::uint8_t*)>(
        platform::GetModuleSymbol(standIn, "VcardSetWendStatus"));
    ASSERT_NE(setStatus, nullptr);
    TOrvaneMainForm form("");
    ASSERT_NO_FATAL_FAILURE(Run(form));
    // Good, locked, present; clock count 1,250,000; FM index 5 ("0.66").
    const std::uint8_t status[15] = {0x20, 0, 0xE0, 0x13, 0x12, 0xD0, 0x50, 80};
    ASSERT_EQ(setStatus(0, 0, status), 1);
    screens::bert::TBertMmiDlg* window = BertWindow();
    ASSERT_NE(window, nullptr);
    window->InputSourceClick(4);  // the status is read while the Wend is the input
    ASSERT_TRUE(ProcessUntil([&] {
        return window->LabelWendSetup->text().contains("FM Index 0.66") &&
               window->LabelCurClock->text() == "1.000000";
    })) << window->LabelWendSetup->text().toStdString();
    EXPECT_NE(window->LabelWendSetup->text().indexOf("Clock Count        1000000"), -1)
        << window->LabelWendSetup->text().toStdString();
    form.CloseProgram();
    platform::FreeModule(standIn);
}

TEST_F(BertProgramTest, TheOrderlyCloseWritesTheOpenBertWindowsSettings) {
    AskForBertAtStart();
    {
        TOrvaneMainForm form("");
        ASSERT_NO_FATAL_FAILURE(Run(form));
        screens::bert::TBertMmiDlg* window = BertWindow();
        ASSERT_NE(window, nullptr);
        window->AveragePeriodClick(30);
        // Readings keep coming while the program closes.
        ASSERT_TRUE(ProcessUntil([&] { return window->Strip().Count() >= 1; }));
        form.CloseProgram();
        EXPECT_EQ(BertWindow(), nullptr);
    }
    EXPECT_NE(ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaBert.Cfg").find("AvgPeriodSecs=30"),
              std::string::npos);
}

// Whether the periodic update was held off when the BERT window showed, and
// whether stream 1's bit-sync page still had card work on its way then.
class HoldAtBertShow : public QObject {
  public:
    HoldAtBertShow(TOrvaneMainForm& form, const screens::bitsync::TBitsyncSetupMMIForm& page)
        : form_(form), page_(page) {
        qApp->installEventFilter(this);
    }
    ~HoldAtBertShow() override { qApp->removeEventFilter(this); }
    bool seen = false;
    bool held = false;
    bool pageWorkPending = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the window's own events: a call another thread posted to the
        // main window is the main window's to read first.
        if (qobject_cast<screens::bert::TBertMmiDlg*>(watched) != nullptr &&
            event->type() == QEvent::Show) {
            seen = true;
            held = form_.PeriodicTurn().CommandRuns();
            pageWorkPending = page_.CardWorkPending();
        }
        return false;
    }

  private:
    TOrvaneMainForm& form_;
    const screens::bitsync::TBitsyncSetupMMIForm& page_;
};

// While the BERT window lives, its card calls (on their own thread) own
// stream 1's records. The mode switch ran after the stop's hold on the
// periodic update had ended; the setup windows stayed up, their Setup item
// worked, and an external controller's commands read and wrote the records
// under the window's thread. Now the switch holds the update off, the
// setup windows hide, stream 1's setup is refused and so is every
// controller command on stream 1; a rate the bit-sync page loaded stands
// through a BERT click and the window's end. The page's load, clicked in
// the same turn as the BERT item, once went on on the page's worker with
// the window open, and its result, shown later, read and wrote the records
// under the window's thread: now it has ended, its result shown, before
// the window takes the stream.
TEST_F(BertProgramTest, WhileTheBertWindowLivesOnlyItTouchesStreamOnesRecords) {
    UsePellCard();
    TOrvaneMainForm form("");
    StartRunning(form);
    screens::bitsync::TBitsyncSetupMMIForm* page = OpenStreamOnesBitsyncPage(form);
    ASSERT_NE(page, nullptr);
    QWidget* setup = page->window();
    AnswerNextPrompt("2000000");
    page->ItemBitRate->trigger();
    page->ButtonLoadBitsync->click();
    const setup::BitsyncSetupRecord& record = form.Cards()->Stream(0)->bitsync->Setup();
    ASSERT_EQ(record.BitRate, 2'000'000u);
    // Read here: from the window's start the record is its thread's.
    const setup::BitsyncSetupRecord loaded = record;

    HoldAtBertShow hold(form, *page);
    form.findChild<QAction*>("MenuBertD1")->trigger();
    screens::bert::TBertMmiDlg* bert = BertWindow();
    ASSERT_NE(bert, nullptr);
    EXPECT_TRUE(hold.seen);
    EXPECT_TRUE(hold.held) << "the mode switch and the window's start hold the update off";
    // The load ended and the page took its result, or it had not begun and
    // its edit stays "not loaded": nothing of it is left for later.
    EXPECT_FALSE(hold.pageWorkPending) << "the page's load still on its way at the window's start";
    EXPECT_FALSE(page->CardWorkPending());
    EXPECT_FALSE(setup->isVisible());
    form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
    EXPECT_FALSE(setup->isVisible());
    EXPECT_NE(Log().find("Stream 1 is in BERT mode.  Cannot Setup the Card"), std::string::npos);

    core::extcontrol::orvaneextctrlsharedmemclass controller;
    ASSERT_NE(controller.Block(), nullptr);
    controller.Block()->Bitsync = loaded;
    controller.Block()->Bitsync.BitRate = 1'500'000;
    for (const std::int32_t cmd : {10, 14}) {  // read, then write the record
        controller.Block()->Stream = 0;
        controller.Block()->Cmd = cmd;
        controller.Block()->CmdAck = 0;
        controller.Event()->Set();
        ASSERT_TRUE(ProcessUntil([&] { return controller.Block()->CmdAck != 0; }));
        EXPECT_EQ(controller.Block()->CmdAck, 2) << "command " << cmd;
    }
    EXPECT_EQ(controller.Block()->Bitsync.BitRate, 1'500'000u) << "nothing read";

    // Once its calls have come back, what they wrote is the GUI thread's to read.
    bert->OutputCodeClick(1);
    ASSERT_TRUE(ProcessUntil([&] { return !bert->CardCallsOutstanding(); }));
    EXPECT_EQ(record.BitRate, 2'000'000u);

    bert->close();
    ASSERT_TRUE(ProcessUntil([&] { return BertWindow() == nullptr; }));
    ASSERT_TRUE(ProcessUntil([&] { return form.Cards()->Stream(0)->threadRunning; }));
    EXPECT_EQ(record.BitRate, 2'000'000u) << "the rate the streams' start sends";
    form.CloseProgram();
}

// Stream 1's Tarn stops answering while its setup window's opening exchange
// is in hand: the BERT item once held the GUI thread for every exchange the
// window had asked for, seconds each, with no word to the operator. Now it
// waits a bounded time with the wait cursor up; then the BERT window does
// not open, the log says why, and the streams start again (stream 2 runs;
// stream 1's own start needs its Tarn, which does not answer).
TEST_F(BertProgramTest, TheBertItemGivesUpOnSetupWorkThatDoesNotEnd) {
    WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
              "[card]\r\ndaughter-a = tarn\r\nbit-rate = 1000000\r\n"
              "[card]\r\nbit-rate = 1000000\r\n");
    const platform::Handle standIn = platform::LoadModule("windrvr6");
    const auto setTarn = reinterpret_cast<VcardSetTarnBehaviourFunction>(
        platform::GetModuleSymbol(standIn, "VcardSetTarnBehaviour"));
    ASSERT_NE(setTarn, nullptr);
    TOrvaneMainForm form("");
    StartRunning(form);
    ASSERT_EQ(setTarn(0, 1, 0), 1);  // silent
    form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
    // The window's worker takes its opening in hand.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    form.findChild<QAction*>("MenuBertD1")->trigger();
    EXPECT_EQ(BertWindow(), nullptr);
    EXPECT_NE(Log().find("Stream 1's setup is still busy with the card.  Cannot Start BERT"),
              std::string::npos);
    ASSERT_GE(form.Cards()->StreamCount(), 2);
    EXPECT_TRUE(ProcessUntil([&] { return form.Cards()->Stream(1)->threadRunning; }))
        << "back to decommutating";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(setTarn(0, 0, 0), 1);
    form.CloseProgram();
    platform::FreeModule(standIn);
}

// The hidden setup window of the BERT window's stream is left alone while
// the window lives: the colour step of a menu item (here View Status) once
// refreshed its pages, which read and wrote stream 1's records under the
// window's thread. It shows the records again once the window has gone.
TEST_F(BertProgramTest, TheBertStreamsSetupWindowIsNotRefreshedWhileTheWindowLives) {
    UsePellCard();
    TOrvaneMainForm form("");
    StartRunning(form);
    screens::bitsync::TBitsyncSetupMMIForm* page = OpenStreamOnesBitsyncPage(form);
    ASSERT_NE(page, nullptr);
    const std::string before = page->LabelFilterMethod->text().toStdString();

    form.findChild<QAction*>("MenuBertD1")->trigger();
    screens::bert::TBertMmiDlg* bert = BertWindow();
    ASSERT_NE(bert, nullptr);
    // The window's filter choice goes into stream 1's record on its thread.
    bert->CheckBoxFilter->setChecked(!bert->CheckBoxFilter->isChecked());
    bert->CheckBoxFilterClick();
    QAction* viewStatus = form.findChild<QAction*>("MenuViewStatus");
    viewStatus->trigger();
    ASSERT_TRUE(ProcessUntil([&] { return !bert->CardCallsOutstanding(); }));
    viewStatus->trigger();
    EXPECT_EQ(page->LabelFilterMethod->text().toStdString(), before);

    bert->close();
    ASSERT_TRUE(ProcessUntil([&] { return BertWindow() == nullptr; }));
    form.findChild<QAction*>("SubMenuSetupStream0")->trigger();
    EXPECT_NE(page->LabelFilterMethod->text().toStdString(), before)
        << "the window's choice, kept in the record";
    form.CloseProgram();
}

// Start All Decoms while the BERT window's thread applies its setup (its
// first apply, just after it opened), busy meanwhile: once every stream
// stayed stopped with nothing said. The other stream starts, and the log
// says why stream 1 does not.
TEST_F(BertProgramTest, StartAllDecomsWhileTheBertWindowAppliesStartsTheOtherStreams) {
    WriteFile("SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt",
              "[card]\r\nchannels = 2\r\ndaughter-a = pell-v2-20\r\nbit-rate = 1000000\r\n");
    TOrvaneMainForm form("");
    StartRunning(form);
    ASSERT_GE(form.Cards()->StreamCount(), 2);
    form.findChild<QAction*>("MenuBertD1")->trigger();
    screens::bert::TBertMmiDlg* bert = BertWindow();
    ASSERT_NE(bert, nullptr);
    ASSERT_FALSE(form.Cards()->Stream(1)->threadRunning) << "the BERT item stops every stream";
    ASSERT_TRUE(CatchApply(form, *bert)) << "the window's thread was never seen applying";
    form.findChild<QAction*>("MenuStartAllDecoms")->trigger();
    EXPECT_TRUE(form.Cards()->Stream(1)->threadRunning);
    EXPECT_FALSE(form.Cards()->Stream(0)->threadRunning);
    EXPECT_NE(Log().find("Stream 1 is in BERT mode.  Cannot Start the Decom"), std::string::npos);
    EXPECT_EQ(Log().find("A load is in progress"), std::string::npos);

    bert->close();
    ASSERT_TRUE(ProcessUntil([&] { return BertWindow() == nullptr; }));
    ASSERT_TRUE(ProcessUntil([&] { return form.Cards()->Stream(0)->threadRunning; }));
    form.CloseProgram();
}

TEST_F(BertProgramTest, TheStatusWindowShowsTheRunningStreamFromThePoll) {
    TOrvaneMainForm form("");
    ASSERT_NO_FATAL_FAILURE(Run(form));
    EXPECT_EQ(BertWindow(), nullptr);
    QAction* view = form.findChild<QAction*>("MenuViewStatus");
    ASSERT_NE(view, nullptr);
    view->trigger();
    screens::status::TMfStatusMainForm* status =
        form.findChild<screens::status::TMfStatusMainForm*>("MfStatusMainForm");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    screens::status::TMfStatusForm& panel = *status->Panel(0);
    // The virtual card's channel delivers frames: locked, with its clock.
    ASSERT_TRUE(ProcessUntil([&] {
        return panel.LabelDecomClock->text() == "VALID CLOCK" &&
               panel.LabelMinorFrameStatus->text() == "LOCK";
    })) << panel.LabelDecomClock->text().toStdString();
    EXPECT_NE(panel.LabelDecomClockRate->text().toStdString().find("1"), std::string::npos);
    ASSERT_TRUE(
        ProcessUntil([&] { return panel.LabelDecomFrameCounter->text().trimmed() != "0"; }));
    form.CloseProgram();
}

}  // namespace
