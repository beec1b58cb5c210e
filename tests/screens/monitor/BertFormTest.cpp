// The BERT window on the offscreen platform over the recording fake driver
// library: its start, its card calls, the one-second cycle, its strip chart,
// its settings and the pattern's simulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "CardClientFixture.h"
#include "ModalAnswer.h"
#include "common/FileDialogs.h"
#include "core/cards/BitsyncAdapter.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/dataready/DataReadyThreads.h"
#include "screens/monitor/MonitorWindows.h"
#include "screens/monitor/bert/BertMmiUnit.h"
#include "screens/monitor/bert/BertStripChartUnit.h"
#include "screens/monitor/widgets/StatusLamp.h"

namespace screens::bert {
namespace {

class BertFormTest : public ::test::CardClientTest {
  protected:
    void SetUp() override {
        CardClientTest::SetUp();
        std::filesystem::create_directories(root_ / "SYSTEM" / "HARDWARECONFIGURATION");
        std::filesystem::create_directories(root_ / "USER" / "SERVERFILES" / "DDBASE");
    }
    void TearDown() override {
        windows_.clear();
        common::SetFileDialogHandler({});
        CardClientTest::TearDown();
    }

    core::cards::progcardclass& OneCard() {
        driver::CardOpenRecord record{};
        ::test::SetCard(record, 0, false, 0);
        record.Cards[0].ExtendedBertA = 1;
        Open(record);
        return Start();
    }

    static BertInputNames Names() {
        BertInputNames names;
        const char* decom[] = {"TTL", "TTL2", "RS-422", "SLAVE", "MEZZANINE", "SIMULATOR"};
        for (int i = 0; i < kInputSourceCount; ++i)
            names.decom[static_cast<std::size_t>(i)] = decom[i];
        return names;
    }

    TBertMmiDlg& Window(core::cards::progcardclass& cards) {
        windows_.push_back(std::make_unique<TBertMmiDlg>(nullptr, cards, Names()));
        TBertMmiDlg& window = *windows_.back();
        window.InitBertDialog();
        WaitForCardCalls(window);
        return window;
    }

    // Every posted card call done and delivered.
    static void WaitForCardCalls(TBertMmiDlg& window) {
        QElapsedTimer waited;
        waited.start();
        while (window.CardCallsOutstanding() && waited.elapsed() < 20'000) {
            QApplication::processEvents();
            window.DeliverCardResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(window.CardCallsOutstanding()) << "card calls still running";
    }

    // One reading of the one-second cycle.
    static void ReadOnce(TBertMmiDlg& window) {
        window.TimerDataTimer();
        WaitForCardCalls(window);
    }

    // Answers the next input dialog with `text`.
    static void Type(const QString& text) {
        ::test::AnswerNextModal([text](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            ASSERT_NE(input, nullptr);
            input->setTextValue(text);
            input->accept();
        });
    }

    bool Called(const std::string& line) const {
        const auto calls = Calls();
        return std::find(calls.begin(), calls.end(), line) != calls.end();
    }

    std::vector<std::unique_ptr<TBertMmiDlg>> windows_;
};

TEST_F(BertFormTest, StartsWithTheDefaultsAppliedAndTheHistoryPaused) {
    TBertMmiDlg& window = Window(OneCard());
    EXPECT_EQ(window.windowTitle(), "Orva BERT (Decom 1)");
    EXPECT_EQ(window.LabelBitRate->text(), "1.024000");
    EXPECT_EQ(window.LabelPattern->text(), "2^15");
    EXPECT_EQ(window.LabelInputSource->text(), "SIMULATOR");
    EXPECT_EQ(window.LabelDataPolarity->text(), "NORMAL");
    EXPECT_EQ(window.ButtonPause->text(), "Resume History");
    EXPECT_TRUE(window.History().Paused());
    // The tester's clock rate runs the simulator's generator: it sends the pattern.
    EXPECT_EQ(window.LabelSimRunning->text(), "Running");
    EXPECT_EQ(window.ButtonSimStart->text(), "Stop");
    EXPECT_EQ(window.ShapeBertStatus->toolTip(),
              "Red    = No Sync or Overflow\r\nYellow = Avg BER <= 1.00E-04\r\nGreen  = Avg BER <= "
              "1.00E-06");
    // The whole setup went to the tester.
    for (const char* line :
         {"OrvaneDecomBertSelectExtendedPattern 0 0 1", "OrvaneDecomBertSetClockRate 0 0 1024000",
          "OrvaneDecomBertSetOutputCode 0 0 0", "OrvaneDecomBertSetInputSource 0 0 5",
          "OrvaneDecomBertSetPolarity 0 0 1 1", "OrvaneDecomBertSetKnownError 0 0 0"}) {
        EXPECT_TRUE(Called(line)) << line;
    }
    EXPECT_EQ(window.Busy(), 0);
}

TEST_F(BertFormTest, EachReadingIsAveragedDrawnAndLoggedOnceTheHistoryRuns) {
    TBertMmiDlg& window = Window(OneCard());
    ReadOnce(window);
    EXPECT_TRUE(Called("OrvaneDecomBertGetBitErrorRate 0 0"));
    EXPECT_EQ(window.Strip().Count(), 1);
    EXPECT_TRUE(window.History().Lines().empty()) << "paused";
    EXPECT_EQ(window.LabelWasOutOfSync->text(), "Init");
    EXPECT_EQ(window.LabelCurBer->text(), "0.00E+00");

    window.ButtonPauseClick();
    EXPECT_EQ(window.ButtonPause->text(), "Pause History");
    ReadOnce(window);
    ASSERT_EQ(window.History().Lines().size(), 1u);
    EXPECT_EQ(window.MemoHistory->toPlainText().toStdString(), window.History().Lines()[0]);
    EXPECT_NE(window.History().Lines()[0].find("0.0000E+0000"), std::string::npos);

    // A reading of no errors is drawn inside the chart, at the log scale's low limit.
    const QImage& chart = window.PanelStrip->Image();
    const StripScale scale = window.PanelStrip->Scale();
    EXPECT_EQ(chart.pixelColor(kStripSamples, scale.BottomRow()), QColor(Qt::white));
    EXPECT_EQ(chart.pixelColor(kStripSamples - 1, scale.BottomRow()), QColor(Qt::white));
    EXPECT_EQ(chart.pixelColor(kStripSamples - 5, scale.BottomRow()), QColor(0xC0, 0xC0, 0xC0))
        << "only the newest two samples are drawn";
    EXPECT_EQ(chart.pixelColor(200, 3), QColor(0x1D, 0x1D, 0x1D)) << "a vertical grid line";
    EXPECT_EQ(chart.pixelColor(50, scale.Row(1e-6)), QColor(0, 255, 0)) << "the green line";
    EXPECT_EQ(chart.pixelColor(50, scale.Row(1e-4)), QColor(255, 255, 0)) << "the yellow line";
    const QImage grabbed = window.PanelStrip->grab().toImage();
    EXPECT_EQ(grabbed.pixelColor(kStripSamples, scale.BottomRow()), QColor(Qt::white));
}

// The simulator panel says what the generator does: the window's setup runs
// it; "Stop" holds it still through later setups until "Start" or a new bit
// rate sends again.
TEST_F(BertFormTest, TheSimulatorPanelFollowsTheGenerator) {
    driver::CardOpenRecord record{};
    ::test::SetCard(record, 0, false, 4);  // a Pell, whose menus apply the whole setup
    Open(record);
    core::cards::progcardclass& cards = Start();
    ASSERT_TRUE(cards.Stream(0)->simulator->Held()) << "the stream load held it";
    TBertMmiDlg& window = Window(cards);
    EXPECT_TRUE(window.SimulatorRunning());
    EXPECT_FALSE(cards.Stream(0)->simulator->Held());

    window.ButtonSimStartClick();
    WaitForCardCalls(window);
    EXPECT_TRUE(cards.Stream(0)->simulator->Held());
    EXPECT_EQ(window.LabelSimRunning->text(), "Stopped");
    EXPECT_EQ(window.ButtonSimStart->text(), "Start");

    // A setup change sends the tester's clock rate to the generator again:
    // the held simulator is loaded still after it.
    ClearCalls();
    window.BitsyncChoiceClick(2, 1);  // input code NRZM
    WaitForCardCalls(window);
    std::vector<std::string> simLoads;
    bool clockAfterLastLoad = false;
    for (const std::string& call : NewCalls()) {
        if (call.rfind("OrvaneDecomSimLoadSetup2", 0) == 0) {
            simLoads.push_back(call);
            clockAfterLastLoad = false;
        }
        if (call.rfind("OrvaneDecomBertSetClockRate", 0) == 0) clockAfterLastLoad = true;
    }
    ASSERT_FALSE(simLoads.empty());
    EXPECT_EQ(simLoads.back(), "OrvaneDecomSimLoadSetup2 0 0 0 1") << "rate 0, held";
    EXPECT_FALSE(clockAfterLastLoad);
    EXPECT_EQ(window.LabelSimRunning->text(), "Stopped");

    Type("2000000");
    window.BitRateClick();
    WaitForCardCalls(window);
    EXPECT_TRUE(Called("OrvaneDecomBertSetClockRate 0 0 2000000"));
    EXPECT_FALSE(cards.Stream(0)->simulator->Held());
    EXPECT_EQ(window.LabelSimRunning->text(), "Running");
    EXPECT_EQ(window.LabelWasOutOfSync->text(), "Init");
    EXPECT_EQ(window.windowTitle(), "Orva BERT (Decom 1)*");

    window.ButtonSimStartClick();  // stop
    WaitForCardCalls(window);
    window.ButtonSimStartClick();  // start
    WaitForCardCalls(window);
    EXPECT_FALSE(cards.Stream(0)->simulator->Held());
    EXPECT_EQ(window.LabelSimRunning->text(), "Running");
}

// The threshold labels beside the chart open the threshold prompts, as the
// menu items do.
TEST_F(BertFormTest, TheThresholdLabelsBesideTheChartOpenTheirPrompts) {
    TBertMmiDlg& window = Window(OneCard());
    const auto press = [](QWidget* label) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &event);
    };
    Type("3e-6");
    press(window.PanelStrip->LabelGreen);
    EXPECT_EQ(window.Settings().GreenThreshold, 3e-6);
    EXPECT_EQ(window.PanelStrip->LabelGreen->text(), "3.00E-06");
    Type("2e-3");
    press(window.PanelStrip->LabelYellow);
    EXPECT_EQ(window.Settings().YellowThreshold, 2e-3);
    EXPECT_EQ(window.PanelStrip->LabelYellow->text(), "2.00E-03");
    EXPECT_NE(window.ShapeBertStatus->toolTip().indexOf("2.00E-03"), -1) << "the legend follows";
}

// The window's copy of the bit-sync setup went over the stream's record with
// every setup click, whether or not the click sent it: a rate another load
// had left there was undone, and the record then held what the card was not
// sent. Only the setup that loads the bit synchronizer writes its record now.
TEST_F(BertFormTest, OnlyTheSetupThatLoadsTheBitsyncWritesItsRecord) {
    driver::CardOpenRecord record{};
    ::test::SetCard(record, 0, false, 4);  // a Pell
    Open(record);
    core::cards::progcardclass& cards = Start();
    TBertMmiDlg& window = Window(cards);
    setup::BitsyncSetupRecord& stream = cards.Stream(0)->bitsync->Setup();
    ASSERT_EQ(stream.BitRate, window.Content().bitsync.BitRate);
    stream.BitRate = 1'234'567;  // as the load of another left it
    window.OutputCodeClick(1);
    WaitForCardCalls(window);
    EXPECT_EQ(stream.BitRate, 1'234'567u);
    window.CheckBoxFilterClick();  // loads the bit synchronizer
    WaitForCardCalls(window);
    EXPECT_EQ(stream.BitRate, window.Content().bitsync.BitRate);
    EXPECT_EQ(stream.BitDecisionDetector, window.Content().bitsync.BitDecisionDetector);
}

TEST_F(BertFormTest, SettingsWrittenAtCloseAreReadAtTheNextStart) {
    core::cards::progcardclass& cards = OneCard();
    {
        TBertMmiDlg& window = Window(cards);
        Type("2e-6");
        window.ThresholdClick(true);
        window.AveragePeriodClick(10);
        window.PatternClick(6);
        WaitForCardCalls(window);
        EXPECT_TRUE(Called("OrvaneDecomBertSelectExtendedPattern 0 0 6"));
        window.FormCloseQuery();
        windows_.clear();
    }
    EXPECT_TRUE(
        std::filesystem::exists(root_ / "SYSTEM" / "HARDWARECONFIGURATION" / "OrvaBert.Cfg"));
    TBertMmiDlg& again = Window(cards);
    EXPECT_EQ(again.Settings().GreenThreshold, 2e-6);
    EXPECT_EQ(again.Settings().AvgPeriodSecs, 10);
    EXPECT_EQ(again.Settings().PatternIndex, 6u) << "the card has the extended patterns";
    EXPECT_EQ(again.LabelPattern->text(), "2^25");
}

TEST_F(BertFormTest, ANamedFileIsSavedAndAFailedRecallOrSaveChangesNothing) {
    TBertMmiDlg& window = Window(OneCard());
    const std::string named =
        (root_ / "USER" / "SERVERFILES" / "DDBASE" / "LINK_A.OrvaBert").string();
    std::string answer = named;
    common::SetFileDialogHandler(
        [&](const common::FileDialogRequest&) -> std::optional<std::string> { return answer; });
    window.AveragePeriodClick(5);
    window.FileSaveClick();  // no current file: Save As
    EXPECT_TRUE(std::filesystem::exists(named));
    EXPECT_EQ(window.Content().currentFile, named);
    EXPECT_FALSE(window.Edited());
    EXPECT_EQ(window.windowTitle(), "Orva BERT (Decom 1) : LINK_A");

    answer = (root_ / "USER" / "SERVERFILES" / "DDBASE" / "GONE.OrvaBert").string();
    platform::ClearUnattendedBoxes();
    window.FileRecallClick();
    EXPECT_EQ(window.Content().currentFile, named);
    EXPECT_EQ(window.Settings().AvgPeriodSecs, 5);
    const auto boxes = platform::UnattendedBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "INVALID SETUP FILE..ABORT LOAD");

    // A Save As that cannot write keeps the edit mark and the file it had.
    window.AveragePeriodClick(10);
    answer = (root_ / "NO_SUCH_FOLDER" / "LOST.OrvaBert").string();
    window.FileSaveAsClick();
    EXPECT_FALSE(std::filesystem::exists(answer));
    EXPECT_TRUE(window.Edited());
    EXPECT_EQ(window.Content().currentFile, named);
    EXPECT_EQ(window.windowTitle(), "Orva BERT (Decom 1)* : LINK_A");
}

TEST_F(BertFormTest, EndedWhileItsPromptIsUpItDoesNothingMoreAndGoesAfterThePrompt) {
    core::cards::progcardclass& cards = OneCard();
    core::dataready::DataReadyThreads threads;
    MonitorWindows monitor(nullptr, cards, threads);
    monitor.OpenBertWindow(Names(), {});
    ASSERT_TRUE(monitor.BertWindowOpen());
    QPointer<TBertMmiDlg> window = monitor.BertWindow();
    WaitForCardCalls(*window);

    // A project load from the server ends the window while its bit-rate
    // prompt is up; then the operator answers the prompt.
    ::test::AnswerNextModal([&](QWidget* dialog) {
        EXPECT_TRUE(monitor.BertWindowInBox());
        monitor.CloseBertWindow();
        auto* input = qobject_cast<QInputDialog*>(dialog);
        ASSERT_NE(input, nullptr);
        input->setTextValue("2000000");
        input->accept();
    });
    window->BitRateClick();
    EXPECT_FALSE(monitor.BertWindowOpen());
    ASSERT_FALSE(window.isNull()) << "freed only once its prompt has returned";
    EXPECT_TRUE(window->Ended());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->CardCallsOutstanding());
    EXPECT_FALSE(Called("OrvaneDecomBertSetClockRate 0 0 2000000")) << "no card call after its end";
    const std::string settings =
        (root_ / "SYSTEM" / "HARDWARECONFIGURATION" / "OrvaBert.Cfg").string();
    std::ifstream file(settings);
    const std::string written((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(written.find("BitRate=1024000"), std::string::npos) << "as written at its end";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

}  // namespace
}  // namespace screens::bert
