// The dump windows on the offscreen platform over a program of the test's
// own: attached to the stream's thread while shown, the grids over the
// captured frames in each radix, watch items by click, by typing and from
// their file, the snapshot and the hard copy, the analysis window with its
// stored settings and message 40000, and the capture running while the
// window refreshes, resets and closes (also under ThreadSanitizer).

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QTimer>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "DumpBlocks.h"
#include "FakeDumpProgram.h"
#include "support/PaintCounter.h"
#include "common/FileDialogs.h"
#include "common/ProgramLog.h"
#include "common/Speaker.h"
#include "common/ScratchRoot.h"
#include "platform/Speaker.h"
#include "platform/UiHooks.h"
#include "screens/monitor/analysis/PcmAnalysisUnit.h"
#include "screens/monitor/dump/DumpWindowSet.h"
#include "screens/monitor/dump/MfFpiDataDumpUnit.h"
#include "screens/monitor/dump/MfSerialDataDumpUnit.h"
#include "screens/monitor/dump/SnapshotFile.h"
#include "screens/monitor/dump/WatchFile.h"

namespace {

using namespace screens::dump;

class DumpFormTest : public test::ScratchRoot {
  protected:
    void SetUp() override {
        ScratchRoot::SetUp();
        MakeFolder("HARDCOPIES");
        MakeFolder("SYSTEM/ERLOGS");
        program_.options.DumpHardcopyDir = Path("HARDCOPIES/");
        platform::SetBeepWaiting(false);
        platform::ClearUnattendedBoxes();
        common::OpenProgramLog(false, "2.48", 0, "Orvane", "\\SYSTEM\\ERLOGS\\", "Orvane");
    }
    void TearDown() override {
        common::SetFileDialogHandler({});
        common::CloseProgramLog(false);
        ScratchRoot::TearDown();
    }
    // The stream's thread hands the attached windows a block: records with
    // these minor-frame counters, data word w of record i holding (i << 8) | w.
    void Feed(const std::vector<std::uint16_t>& counters) {
        auto block = test::MakeDumpBlock(counters, 8, 4, 0);
        program_.sinkSlots.Feed(block.taken);
    }
    static std::string Cell(const FrameDumpFormBase& form, int row, int column) {
        return form.FrameModel()->data(form.FrameModel()->index(row, column), Qt::DisplayRole).toString().toStdString();
    }
    static std::string Quick(const FrameDumpFormBase& form, int row, int column) {
        return form.QuickModel()->data(form.QuickModel()->index(row, column), Qt::DisplayRole).toString().toStdString();
    }
    // The file dialog answers with this file.
    void AnswerDialogsWith(const std::string& file) {
        common::SetFileDialogHandler([file](const common::FileDialogRequest&) { return std::optional<std::string>(file); });
    }

    test::FakeDumpProgram program_;
};

TEST_F(DumpFormTest, SerialWindowShowsTheMajorFrameByCounterWhileShown) {
    TMfSerialDataDumpForm form(program_, 0);
    EXPECT_EQ(form.windowTitle().toStdString(), "MF Decom (Orvane) Stream 1 Serial Data");
    Feed({1});
    EXPECT_EQ(form.Buffer().RecordWord(1, 13, 4), 0) << "not attached before it is shown";
    form.show();
    EXPECT_EQ(program_.attaches, 1);
    Feed({2, 3});
    form.RefreshDump();
    ASSERT_EQ(form.FrameModel()->rowCount(), 4);
    ASSERT_EQ(form.FrameModel()->columnCount(), 13);
    const auto header = [&](int section, Qt::Orientation o) {
        return form.FrameModel()->headerData(section, o, Qt::DisplayRole).toString().toStdString();
    };
    EXPECT_EQ(header(0, Qt::Horizontal), "T1");
    EXPECT_EQ(header(4, Qt::Horizontal), "S1");
    EXPECT_EQ(header(5, Qt::Horizontal), "1");
    EXPECT_EQ(header(3, Qt::Vertical), "3");
    EXPECT_EQ(Cell(form, 2, 6), "0001");   // record 0, counter 2, data word 2
    EXPECT_EQ(Cell(form, 3, 6), "0101");   // record 1, counter 3
    EXPECT_EQ(Cell(form, 3, 4), "4003");   // its status word
    EXPECT_EQ(form.LabelFramesMissed->text().toStdString(), "0x00000005");
    EXPECT_EQ(form.LabelDrdyCounter->text().toStdString(), "0x00000007");
    EXPECT_EQ(form.LabelWpf->text().toStdString(), "8");

    form.MenuFrameRadix[kRadixBinary]->trigger();
    EXPECT_EQ(form.GridFrameData->horizontalHeader()->defaultSectionSize(), 100);
    EXPECT_EQ(Cell(form, 3, 6), "0000000100000001");
    form.MenuFrameRadix[kRadixDecimal]->trigger();
    EXPECT_EQ(form.GridFrameData->horizontalHeader()->defaultSectionSize(), 44);
    EXPECT_EQ(Cell(form, 3, 6), "257");

    form.hide();
    EXPECT_EQ(program_.detaches, 1);
    Feed({0});
    EXPECT_EQ(Cell(form, 0, 4), "0") << "a hidden window captures nothing";
    form.ButtonFlushBufferClick();
    EXPECT_EQ(Cell(form, 3, 6), "0");
}

TEST_F(DumpFormTest, FpiWindowShowsTheBlockAsDelivered) {
    TMfFpiDataDumpForm form(program_, 2);
    EXPECT_EQ(form.windowTitle().toStdString(), "MF Decom (Orvane) Stream 3 FPI Serial Data");
    form.show();
    Feed({3, 1});
    form.RefreshDump();
    ASSERT_EQ(form.FrameModel()->rowCount(), 2);
    EXPECT_EQ(Cell(form, 0, 4), "4003");
    EXPECT_EQ(Cell(form, 1, 4), "4001");
}

TEST_F(DumpFormTest, WatchItemsByClickByTypingAndFromTheirFile) {
    TMfSerialDataDumpForm form(program_, 0);
    form.show();
    Feed({0, 1});
    form.GridFrameDataDblClick(form.FrameModel()->index(1, 7));
    EXPECT_EQ(form.Watches().Item(0).name, "FR1W3");
    EXPECT_EQ(Quick(form, 0, 1), "0102");  // data word 3 of row 1
    // Typed in the list: taken when it parses, refused when it does not.
    QuickListModel& quick = *form.QuickModel();
    EXPECT_TRUE(quick.setData(quick.index(5, 0), "fr0wd2", Qt::EditRole));
    EXPECT_EQ(form.Watches().Item(5).name, "FR0W2");
    EXPECT_EQ(Quick(form, 5, 1), "0001");
    EXPECT_FALSE(quick.setData(quick.index(6, 0), "FR9WD2", Qt::EditRole));
    EXPECT_TRUE(form.Watches().Item(6).name.empty());
    // The title row: the column for every row in view.
    form.GridFrameDataTitleDblClick(4);
    EXPECT_EQ(form.Watches().Item(1).name, "FR0S1");
    EXPECT_EQ(form.Watches().Item(4).name, "FR3S1");

    AnswerDialogsWith(Path("watch.QUK"));
    form.MenuSaveAsClick();
    EXPECT_EQ(form.LabelQuickFilename->text().toStdString(), Path("watch.QUK"));
    EXPECT_EQ(ReadFile("watch.QUK"), WatchFileText(form.Watches()));
    const std::string saved = ReadFile("watch.QUK");

    // Delete erases the selected row's item.
    form.GridQuickData->setCurrentIndex(quick.index(5, 0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(form.GridQuickData, &del);
    EXPECT_TRUE(form.Watches().Item(5).name.empty());
    form.MenuEraseClick();
    EXPECT_EQ(form.Watches().Highest(), -1);
    form.MenuRecallClick();
    EXPECT_EQ(WatchFileText(form.Watches()), saved);

    // A file that is no watch list: a box with the reason, the list kept.
    WriteFile("junk.QUK", "[FRAME DUMP ITEMS]\r\n0_Frame=x\r\n");
    AnswerDialogsWith(Path("junk.QUK"));
    form.MenuRecallClick();
    EXPECT_EQ(WatchFileText(form.Watches()), saved);
    ASSERT_FALSE(platform::UnattendedBoxes().empty());
    EXPECT_NE(platform::UnattendedBoxes().back().text.find("was not recalled"), std::string::npos);
}

// A double click on the frame grid watches the word under it; where there
// is no word (past the last row or column, on a frame number) it clicks.
TEST_F(DumpFormTest, ADoubleClickOutsideTheCellsClicks) {
    TMfSerialDataDumpForm form(program_, 0);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTableView& grid = *form.GridFrameData;
    const QRect lastCell = grid.visualRect(form.FrameModel()->index(3, 12));
    ASSERT_LT(lastCell.bottom() + 10, grid.viewport()->height()) << "room below the rows";
    ASSERT_LT(lastCell.right() + 10, grid.viewport()->width()) << "room past the columns";
    QWidget* titles = grid.horizontalHeader()->viewport();
    struct Case {
        const char* name;
        QWidget* widget;
        QPoint at;
        bool watches;
    };
    const Case cases[] = {
        {"a cell", grid.viewport(), grid.visualRect(form.FrameModel()->index(1, 7)).center(), true},
        {"below the rows", grid.viewport(), {lastCell.center().x(), lastCell.bottom() + 8}, false},
        {"a frame number", grid.verticalHeader()->viewport(), {5, lastCell.center().y()}, false},
        {"a title", titles, {lastCell.center().x(), titles->height() / 2}, true},
        {"past the last title", titles, {lastCell.right() + 8, titles->height() / 2}, false},
    };
    platform::ClearRecordedBeeps();
    common::SpeakerClick();
    const std::vector<platform::BeepRecord> click = platform::RecordedBeeps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ClearRecordedBeeps();
        form.MenuEraseClick();
        // As a mouse does it: a click, then the second press as a double click.
        QTest::mouseClick(c.widget, Qt::LeftButton, Qt::NoModifier, c.at);
        QTest::mouseDClick(c.widget, Qt::LeftButton, Qt::NoModifier, c.at);
        EXPECT_EQ(form.Watches().Highest() >= 0, c.watches);
        EXPECT_EQ(platform::RecordedBeeps(), c.watches ? std::vector<platform::BeepRecord>{} : click);
    }
}

TEST_F(DumpFormTest, SnapFileAndHardcopy) {
    TMfSerialDataDumpForm form(program_, 0);
    form.show();
    Feed({0, 1, 2, 3});
    form.MenuSnapFileClick();
    const std::string name = "HARDCOPIES/SerialStream_1_SnapShot.FSNP";
    EXPECT_EQ(ReadFile(name), SnapshotText(form.Buffer(), *form.Source().decom, form.Source().shape, kRadixHex, 1));
    // Not while the program is not running.
    program_.appState = 5;
    form.MenuSnapFileClick();
    EXPECT_EQ(ReadFile(name), SnapshotText(form.Buffer(), *form.Source().decom, form.Source().shape, kRadixHex, 1));
    program_.appState = 6;
    // A file of something else is left as it was, with a box.
    WriteFile(name, "notes");
    form.MenuSnapFileClick();
    EXPECT_EQ(ReadFile(name), "notes");
    ASSERT_FALSE(platform::UnattendedBoxes().empty());
    EXPECT_EQ(platform::UnattendedBoxes().back().text.rfind("FAILED OPENING FILE DumpFrameToFile ", 0), 0u);

    form.MenuHardcopyClick();
    form.MenuHardcopyClick();
    EXPECT_TRUE(std::filesystem::exists(Path("HARDCOPIES/SERIAL_FRAMEDUMP_10.jpg")));
    EXPECT_TRUE(std::filesystem::exists(Path("HARDCOPIES/SERIAL_FRAMEDUMP_11.jpg")));
}

TEST_F(DumpFormTest, ANewFrameFormatResetsTheGridsAtTheNextRefresh) {
    TMfSerialDataDumpForm form(program_, 0);
    form.show();
    form.GridFrameDataDblClick(form.FrameModel()->index(1, 7));
    ASSERT_EQ(form.Watches().Highest(), 0);
    program_.Decom().WordsPerFrame = 12;
    form.RefreshDump();
    EXPECT_EQ(form.FrameModel()->columnCount(), 17);
    EXPECT_EQ(form.Watches().Highest(), -1);
}

TEST_F(DumpFormTest, AnalysisWindowTakesAndGivesBackItsSettings) {
    program_.place.x = 321;
    program_.place.y = 123;
    program_.place.crc.wantCrc = true;
    program_.place.crc.doCrc32 = true;
    program_.place.crc.crcWordStart = 6;
    TMfSerialDataDumpForm form(program_, 0);
    form.show();
    form.SpeedButtonAnal->click();
    screens::analysis::TPcmAnalysisForm* analysis = form.AnalysisForm();
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->windowTitle().toStdString(), "PCM Analysis Info Stream 1");
    EXPECT_TRUE(analysis->RadioButtonCrc32->isChecked());
    Feed({0, 1});
    Feed({2, 3});
    form.RefreshDump();
    EXPECT_EQ(analysis->LabelProcessed->text().toStdString(), "4");
    EXPECT_EQ(analysis->LabelWordStart->text().toStdString(), "7");
    analysis->CheckBoxCharStr->click();

    form.StorePcmAnalysisSettings();
    EXPECT_TRUE(program_.place.visible);
    EXPECT_TRUE(program_.place.crc.useCharStrCrc);

    // Message 40000 from its reset: the stream's lost frames go to 0.
    analysis->ButtonAnalysisResetClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(program_.lostFrameResets, 1);

    // A grid reset closes it, storing its settings but not its visibility.
    program_.place.visible = false;
    analysis->CheckBoxCharStr->click();
    form.ResetDumpGrids();
    EXPECT_EQ(form.AnalysisForm(), nullptr);
    EXPECT_FALSE(form.SpeedButtonAnal->isChecked());
    EXPECT_FALSE(program_.place.crc.useCharStrCrc);
    EXPECT_FALSE(program_.place.visible);
}

// Closing the dump window, by the operator or by the program's hide of
// every dump window (BERT start, project load, playback), closes its
// analysis window, which no longer gets frames, and keeps its settings.
TEST_F(DumpFormTest, ClosingTheDumpWindowClosesItsAnalysisWindow) {
    DumpWindowSet windows(program_);
    const std::function<void(TMfSerialDataDumpForm&)> closes[] = {
        [](TMfSerialDataDumpForm& form) { form.close(); },
        [&](TMfSerialDataDumpForm&) { windows.HideAll(); },
    };
    for (const auto& close : closes) {
        windows.OpenSerial(0);
        TMfSerialDataDumpForm& form = *windows.Serial(0);
        form.SpeedButtonAnal->click();
        screens::analysis::TPcmAnalysisForm* analysis = form.AnalysisForm();
        ASSERT_NE(analysis, nullptr);
        ASSERT_TRUE(analysis->isVisible());
        analysis->CheckBoxCharStr->click();
        close(form);
        EXPECT_EQ(form.AnalysisForm(), nullptr);
        EXPECT_FALSE(analysis->isVisible());
        EXPECT_FALSE(form.SpeedButtonAnal->isChecked());
        EXPECT_EQ(program_.place.crc.useCharStrCrc, analysis->CheckBoxCharStr->isChecked());
    }
}

// A prompt of the analysis window runs a nested event loop, in which a grid
// reset (an external controller's stream load) closes the window: the
// window outlives its handler, which then leaves the engine alone; the
// program's close waited meanwhile.
TEST_F(DumpFormTest, AGridResetInsideAnAnalysisPromptClosesItSafely) {
    program_.place.crc.wantCrc = true;
    TMfSerialDataDumpForm form(program_, 0);
    form.show();
    form.SpeedButtonAnal->click();
    screens::analysis::TPcmAnalysisForm* analysis = form.AnalysisForm();
    ASSERT_NE(analysis, nullptr);
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(program_.commandDepth, 1) << "the close waits for the prompt";
        form.ResetDumpGrids();
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            dialog->setTextValue("3");
            dialog->accept();
        }
    });
    analysis->ButtonCrcWordStartClick();
    EXPECT_EQ(form.AnalysisForm(), nullptr);
    EXPECT_EQ(program_.commandDepth, 0);
    EXPECT_EQ(program_.place.crc.crcWordStart, 0) << "the closed window's prompt changed nothing";
    form.SpeedButtonAnal->click();
    ASSERT_NE(form.AnalysisForm(), nullptr) << "it opens again";
}

// A refresh that finds every value as it was repaints nothing, neither the
// grids nor the labels nor the analysis window; a changed word repaints its
// own row's cells and the watch item on it alone.
TEST_F(DumpFormTest, ARefreshThatFindsTheSameValuesRepaintsNothing) {
    TMfSerialDataDumpForm form(program_, 0);
    form.show();
    form.SpeedButtonAnal->click();
    ASSERT_NE(form.AnalysisForm(), nullptr);
    Feed({0, 1, 2, 3});
    form.GridFrameDataDblClick(form.FrameModel()->index(1, 7));  // quick-look row 0
    form.GridFrameDataDblClick(form.FrameModel()->index(2, 7));  // row 1
    for (int i = 0; i < 2; ++i) {
        form.RefreshDump();
        test::PaintPending();
    }
    test::PaintCounter counter({&form, form.AnalysisForm()});
    QSignalSpy frameCells(form.FrameModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy quickCells(form.QuickModel(), &QAbstractItemModel::dataChanged);
    form.RefreshDump();
    test::PaintPending();
    EXPECT_EQ(frameCells.count(), 0);
    EXPECT_EQ(quickCells.count(), 0);
    EXPECT_EQ(counter.paints, 0);

    Feed({2});  // record 0 for counter 2: row 2 changes
    form.RefreshDump();
    test::PaintPending();
    ASSERT_GT(frameCells.count(), 0);
    for (const QList<QVariant>& cells : frameCells) {
        EXPECT_EQ(cells.at(0).toModelIndex().row(), 2);
        EXPECT_EQ(cells.at(1).toModelIndex().row(), 2);
    }
    ASSERT_EQ(quickCells.count(), 1);
    EXPECT_EQ(quickCells.at(0).at(0).toModelIndex(), form.QuickModel()->index(1, 1));
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(Cell(form, 2, 7), "0002");
}

// A cell shows the value its last refresh took, whatever the buffer holds
// meanwhile, so a repaint for another cause between refreshes never shows a
// value the next refresh would not see change back; a flush shows at once.
TEST_F(DumpFormTest, ACellShowsTheValueItsRefreshTook) {
    TMfSerialDataDumpForm form(program_, 0);
    form.show();
    Feed({0, 1, 2, 3});
    form.RefreshDump();
    EXPECT_EQ(Cell(form, 2, 7), "0202");
    Feed({2});
    EXPECT_EQ(Cell(form, 2, 7), "0202") << "until the next refresh";
    form.RefreshDump();
    EXPECT_EQ(Cell(form, 2, 7), "0002");
    form.ButtonPauseFrame->click();
    Feed({0, 1, 2, 3});
    form.RefreshDump();
    EXPECT_EQ(Cell(form, 2, 7), "0002") << "paused";
    form.ButtonPauseFrame->click();
    form.RefreshDump();
    EXPECT_EQ(Cell(form, 2, 7), "0202");
    form.ButtonFlushBufferClick();
    EXPECT_EQ(Cell(form, 2, 7), "0000") << "a flush shows at once";
}

// The data-ready thread hands blocks to the window's capture and its
// analysis while the window refreshes, resets (closing its analysis
// window), hides and shows, and finally goes: the detach of each waits for
// a hand-off in progress, and nothing is shared but atomics.
TEST_F(DumpFormTest, CaptureWhileTheWindowRefreshesResetsAndCloses) {
    auto form = std::make_unique<TMfSerialDataDumpForm>(program_, 0);
    form->show();
    auto block = test::MakeDumpBlock({0, 1, 2, 3}, 8, 4, 0);
    std::atomic<bool> done{false};
    std::thread dataReady([&] {
        while (!done) {
            block.taken.lostFrames = program_.lostFrames.load();
            program_.sinkSlots.Feed(block.taken);
        }
    });
    for (int round = 0; round < 200; ++round) {
        form->RefreshDump();
        if (round % 7 == 0) form->SpeedButtonAnal->click();
        if (round % 11 == 0) form->ResetDumpGrids();
        if (round % 13 == 0) {
            form->hide();
            form->show();
        }
        QCoreApplication::processEvents();
    }
    form.reset();
    done = true;
    dataReady.join();
    EXPECT_EQ(program_.attaches, program_.detaches);
}

}  // namespace
