#pragma once

// The parameter popup's rules without its window: the texts of the selected
// parameter, the searches of the Find box and the quick-view list.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app/ControllerCommand.h"
#include "setup/pdbase/ParamDatabase.h"

namespace screens {

inline constexpr int kPopupTabCount = setup::kPdbaseCount;
inline constexpr char kPopupCaption[] = "Parameter Database";

// The application state in which the quick-view list is kept up to date.
inline constexpr int kAppStateProjectLoaded = core::app::kAppProjectLoaded;

// The texts the info panel and the caption show for a parameter.
struct ParamInfoTexts {
    std::string msb, lsb, numBits, dataFormat, specialSolve, euc, plusB;
    std::string caption;  // "Param Info : NAME ( Fr 1  Wd 2  ... )"
};

// The hardware place of a record as the caption shows it, by database type
// (0 PCM, 1 CHAPTER 8, 2 1553); display slots as GetHardwareFieldsForDisplay.
std::string PlaceText(std::uint32_t dbaseType, const std::array<std::uint32_t, 12>& slots);

ParamInfoTexts MakeParamInfoTexts(std::uint32_t dbaseType, const setup::ParamRecord& record);

// A grid row's two cells: "Parameter Name" and "Parameter Description".
std::array<std::string, 2> ParamRowTexts(const setup::ParamRecord& record);

// A search of the Find box: the text to show in the box and the record
// found (-1 for none).
struct FindResult {
    std::string text;
    std::int32_t row = -1;
};

// "Find It": the typed text as a stored name (18 characters), searched whole.
FindResult FindTypedName(const setup::pdbaseclass* database, std::string_view typed);

// While typing: the first record whose name begins with the typed text made
// an identifier, spaces dropped. The box keeps what was typed.
std::int32_t FindTypedPrefix(const setup::pdbaseclass* database, std::string_view typed);

// The box "Find It" shows for a name it did not find.
std::string NotFoundMessage(std::string_view text);

// The names and descriptions of the parameters visible in each tab's grid,
// for a reader elsewhere in the program.
class QuickViewList {
  public:
    static constexpr int kRows = 64;

    // Refills the tab's list from the grid's top row for the visible rows,
    // only while a project is loaded and no update runs.
    void Update(int appState, int tab, const setup::pdbaseclass* database, int topRow,
                int visibleRows);

    int Count() const { return count_; }
    const std::string& Name(int tab, int row) const { return names_[tab][row]; }
    const std::string& Description(int tab, int row) const { return descriptions_[tab][row]; }

  private:
    bool busy_ = false;
    int count_ = 0;
    std::array<std::array<std::string, kRows>, kPopupTabCount> names_;
    std::array<std::array<std::string, kRows>, kPopupTabCount> descriptions_;
};

}  // namespace screens
