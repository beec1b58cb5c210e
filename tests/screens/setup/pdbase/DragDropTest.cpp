/*
 * Follows a dragged parameter from source to target. A row index set on the global drag item is
 * looked up in the database of stream 0, MakeParamDragMimeData packs the place and name it finds
 * into a record, and ReadParamDragMimeData unpacks that record on the drop side. The item's
 * answers depend on what the stream holds when it is asked, so the tests load the stream before
 * they ask. The fixture creates the item and the databases for each test and frees them
 * afterwards, so no drag passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <cstring>

#include "PopupFixture.h"
#include "screens/setup/pdbase/ParamDragData.h"

namespace screens::test {
namespace {

class DragDropTest : public PopupTest {
  protected:
    listdragdropinfoclass& Item() { return *__gListDragDrop; }
};

// SetDragged takes just a row, so the stream stays 0. Reset puts the index back to -1, and after
// that even the right grid class is refused as a source.
TEST_F(DragDropTest, ResetForgetsTheDragButSetDraggedKeepsTheStream) {
    LoadStream(0, {"A", "B"});
    Item().SetDragged(1);
    EXPECT_TRUE(Item().Dragging());
    EXPECT_EQ(Item().ParamIndex(), 1);
    EXPECT_EQ(Item().Stream(), 0u);
    Item().Reset();
    EXPECT_FALSE(Item().Dragging());
    EXPECT_EQ(Item().ParamIndex(), -1);
    EXPECT_FALSE(Item().IsStringGridDragSource(kStringGridClassName));
}

// Two conditions must hold together: the source's class name equals "TStringGrid" in full, and the
// index lies within the loaded rows. With two parameters loaded, 1 is the last index accepted and
// 2 is refused.
TEST_F(DragDropTest, OnlyAParameterDraggedFromAGridIsADropSource) {
    LoadStream(0, {"A", "B"});
    struct Case {
        bool drag;
        int index;
        const char* source;
        bool accepted;
    } cases[] = {
        {true, 0, "TStringGrid", true},
        {true, 1, "TStringGrid", true},
        {true, 2, "TStringGrid", false},  // beyond the database
        {true, -1, "TStringGrid", false},
        {false, 0, "TStringGrid", false},
        {true, 0, "QTableWidget", false},
        {true, 0, "TStringGridX", false},
        {true, 0, "", false},
    };
    for (const Case& c : cases) {
        // Clears the index of the case before, so that the case with drag false really starts
        // without a drag.
        Item().Reset();
        if (c.drag) Item().SetDragged(c.index);
        EXPECT_EQ(Item().IsStringGridDragSource(c.source), c.accepted)
            << c.index << " " << c.source;
    }
}

// The index 2 outlives the reload, but it is checked against the row count at each question. With
// one row left it is out of range, although the same question was answered with yes before.
TEST_F(DragDropTest, AReloadedSmallerDatabaseNoLongerHoldsTheDraggedIndex) {
    LoadStream(0, {"A", "B", "C"});
    Item().SetDragged(2);
    ASSERT_TRUE(Item().IsStringGridDragSource(kStringGridClassName));
    LoadStream(0, {"A"});
    EXPECT_FALSE(Item().IsStringGridDragSource(kStringGridClassName));
    // Filled with 7, so a -1 found afterwards can only have been written by the call.
    DraggedParamInfo info{7, 7, 7, 7, 7, 7};
    Item().GetDraggedParamInfo(info);
    EXPECT_EQ(info.startWord, -1);
    EXPECT_EQ(info.startFrame, -1);
}

// Only a PCM database has a frame place: the others give -1 for the start
// word and frame and leave the caller's values in the rest.
TEST_F(DragDropTest, DraggedInfoIsThePcmHardwareFieldsInTheDropTargetsOrder) {
    for (int type : {0, 1, 2}) {
        LoadStream(0, {"A", "B"}, type);
        Item().Reset();
        Item().SetDragged(1);
        DraggedParamInfo info{7, 7, 7, 7, 7, 7};
        Item().GetDraggedParamInfo(info);
        if (type == 0) {
            // FieldOf(1, k) is 200 + k, so the six expected values run from 200 to 205 and differ
            // from one another. Two fields swapped on the way would fail here.
            EXPECT_EQ(info.startWord, int(FieldOf(1, 1)));
            EXPECT_EQ(info.wordInterval, int(FieldOf(1, 4)));
            EXPECT_EQ(info.frameStop, int(FieldOf(1, 3)));
            EXPECT_EQ(info.frameInterval, int(FieldOf(1, 2)));
            EXPECT_EQ(info.startFrame, int(FieldOf(1, 0)));
            EXPECT_EQ(info.wordStop, int(FieldOf(1, 5)));
        } else {
            EXPECT_EQ(info.startWord, -1) << type;
            EXPECT_EQ(info.startFrame, -1) << type;
            EXPECT_EQ(info.wordInterval, 7) << type;
            EXPECT_EQ(info.frameStop, 7) << type;
            EXPECT_EQ(info.frameInterval, 7) << type;
            EXPECT_EQ(info.wordStop, 7) << type;
        }
    }
}

TEST_F(DragDropTest, MimeDataCarriesTheRecordTheDropTargetReads) {
    LoadStream(0, {"TEMP_1", "PRESS_2"});
    Item().SetDragged(1);
    std::unique_ptr<QMimeData> data = MakeParamDragMimeData(Item());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("application/x-orvane-pdbase-param"));
    EXPECT_EQ(data->text(), "PRESS_2");

    const std::optional<ParamDragRecord> record = ReadParamDragMimeData(*data);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Stream, 0u);
    EXPECT_EQ(record->ParamIndex, 1);
    EXPECT_EQ(record->DbaseType, 0u);
    // Asked of the item directly, so the record in the MIME data must agree with the item field by
    // field.
    DraggedParamInfo info;
    Item().GetDraggedParamInfo(info);
    EXPECT_EQ(record->StartWord, info.startWord);
    EXPECT_EQ(record->WordInterval, info.wordInterval);
    EXPECT_EQ(record->FrameStop, info.frameStop);
    EXPECT_EQ(record->FrameInterval, info.frameInterval);
    EXPECT_EQ(record->StartFrame, info.startFrame);
    EXPECT_EQ(record->WordStop, info.wordStop);
    // The record keeps the name padded with blanks to 18 characters, while the plain text of the
    // same drag has the blanks cut off.
    EXPECT_EQ(std::string(record->ParamName), "PRESS_2           ");
}

TEST_F(DragDropTest, NonPcmRecordHasNoStartAndZerosElsewhere) {
    LoadStream(0, {"BUSWORD"}, 2);
    Item().SetDragged(0);
    // The temporary MIME data lives until the end of this statement. That is long enough, because
    // the record comes back by value.
    const auto record = ReadParamDragMimeData(*MakeParamDragMimeData(Item()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->DbaseType, 2u);
    EXPECT_EQ(record->StartWord, -1);
    EXPECT_EQ(record->StartFrame, -1);
    // For this type the item writes the start word and start frame alone. The 0 shows that the
    // record's other fields do not carry stray values.
    EXPECT_EQ(record->WordInterval, 0);
    EXPECT_EQ(record->WordStop, 0);
}

TEST_F(DragDropTest, NoDraggedParameterMakesNoData) {
    LoadStream(0, {"A"});
    EXPECT_EQ(MakeParamDragMimeData(Item()), nullptr);
    // Index 1 is one past the single row, so a drag that is set but out of range gives a null
    // pointer just as no drag does.
    Item().SetDragged(1);
    EXPECT_EQ(MakeParamDragMimeData(Item()), nullptr);
}

TEST_F(DragDropTest, ForeignDropDataIsRefusedOrTerminated) {
    QMimeData text;
    text.setText("TEMP 1");
    EXPECT_FALSE(ReadParamDragMimeData(text));

    QMimeData shorter;
    // One byte less than a record is refused, so the reader does not copy beyond the end of the
    // data.
    shorter.setData(kParamDragMimeType, QByteArray(sizeof(ParamDragRecord) - 1, 'x'));
    EXPECT_FALSE(ReadParamDragMimeData(shorter));

    QMimeData unterminated;
    // Data of the full size is accepted, but it has no zero byte anywhere. The reader must put one
    // in the last place of ParamName, which makes the length the array's size less one.
    unterminated.setData(kParamDragMimeType, QByteArray(sizeof(ParamDragRecord), 'N'));
    const auto record = ReadParamDragMimeData(unterminated);
    ASSERT_TRUE(record);
    EXPECT_EQ(std::strlen(record->ParamName), sizeof record->ParamName - 1);
}

}  // namespace
}  // namespace screens::test
