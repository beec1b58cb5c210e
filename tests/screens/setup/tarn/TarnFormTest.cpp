// The Tarn window on the offscreen platform, its exchanges on its worker
// over the stand-in's Tarn.
#include <gtest/gtest.h>
#include "support/ClippedTexts.h"

#include <QAction>
#include <QTest>

#include "StandInTarn.h"
#include "screens/setup/tarn/TarnSetupUnit.h"
#include "support/ScriptedPrompts.h"

namespace screens::tarn::test {
namespace {

// This is an upper limit, not a delay: qWaitFor returns as soon as its condition holds, so the
// full time is spent only by a failing test.
constexpr int kWaitMs = 20'000;

class TarnFormTest : public StandInTarnTest {
  protected:
    // The form owns the card, but the card only refers to its table. Both tables are fixture
    // members, so they outlive a form held by the test body.
    std::unique_ptr<TTarnSetup> MakeForm(std::int32_t channel, bool loaded = true) {
        auto card = std::make_unique<TestTarnCard>(loaded ? table_ : empty_, channel);
        card->loaded = loaded;
        auto form = std::make_unique<TTarnSetup>(
            nullptr, std::move(card), TarnFormEnvironment{{}, nullptr, &prompts_, nullptr});
        form->resize(731, 480);
        // Child widgets report themselves visible only once their window is shown, and the
        // visibility checks rely on that.
        form->show();
        return form;
    }
    // Compares the whole line, arguments included, against a copy of the log, so it can be polled
    // while the worker is still adding calls.
    static bool Called(const std::string& call) {
        const auto calls = CallLog::Instance().Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    BitsyncDllTable empty_;
    screens::test::ScriptedPrompts prompts_;
};

TEST_F(TarnFormTest, ShowsTheReadBackFillsItsMenusAndSendsWhatIsChosen) {
    // Called directly rather than through the recording table, so the value is in place before the
    // window reads it back; row 6 must appear as 1.00%.
    ASSERT_EQ(::TarnSetLoopBandWidth(0, 6, 0), 1);
    const auto form = MakeForm(0);
    EXPECT_EQ(form->LabelHeading->text(), "TARN: Card 1 Channel 1");
    // The opening exchange runs on the worker, so the labels below are settled only after this
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Rules().Opened(); }, kWaitMs));
    EXPECT_FALSE(form->LabelLibraryMissing->isVisible());
    EXPECT_EQ(form->LabelLoopBW->text(), "1.00%");
    EXPECT_EQ(form->LabelFpgaFw->text(), "2024.0115");
    EXPECT_TRUE(form->ButtonCopytoBS2->isVisible());
    EXPECT_TRUE(form->PanelGeneralStatus->isVisible());
    const QList<QAction*> sources = form->SubMenuInputSource->actions();
    ASSERT_EQ(sources.size(), 4);
    EXPECT_EQ(sources[2]->objectName(), "SubMenuInputSource2");
    EXPECT_EQ(sources[2]->text(), "DIFFERENTIAL_PAIR_INPUT");
    EXPECT_EQ(form->SubMenuPatternSource->actions().size(), 18);
    // Row 4 is a differential impedance, disabled while the input is single-ended; choosing source
    // 2 below reverses that.
    EXPECT_FALSE(form->SubMenuInputImpedence->actions()[4]->isEnabled());

    sources[2]->trigger();
    // A call is logged before it is passed on, so seeing it does not mean that its result is shown
    // yet. The label therefore gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([] { return Called("TarnSetInputImpedance 0 4 0"); }, kWaitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->LabelImpedance->text() == "DP_120_OHMS"; }, kWaitMs));
    EXPECT_TRUE(form->SubMenuInputImpedence->actions()[4]->isEnabled());
    EXPECT_FALSE(form->SubMenuInputImpedence->actions()[0]->isEnabled());

    QTest::mouseClick(form->CheckBoxForceErrors, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return Called("TarnSetBertForceErrors 0 1 0"); }, kWaitMs));
    EXPECT_TRUE(form->CheckBoxForceErrors->isChecked());

    QTest::mouseClick(form->CheckBoxExtFuncVis, Qt::LeftButton);
    EXPECT_FALSE(form->PanelGeneralStatus->isVisible());
    EXPECT_FALSE(form->PanelHistogram->isVisible());
    EXPECT_FALSE(form->PanelAdvSettings->isVisible());
    EXPECT_FALSE(form->PanelLinkAnalysis->isVisible());
}

TEST_F(TarnFormTest, TheStatusTickShowsLockAndTheHistogram) {
    const auto form = MakeForm(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Rules().Opened(); }, kWaitMs));
    EXPECT_FALSE(form->ButtonCopytoBS2->isVisible());
    EXPECT_FALSE(form->LabelFpgaFw->isVisible());
    Tarn().SetLocked(true);
    streamcards::SetupStatusSnapshot status;
    status.bitsyncState = 2;
    status.clockValid = true;
    status.bitRate = 2'000'000;
    // A full second is well past the 100 ms limit between ticks, so this update is not dropped.
    clock_.Advance(1.0);
    form->UpdateStatus(status);
    // Lock and clock rate are checked with no wait, so they have to be shown by the update itself;
    // the Es/N0 label needs the exchange to finish first.
    EXPECT_EQ(form->LabelLockStatus->text(), "LOCKED");
    EXPECT_EQ(form->LabelClockRate->text(), "2.0 Mbps");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Rules().StatusTickRunning(); }, kWaitMs));
    EXPECT_EQ(form->LabelEsN0->text(), "12.50");
    // The bars may differ in height but must stand on one baseline, so each bottom edge is
    // compared with the centre bar's.
    const int centreBottom = form->ShapeSoftBits[2]->geometry().bottom();
    for (QFrame* bar : form->ShapeSoftBits) EXPECT_EQ(bar->geometry().bottom(), centreBottom);
    // Only the first 21 characters, the fixed wording, are compared.
    EXPECT_EQ(form->ShapeSoftBits[2]->toolTip().left(21), "Total Ones and Zeris ");
}

TEST_F(TarnFormTest, WithoutTheLibraryTheWindowSaysSo) {
    const auto form = MakeForm(0, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->LabelLibraryMissing->isVisible());
    EXPECT_EQ(form->LabelLibraryMissing->text(), "Tarnix DLL not Loaded, Check Setup.");
    EXPECT_FALSE(form->CheckBoxForceErrors->isEnabled());
    EXPECT_FALSE(form->ButtonCopytoBS2->isEnabled());
    form->UpdateStatus({});
    // Gives the worker time to make a stray call; without the pause an empty log would prove
    // little.
    QTest::qWait(50);
    EXPECT_TRUE(CallLog::Instance().Calls().empty());
}

// At the window's own size every text shows whole, the longest input
// source's name among them.
TEST_F(TarnFormTest, EveryTextShowsWholeAtTheWindowsSize) {
    const auto form = MakeForm(0);
    for (std::int32_t source = 0; source < 4; ++source) {
        // Each source is set in the library and its name put straight into the label, so the
        // layout is checked without waiting for an exchange.
        ASSERT_EQ(::TarnSetInputSelection(0, source, 0), 1);
        form->LabelInputSource->setText(
            QString::fromLatin1(::TarnEnumInputSources(&source)).trimmed());
        EXPECT_EQ(::test::ClippedTexts(*form), std::vector<std::string>{}) << source;
    }
}

}  // namespace
}  // namespace screens::tarn::test
