// The frame dump windows in the whole program over the real driver library
// with one simulated card: opened from the main window's menus, they show
// the simulator's frames (its sync pattern and SFID counter in every row of
// the major frame), feed the analysis window on the data-ready thread, and
// follow the card client's flush and setup changes; the orderly close
// keeps the analysis window's settings.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <chrono>

#include "MainFormFixture.h"
#include "core/app/ControllerCommand.h"
#include "core/cards/SimulatorAdapter.h"
#include "core/server/ServerSide.h"
#include "screens/monitor/analysis/PcmAnalysisUnit.h"
#include "screens/monitor/dump/MfFpiDataDumpUnit.h"
#include "screens/monitor/dump/MfSerialDataDumpUnit.h"

namespace {

using screens::dump::FrameDumpFormBase;

class DumpWindowsTest : public test::MainFormFixture {
  protected:
    template <class Form>
    static Form* Window() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<Form*>(widget); form != nullptr && form->isVisible()) return form;
        }
        return nullptr;
    }
    static std::string Cell(const FrameDumpFormBase& form, int row, int column) {
        return form.FrameModel()->data(form.FrameModel()->index(row, column), Qt::DisplayRole).toString().toStdString();
    }
    static std::string Hex(int value) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", value);
        return text;
    }
    // Row r of the major frame holds minor frame r: the simulator's pattern
    // FE6B2840 in data words 1-2 and its SFID counter in word 3.
    static bool RowShowsMinorFrame(const FrameDumpFormBase& form, int row) {
        return Cell(form, row, 5) == "FE6B" && Cell(form, row, 6) == "2840" &&
               Cell(form, row, 7) == Hex(row) && Cell(form, row, 4).size() == 4 &&
               (std::stoi(Cell(form, row, 4), nullptr, 16) & 0x3FF) == row;
    }
    static core::cards::progcardclass& Cards(TOrvaneMainForm& form) {
        return const_cast<core::cards::progcardclass&>(*form.Cards());
    }
    // Running, with stream 1's simulator at its own rate (stand-alone it is
    // held, a frame a second).
    static void StartRunning(TOrvaneMainForm& form) {
        ASSERT_NO_FATAL_FAILURE(MainFormFixture::StartRunning(form));
        AsACommand(form, [](core::cards::progcardclass& cards) {
            cards.Stream(0)->simulator->SetHeld(false);
            cards.LoadDecomSetupAndStart(0);
        });
    }
    // Stream 1's serial and FPI dump windows, and the serial window's
    // analysis window.
    static void OpenStreamOnesWindows(TOrvaneMainForm& form,
                                      screens::dump::TMfSerialDataDumpForm*& serial) {
        form.findChild<QAction*>("SubMenuFrameDump0")->trigger();
        form.findChild<QAction*>("SubMenuFpiDump0")->trigger();
        serial = Window<screens::dump::TMfSerialDataDumpForm>();
        ASSERT_NE(serial, nullptr);
        serial->SpeedButtonAnal->click();
        ASSERT_NE(Window<screens::analysis::TPcmAnalysisForm>(), nullptr);
    }
    // Card calls made as the program's commands make them, while the
    // periodic update holds off.
    template <class Calls>
    static void AsACommand(TOrvaneMainForm& form, Calls calls) {
        const common::CommandTurn::Command turn(form.PeriodicTurn());
        calls(Cards(form));
    }
};

TEST_F(DumpWindowsTest, SerialWindowShowsTheSimulatorsMajorFrame) {
    TOrvaneMainForm form("");
    StartRunning(form);
    form.findChild<QAction*>("SubMenuFrameDump0")->trigger();
    auto* serial = Window<screens::dump::TMfSerialDataDumpForm>();
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(serial->windowTitle().toStdString(), "MF Decom (Orvane) Stream 1 Serial Data");
    ASSERT_EQ(serial->FrameModel()->rowCount(), 64);
    ASSERT_EQ(serial->FrameModel()->columnCount(), 261);
    // Every row of the major frame fills, each with its own minor frame.
    ASSERT_TRUE(ProcessUntil([&] {
        for (int row = 0; row < 64; ++row) {
            if (!RowShowsMinorFrame(*serial, row)) return false;
        }
        return true;
    })) << [&] {
        std::string failing;
        for (int row = 0; row < 64; ++row) {
            if (!RowShowsMinorFrame(*serial, row)) {
                failing += " row " + std::to_string(row) + ": " + Cell(*serial, row, 4) + " " +
                           Cell(*serial, row, 5) + " " + Cell(*serial, row, 6) + " " + Cell(*serial, row, 7);
            }
        }
        return failing;
    }();
    // The live values of the update thread's poll reach the status labels.
    ASSERT_TRUE(ProcessUntil([&] { return !serial->LabelStreamTime->text().startsWith("XXX"); }))
        << serial->LabelStreamTime->text().toStdString() << " " << serial->LabelDataValid->text().toStdString();
    EXPECT_NE(serial->LabelDrdyCounter->text().toStdString(), "0x00000000");
    EXPECT_EQ(serial->LabelWpf->text().toStdString(), "256");
    EXPECT_EQ(serial->LabelNumSf->text().toStdString(), "64");

    // The FPI window: the block as delivered, one frame.
    form.findChild<QAction*>("SubMenuFpiDump0")->trigger();
    auto* fpi = Window<screens::dump::TMfFpiDataDumpForm>();
    ASSERT_NE(fpi, nullptr);
    ASSERT_EQ(fpi->FrameModel()->rowCount(), 1);
    ASSERT_TRUE(ProcessUntil([&] { return Cell(*fpi, 0, 5) == "FE6B"; }));

    // The analysis window, fed on the data-ready thread.
    serial->SpeedButtonAnal->click();
    screens::analysis::TPcmAnalysisForm* analysis = serial->AnalysisForm();
    ASSERT_NE(analysis, nullptr);
    analysis->RadioButtonCrc16->click();
    ASSERT_TRUE(ProcessUntil([&] { return analysis->LabelProcessed->text().toInt() > 10; }));

    // The orderly close keeps its settings in "OrvaLast.pos".
    form.CloseProgram();
    const std::string places = ReadFile("SYSTEM/HARDWARECONFIGURATION/OrvaLast.pos");
    EXPECT_NE(places.find("Card 1_AnalScreenVisible=YES"), std::string::npos) << places;
    EXPECT_NE(places.find("Card 1_WantCrc=YES"), std::string::npos);
}

TEST_F(DumpWindowsTest, FlushZeroesTheWindowsAndASetupChangeResetsThem) {
    TOrvaneMainForm form("");
    StartRunning(form);
    form.findChild<QAction*>("SubMenuFrameDump0")->trigger();
    auto* serial = Window<screens::dump::TMfSerialDataDumpForm>();
    ASSERT_NE(serial, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return RowShowsMinorFrame(*serial, 5); }));
    serial->GridFrameDataDblClick(serial->FrameModel()->index(5, 7));
    ASSERT_EQ(serial->Watches().Highest(), 0);

    AsACommand(form, [](core::cards::progcardclass& cards) {
        cards.DisableStreamInterrupts(0);
        cards.FlushDecomFrameBuffers(0);
    });
    for (int row = 0; row < 64; ++row) EXPECT_EQ(Cell(*serial, row, 5), "0000") << row;

    AsACommand(form, [](core::cards::progcardclass& cards) { cards.UpdateStreamSummary(0); });
    EXPECT_EQ(serial->Watches().Highest(), -1) << "the grids follow a setup change";
    form.CloseProgram();
}

// Under the server, loading a project and the switch to playback hide the
// dump windows, and the serial window's analysis window with it.
TEST_F(DumpWindowsTest, ProjectLoadAndPlaybackHideThem) {
    core::server::ServerSide server;
    ASSERT_TRUE(server.Made());
    TOrvaneMainForm form(std::vector<std::string>{"Sarvex8x", "2"});
    form.show();
    ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
    for (const std::uint32_t code : {7u, 10u}) {
        SCOPED_TRACE(code);
        screens::dump::TMfSerialDataDumpForm* serial = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenStreamOnesWindows(form, serial));
        server.Send(code);  // load project; playback
        EXPECT_TRUE(ProcessUntil([&] {
            return Window<screens::dump::TMfSerialDataDumpForm>() == nullptr &&
                   Window<screens::dump::TMfFpiDataDumpForm>() == nullptr &&
                   Window<screens::analysis::TPcmAnalysisForm>() == nullptr;
        }));
        EXPECT_EQ(serial->AnalysisForm(), nullptr);
        if (code == 7u) {
            // Live again (the project loaded: state 7 until the command ran).
            ASSERT_EQ(form.AppState(), core::app::kAppProjectLoaded);
            server.Send(9);
            ASSERT_TRUE(ProcessUntil([&] { return form.AppState() == core::app::kAppRunning; }));
        }
    }
    form.CloseProgram();
}

// The dump windows and the analysis window have no parent: either close,
// taken inside the program's loop, ends it with them open. The immediate
// close once left them shown and the loop ran on until the watchdog.
TEST_F(DumpWindowsTest, EitherCloseEndsTheProgramWithTheDumpAndAnalysisWindowsOpen) {
    for (const std::uintptr_t immediate : {0u, 1u}) {
        SCOPED_TRACE(immediate == 0 ? "orderly" : "immediate");
        TOrvaneMainForm form("");
        ASSERT_NO_FATAL_FAILURE(StartRunning(form));
        screens::dump::TMfSerialDataDumpForm* serial = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenStreamOnesWindows(form, serial));

        bool watchdog = false;
        QTimer::singleShot(std::chrono::seconds(30), &form, [&] {
            watchdog = true;
            QCoreApplication::exit(1);
        });
        Post(form, WM_CONTROLLER_CLOSE, immediate, immediate == 0 ? 3 : 4);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_FALSE(watchdog) << "the loop ran on after the close";
        EXPECT_EQ(form.AppState(), core::app::kAppClosed);
        EXPECT_EQ(Window<screens::dump::TMfSerialDataDumpForm>(), nullptr);
        EXPECT_EQ(Window<screens::dump::TMfFpiDataDumpForm>(), nullptr);
        EXPECT_EQ(Window<screens::analysis::TPcmAnalysisForm>(), nullptr);
    }
}

}  // namespace
