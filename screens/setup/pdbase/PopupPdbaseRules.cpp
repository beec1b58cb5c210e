/*
 * Builds the popup's texts, runs its two name searches and fills the quick-view list, without
 * touching a widget. Record fields become strings through small formatters, and the place text
 * goes into the caption. The searches and the list accept a null database and then report no row
 * or an empty list. The list alone keeps state between calls.
 */
#include "screens/setup/pdbase/PopupPdbaseRules.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/TextEdit.h"
#include "setup/RecordText.h"
#include "setup/pdbase/ParamTexts.h"
#include "setup/pdbase/PdbaseNames.h"

namespace screens {

namespace {

std::string Whole(std::uint32_t value) { return std::to_string(value); }

// A double as the program writes one: shortest form, no trailing zeros.
std::string Decimal(double value) {
    // to_chars, not printf: the decimal point stays '.' whatever the locale.
    char text[32];
    // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads 0.3. No terminator is
    // written, hence the string is cut at the returned end.
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr;
    return std::string(text, end);
}

// A label and the index of the display slot whose value follows it.
struct PlacePart {
    const char* label;
    int slot;
};

// PCM: frame start, word start, frame interval, word interval. Bus databases:
// bus, RT, message or subaddress, word, T/R bit.
constexpr PlacePart kPcmPlace[] = {{"Fr ", 0}, {"Wd ", 1}, {"Fr Int ", 2}, {"Wd Int ", 4}};
// Both bus tables read slots 6 to 10; they differ in the label of slot 8.
constexpr PlacePart kChapter8Place[] = {
    {"Bus ", 6}, {"RT ", 7}, {"Msg ", 8}, {"WD ", 9}, {"T/R ", 10}};
constexpr PlacePart k1553Place[] = {{"Bus ", 6}, {"RT ", 7}, {"SA ", 8}, {"WD ", 9}, {"T/R ", 10}};

// Two spaces follow each part, the last one too. PCM slots 0, 1, 2 and 4 holding 1, 2, 1 and 64
// give "Fr 1  Wd 2  Fr Int 1  Wd Int 64  ".
template <std::size_t N>
std::string Place(const PlacePart (&parts)[N], const std::array<std::uint32_t, 12>& slots) {
    std::string text;
    for (const PlacePart& part : parts) text += part.label + Whole(slots[part.slot]) + "  ";
    return text;
}

}  // namespace

std::string PlaceText(std::uint32_t dbaseType, const std::array<std::uint32_t, 12>& slots) {
    switch (dbaseType) {
        case 0:
            return Place(kPcmPlace, slots);
        case 1:
            return Place(kChapter8Place, slots);
        case 2:
            return Place(k1553Place, slots);
        default:
            return {};
    }
}

ParamInfoTexts MakeParamInfoTexts(std::uint32_t dbaseType, const setup::ParamRecord& record) {
    ParamInfoTexts texts;
    texts.msb = Whole(record.Msb);
    texts.lsb = Whole(record.Lsb);
    texts.numBits = Whole(record.ParamNumBits);
    texts.dataFormat = std::string(setup::NameOf(setup::DataFormatNames(), record.DataFormat));
    texts.specialSolve =
        std::string(setup::NameOf(setup::SpecialProcessNames(), record.SpecialProcess));
    texts.euc = Decimal(record.Euc);
    texts.plusB = Decimal(record.PlusB);
    const std::string name = common::RemoveChar(' ', setup::RecordText(record.ParamName));
    texts.caption = "Param Info : " + name + " ( " +
                    PlaceText(dbaseType, setup::GetHardwareFieldsForDisplay(dbaseType, record)) +
                    " )";
    return texts;
}

std::array<std::string, 2> ParamRowTexts(const setup::ParamRecord& record) {
    return {std::string(setup::RecordText(record.ParamName)),
            std::string(setup::RecordText(record.Description))};
}

FindResult FindTypedName(const setup::pdbaseclass* database, std::string_view typed) {
    // The text is set before the search, so the box gets the identifier even when nothing is
    // found.
    FindResult result{setup::MakeParamIdentifier(typed), -1};
    if (database != nullptr) result.row = database->FindParamExact(result.text);
    return result;
}

std::int32_t FindTypedPrefix(const setup::pdbaseclass* database, std::string_view typed) {
    if (database == nullptr) return -1;
    return database->FindParamPrefix(common::RemoveChar(' ', setup::MakeParamIdentifier(typed)));
}

std::string NotFoundMessage(std::string_view text) {
    return "The parameter " + std::string(text) + " Not found..check spelling";
}

void QuickViewList::Update(int appState, int tab, const setup::pdbaseclass* database, int topRow,
                           int visibleRows) {
    // Any refusal here leaves the old list as it was.
    if (appState != kAppStateProjectLoaded || busy_ || tab < 0 || tab >= kPopupTabCount) return;
    busy_ = true;
    const int rowCount = database != nullptr ? database->ParamCount() : 0;
    if (rowCount < 1) {
        names_[tab][0].clear();
        descriptions_[tab][0].clear();
        count_ = 0;
    } else {
        const int first = std::clamp(topRow, 0, rowCount);
        // The nearest of three limits ends the list: visible rows, database end, capacity. Top row
        // 90 with 20 visible of 100 gives min(110, 100, 154) = 100, so ten names. Slots past
        // count_ keep older texts, and count_ is shared by the tabs, so it belongs to the tab
        // updated last.
        const int end = std::min({first + std::max(visibleRows, 0), rowCount, first + kRows});
        count_ = 0;
        for (int row = first; row < end; ++row, ++count_) {
            const auto texts = ParamRowTexts(*database->Record(row));
            names_[tab][count_] = texts[0];
            descriptions_[tab][count_] = texts[1];
        }
    }
    busy_ = false;
}

}  // namespace screens
