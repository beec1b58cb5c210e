#pragma once

// What a parameter dragged from the popup carries to another window: one
// ParamDragRecord under the MIME type "application/x-orvane-pdbase-param",
// with the parameter's name as plain text beside it for targets that only
// take text. Made from the drag item when the drag starts, so a drop target
// gets the same values as the drag item gives while the drag lasts.

#include <QByteArray>
#include <QMimeData>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "screens/setup/pdbase/ListDragDrop.h"

namespace screens {

inline constexpr char kParamDragMimeType[] = "application/x-orvane-pdbase-param";

// Little-endian, packed; the layout is fixed by the checks below.
#pragma pack(push, 1)
struct ParamDragRecord {
    std::uint32_t Stream;     // 0..7, the database in __gPDbaseAry
    std::int32_t ParamIndex;  // in file order
    std::uint32_t DbaseType;  // the database's eDbaseType: 0 PCM, 1 CHAPTER 8, 2 1553
    std::int32_t StartWord;   // -1 when the database is not PCM
    std::int32_t WordInterval;
    std::int32_t FrameStop;
    std::int32_t FrameInterval;
    std::int32_t StartFrame;  // -1 when the database is not PCM
    std::int32_t WordStop;
    char ParamName[19];  // "Parameter Name", always terminated
    std::uint8_t Spare;
};
#pragma pack(pop)

static_assert(sizeof(ParamDragRecord) == 56);
static_assert(offsetof(ParamDragRecord, Stream) == 0);
static_assert(offsetof(ParamDragRecord, ParamIndex) == 4);
static_assert(offsetof(ParamDragRecord, DbaseType) == 8);
static_assert(offsetof(ParamDragRecord, StartWord) == 12);
static_assert(offsetof(ParamDragRecord, WordInterval) == 16);
static_assert(offsetof(ParamDragRecord, FrameStop) == 20);
static_assert(offsetof(ParamDragRecord, FrameInterval) == 24);
static_assert(offsetof(ParamDragRecord, StartFrame) == 28);
static_assert(offsetof(ParamDragRecord, WordStop) == 32);
static_assert(offsetof(ParamDragRecord, ParamName) == 36);
static_assert(offsetof(ParamDragRecord, Spare) == 55);

// The record of the item's dragged parameter; nothing when it drags none
// that its stream's database holds. Non-PCM places read as in
// GetDraggedParamInfo: start word and start frame -1, the rest 0.
std::optional<ParamDragRecord> MakeParamDragRecord(const listdragdropinfoclass& item);

// The drag's data; nullptr when the item drags no parameter.
std::unique_ptr<QMimeData> MakeParamDragMimeData(const listdragdropinfoclass& item);

// The record a drop carries; nothing when the data holds no record of ours
// (another type, or bytes of another size).
std::optional<ParamDragRecord> ReadParamDragMimeData(const QMimeData& data);

}  // namespace screens
