/*
 * Holds the state of the one parameter drag and looks the parameter up when a drop target asks.
 * SetDragged begins the state and Reset ends it. Only an index is kept, not the record, so the
 * queries go through HasDraggedParam before they touch the database.
 */
#include "screens/setup/pdbase/ListDragDrop.h"

#include "setup/pdbase/ParamDatabase.h"

namespace screens {

std::unique_ptr<listdragdropinfoclass> __gListDragDrop;

void CreateListDragDrop(void* owner) {
    // A second call frees the earlier item, so pointers taken from it must not be kept.
    __gListDragDrop = std::make_unique<listdragdropinfoclass>(owner, nullptr);
}

void FreeListDragDrop() { __gListDragDrop.reset(); }

listdragdropinfoclass::listdragdropinfoclass(void* owner, void* source)
    : owner_(owner), source_(source) {
    Reset();
}

listdragdropinfoclass::~listdragdropinfoclass() { Reset(); }

void listdragdropinfoclass::Reset() {
    dragging_ = false;
    paramIndex_ = -1;
    stream_ = 0;
}

// The stream is written by Reset alone, which makes it 0, so the index is looked up in the first
// database.
void listdragdropinfoclass::SetDragged(std::int32_t index) {
    dragging_ = true;
    paramIndex_ = index;
}

// The database may have been reloaded since the drag began, so the index is
// checked against what it holds now.
bool listdragdropinfoclass::HasDraggedParam() const {
    if (!dragging_ || paramIndex_ < 0 || stream_ >= setup::__gPDbaseAry.size()) return false;
    const setup::pdbaseclass* database = setup::__gPDbaseAry[stream_].get();
    // A slot of the array may hold no database, which counts as no parameter.
    return database != nullptr && paramIndex_ < database->ParamCount();
}

bool listdragdropinfoclass::IsStringGridDragSource(std::string_view sourceClassName) const {
    return sourceClassName == kStringGridClassName && HasDraggedParam();
}

void listdragdropinfoclass::GetDraggedParamInfo(DraggedParamInfo& info) const {
    if (HasDraggedParam()) {
        const setup::pdbaseclass& database = *setup::__gPDbaseAry[stream_];
        const setup::ParamRecord* record = database.Record(paramIndex_);
        // The hardware fields are read as a PCM place for database type 0 only; another type or a
        // missing record falls through to the -1 starts below, by which the caller can tell that
        // there is no place.
        if (record != nullptr && database.Header().eDbaseType == 0) {
            const auto field = [record](int i) {
                return static_cast<std::int32_t>(record->HardwareField[i]);
            };
            info.startWord = field(1);
            info.wordInterval = field(4);
            info.frameStop = field(3);
            info.frameInterval = field(2);
            info.startFrame = field(0);
            info.wordStop = field(5);
            return;
        }
    }
    info.startWord = -1;
    info.startFrame = -1;
}

}  // namespace screens
