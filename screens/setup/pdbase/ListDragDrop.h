#pragma once

// The program's drag item: which parameter of which stream's database is
// being dragged from the parameter popup. Drop targets ask it whether a drop
// comes from the popup's grid and what the parameter's hardware place is.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>

namespace screens {

// The class name of the popup's grids: only a drag from one is a parameter.
inline constexpr std::string_view kStringGridClassName = "TStringGrid";

// A parameter's PCM place as a drop target uses it.
struct DraggedParamInfo {
    std::int32_t startWord = 0;
    std::int32_t wordInterval = 0;
    std::int32_t frameStop = 0;
    std::int32_t frameInterval = 0;
    std::int32_t startFrame = 0;
    std::int32_t wordStop = 0;
};

class listdragdropinfoclass {
  public:
    listdragdropinfoclass(void* owner, void* source);
    ~listdragdropinfoclass();
    listdragdropinfoclass(const listdragdropinfoclass&) = delete;
    listdragdropinfoclass& operator=(const listdragdropinfoclass&) = delete;

    // Not dragging, no parameter, stream 0.
    void Reset();
    // Dragging the parameter at the index; the stream stays.
    void SetDragged(std::int32_t index);

    // True when a parameter of the stream's database is being dragged and the
    // drag's source is a "TStringGrid".
    bool IsStringGridDragSource(std::string_view sourceClassName) const;

    // The dragged parameter's hardware fields 1, 4, 3, 2, 0 and 5 when one of
    // a PCM database is being dragged. Otherwise start word and start frame
    // become -1 and the other four keep what the caller set.
    void GetDraggedParamInfo(DraggedParamInfo& info) const;

    bool Dragging() const { return dragging_; }
    std::int32_t ParamIndex() const { return paramIndex_; }
    std::uint32_t Stream() const { return stream_; }
    void* Owner() const { return owner_; }
    void* Source() const { return source_; }

  private:
    bool HasDraggedParam() const;

    void* owner_;
    void* source_;
    bool dragging_ = false;
    std::int32_t paramIndex_ = -1;
    std::uint32_t stream_ = 0;
};

// Made at start-up and freed at the end by the main window.
extern std::unique_ptr<listdragdropinfoclass> __gListDragDrop;
void CreateListDragDrop(void* owner);
void FreeListDragDrop();

}  // namespace screens
