/*
 * Carries a parameter from the popup to the simulator page without a mouse. The row is marked on
 * the global drag item, packed as MIME data and handed to GridDrop together with the source grid
 * and the target row. A drop needs both the data and a drag that is still marked, so the item must
 * not be reset before GridDrop runs. The tests then read the simulator's setup, the grid's cell
 * and the page's mark for settings not yet loaded.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <memory>

#include "PopupFixture.h"
#include "screens/setup/pdbase/OrvanePopupPdbaseUnit.h"
#include "screens/setup/pdbase/ParamDragData.h"
#include "screens/setup/simulator/SimSetupMMIUnit.h"
#include "screens/setup/simulator/SimWordGrid.h"
#include "support/RecordingSimulator.h"
#include "support/RecordingStreamCards.h"

namespace screens::test {
namespace {

// The simulator page beside the parameter popup of stream 1's database.
class SimDropTest : public PopupTest {
  protected:
    void SetUp() override {
        PopupTest::SetUp();
        cards.devices.simulator = true;
        cards.simulator = &simulator;
        // Cleared before the page is built, so the format is the setup's own and not taken from
        // the decommutator.
        simulator.Setup().TrackDecom = 0;
        LoadStream(0, {"TEMP_1", "PRESS_2"});
        setup::pdbaseclass* databases[] = {setup::__gPDbaseAry[0].get()};
        popup = std::make_unique<TOrvanePopupPdbaseForm>(nullptr, databases, 1, 0);
        form = std::make_unique<simulator::TSimSetupMMIForm>(
            nullptr, cards, simulator::SimPageEnvironment{}, nullptr);
    }
    void TearDown() override {
        // Both forms go before the base class frees the databases and the drag item they work
        // with.
        form.reset();
        popup.reset();
        PopupTest::TearDown();
    }

    // cards points to simulator, and the page is given cards, so both have to outlive form.
    RecordingStreamCards cards;
    RecordingSimulator simulator;
    std::unique_ptr<TOrvanePopupPdbaseForm> popup;
    std::unique_ptr<simulator::TSimSetupMMIForm> form;
};

TEST_F(SimDropTest, AParameterDraggedFromThePopupLandsItsPlaceOnTheRow) {
    __gListDragDrop->SetDragged(1);
    const std::unique_ptr<QMimeData> data = MakeParamDragMimeData(*__gListDragDrop);
    ASSERT_NE(data, nullptr);
    const QObject* source = popup->Grid(0);

    // false means the dynamic grid and true the unique one. Row 0 is the heading, so row 2 lands
    // in DynamicWords[1], and row 7 below in UniqueWords[6].
    ASSERT_TRUE(form->GridDrop(false, *data, source, 2));
    const setup::SimDynamicWord& dynamic = simulator.Setup().DynamicWords[1];
    // The start word is stored one higher than the database has it: 201 becomes 202. The intervals
    // and the start frame are taken over unchanged.
    EXPECT_EQ(dynamic.WordNum, FieldOf(1, 1) + 1);
    EXPECT_EQ(dynamic.WordInterval, FieldOf(1, 4));
    EXPECT_EQ(form->GridDynamic->item(2, 1)->text(), QString::number(FieldOf(1, 1) + 1));

    ASSERT_TRUE(form->GridDrop(true, *data, source, 7));
    const setup::SimUniqueWord& unique = simulator.Setup().UniqueWords[6];
    EXPECT_EQ(unique.StartWord, FieldOf(1, 1) + 1);
    EXPECT_EQ(unique.WordInterval, FieldOf(1, 4));
    EXPECT_EQ(unique.StartFrame, FieldOf(1, 0));
    EXPECT_EQ(unique.FrameInterval, FieldOf(1, 2));
    EXPECT_TRUE(form->NotLoaded());
}

// Each call spoils one condition of a drop that would otherwise land, so a refusal can be put down
// to that condition.
TEST_F(SimDropTest, OnlyTheDraggedPopupParameterOnADataRowLands) {
    __gListDragDrop->SetDragged(0);
    const std::unique_ptr<QMimeData> data = MakeParamDragMimeData(*__gListDragDrop);
    ASSERT_NE(data, nullptr);
    QObject stranger;
    QMimeData text;
    text.setText("TEMP_1");
    EXPECT_FALSE(form->GridDrop(false, *data, &stranger, 2));       // not the popup's grid
    EXPECT_FALSE(form->GridDrop(false, *data, nullptr, 2));         // another program's drag
    EXPECT_FALSE(form->GridDrop(false, text, popup->Grid(0), 2));   // no parameter record
    EXPECT_FALSE(form->GridDrop(false, *data, popup->Grid(0), 0));  // the heading row
    // The MIME data is still complete here. Only the reset of the global item makes the next drop
    // fail.
    __gListDragDrop->Reset();
    EXPECT_FALSE(form->GridDrop(false, *data, popup->Grid(0), 2));  // the drag has ended
    // Refused drops must leave the word at its former value and must not mark the page as changed.
    EXPECT_EQ(simulator.Setup().DynamicWords[1].WordNum, 5u);
    EXPECT_FALSE(form->NotLoaded());
}

TEST_F(SimDropTest, AChapter8ParameterHasNoFramePlaceAndDoesNotLand) {
    // Reloads the same database object as type 1. The popup's grid is still an accepted source,
    // but the record now has -1 as start word and frame, so there is no place to store.
    LoadStream(0, {"BUSWORD"}, 1);
    __gListDragDrop->SetDragged(0);
    const std::unique_ptr<QMimeData> data = MakeParamDragMimeData(*__gListDragDrop);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(form->GridDrop(true, *data, popup->Grid(0), 1));
    EXPECT_EQ(simulator.Setup().UniqueWords[0].StartWord, 9u);
}

}  // namespace
}  // namespace screens::test
