/*
 * Turns the parameter a drag item carries into a fixed-size record, packs it as MIME data, and
 * reads it back on the drop side. MakeParamDragMimeData builds on MakeParamDragRecord and passes
 * its refusal on as a null pointer. ReadParamDragMimeData is the reverse step and needs no drag
 * item.
 */
#include "screens/setup/pdbase/ParamDragData.h"

#include <QString>
#include <cstring>

#include "setup/RecordText.h"
#include "setup/pdbase/ParamDatabase.h"

namespace screens {

std::optional<ParamDragRecord> MakeParamDragRecord(const listdragdropinfoclass& item) {
    // This test must come first: the lines below dereference the stream's database and the
    // parameter's record without a check of their own.
    if (!item.IsStringGridDragSource(kStringGridClassName)) return std::nullopt;
    const setup::pdbaseclass& database = *setup::__gPDbaseAry[item.Stream()];
    DraggedParamInfo info;
    item.GetDraggedParamInfo(info);

    // Zeroed whole because all 56 bytes are copied out raw, Spare and the name's tail included.
    ParamDragRecord record{};
    record.Stream = item.Stream();
    record.ParamIndex = item.ParamIndex();
    record.DbaseType = database.Header().eDbaseType;
    record.StartWord = info.startWord;
    record.WordInterval = info.wordInterval;
    record.FrameStop = info.frameStop;
    record.FrameInterval = info.frameInterval;
    record.StartFrame = info.startFrame;
    record.WordStop = info.wordStop;
    setup::SetRecordText(record.ParamName,
                         setup::RecordText(database.Record(item.ParamIndex())->ParamName));
    return record;
}

std::unique_ptr<QMimeData> MakeParamDragMimeData(const listdragdropinfoclass& item) {
    const std::optional<ParamDragRecord> record = MakeParamDragRecord(item);
    if (!record) return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setData(kParamDragMimeType,
                  QByteArray(reinterpret_cast<const char*>(&*record), sizeof *record));
    data->setText(QString::fromLatin1(record->ParamName).trimmed());
    return data;
}

std::optional<ParamDragRecord> ReadParamDragMimeData(const QMimeData& data) {
    const QByteArray bytes = data.data(kParamDragMimeType);
    // Data without our type gives an empty array, so its size 0 fails here too.
    if (bytes.size() != static_cast<qsizetype>(sizeof(ParamDragRecord))) return std::nullopt;
    ParamDragRecord record;
    std::memcpy(&record, bytes.constData(), sizeof record);
    // Another program may have put the bytes there.
    record.ParamName[sizeof record.ParamName - 1] = '\0';
    return record;
}

}  // namespace screens
