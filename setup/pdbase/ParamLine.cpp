/*
 * Parses one tab-separated line of a parameter database into a ParamRecord. Columns hands out the
 * text from left to right, NumberColumns reads the unsigned columns in the form the file's version
 * uses, and ParseParamLine stores them field by field. No column is found by name or number: the
 * order of the calls is the format, so one call added, removed or moved shifts every field after
 * it. Missing columns are noted along the way and reported once at the end.
 */
#include "setup/pdbase/ParamLine.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/NumberText.h"
#include "common/TextEdit.h"
#include "setup/RecordText.h"
#include "setup/pdbase/FormulaOps.h"
#include "setup/pdbase/ParamTexts.h"
#include "setup/pdbase/PdbaseUpgrades.h"

namespace setup {

namespace {

// These ceilings apply to decimal columns; values from hexadecimal columns are stored as read.
constexpr std::int32_t kMaxLocation = 65535;
constexpr std::int32_t kMaxHardwareField = 1048575;
constexpr std::int32_t kMaxAccessCode = 255;

// The columns of a line, one after the other.
class Columns {
  public:
    explicit Columns(std::string_view line) : rest_(line) {}

    // The text up to the next tab; a missing tab marks the line bad.
    std::string_view Next() {
        const std::size_t tab = rest_.find('\t');
        if (tab == std::string_view::npos) {
            // The mark is never taken back, and the emptied rest makes every later call fail too,
            // so the caller can read on and test Ok once.
            ok_ = false;
            rest_ = {};
            return {};
        }
        const std::string_view column = rest_.substr(0, tab);
        rest_.remove_prefix(tab + 1);
        // One tab or two may separate columns: "A", two tabs, "B" gives A and B with nothing
        // between. An empty column in the two-tab form takes four tabs in a row, since each call
        // removes at most two.
        if (!rest_.empty() && rest_.front() == '\t') rest_.remove_prefix(1);
        return column;
    }

    // Whatever is left: the last column needs no tab after it.
    std::string_view Rest() {
        const std::string_view column = rest_;
        rest_ = {};
        return column;
    }

    bool Ok() const { return ok_; }

  private:
    std::string_view rest_;
    bool ok_ = true;
};

std::int32_t Int(std::string_view text) {
    std::int32_t value = 0;
    common::TextToInt(text, value);
    return value;
}

std::uint32_t Hex(std::string_view text) {
    std::uint32_t value = 0;
    common::TextToUInt(text, value, 16);
    return value;
}

double Double(std::string_view text) {
    double value = 0.0;
    common::TextToDouble(text, value);
    return value;
}

// How a file's version writes the unsigned columns.
class NumberColumns {
  public:
    // The same text means different numbers by version: "10" is 16 below version 25 and 10 from
    // there on.
    explicit NumberColumns(int version) : hex_(version < 25) {}

    std::uint32_t Clamped(std::string_view text, std::int32_t highest) const {
        // In decimal form the text is read as signed first, so a negative number becomes 0 instead
        // of a huge unsigned one, and 70000 with a ceiling of 65535 becomes 65535.
        return hex_ ? Hex(text) : static_cast<std::uint32_t>(std::clamp(Int(text), 0, highest));
    }

    std::int32_t Signed(std::string_view text) const {
        // Hexadecimal text carries a negative value as its 32-bit pattern: FFFFFFFF comes back as
        // -1.
        return hex_ ? static_cast<std::int32_t>(Hex(text)) : Int(text);
    }

    // A tag in range is a location; any other value means "not used".
    std::uint32_t Tag(std::string_view text) const {
        if (hex_) return Hex(text);
        const std::int32_t value = Int(text);
        // A negative tag must not be clamped to 0, because 0 is a valid location: -1 gives
        // kTagNotUsed. Tags in range but above kMaxLocation are held to it.
        return value >= 0 && value < static_cast<std::int32_t>(kTagNotUsed)
                   ? static_cast<std::uint32_t>(std::min(value, kMaxLocation))
                   : kTagNotUsed;
    }

  private:
    bool hex_;
};

// Fills the text with blanks on the right before storing it: a unit "V" at width 7 is stored with
// six blanks after it.
template <std::size_t N>
void SetPadded(char (&field)[N], std::string_view text, int width) {
    SetRecordText(field, common::PadRight(width, ' ', text));
}

}  // namespace

// Writes into the record as it goes, so after a false return the record holds a partly parsed line
// and should not be used. Fields outside the cleared range and not set below keep what the caller
// had in them.
bool ParseParamLine(std::string_view line, int version, ParamRecord& record) {
    // Everything from the names to the formula list comes from the line.
    std::memset(reinterpret_cast<char*>(&record) + offsetof(ParamRecord, ParamName), 0,
                offsetof(ParamRecord, Spare760) - offsetof(ParamRecord, ParamName));
    const NumberColumns numbers(version);
    Columns columns(line);

    // One call to Next per statement fixes the order in which the columns are consumed; two calls
    // in one argument list could run in either order.
    SetRecordText(record.WordName, MakeParamIdentifier(columns.Next()));
    SetRecordText(record.ParamName, MakeParamIdentifier(columns.Next()));
    record.CvtLocation = numbers.Clamped(columns.Next(), kMaxLocation);
    record.PttLocation = numbers.Clamped(columns.Next(), kMaxLocation);
    record.TagType = Int(columns.Next());
    SetPadded(record.UnitOfMeasure, columns.Next(), 7);
    // Padded to 32 characters first, so that the copy below has blanks to take where the text is
    // short.
    const std::string description = common::PadRight(32, ' ', columns.Next());
    std::memcpy(record.Description, description.data(), sizeof record.Description);
    record.Classification = Int(columns.Next());
    record.UpdateRateHz = Int(columns.Next());
    record.IsMsbFirst = static_cast<std::uint8_t>(Int(columns.Next()));
    record.Msb = static_cast<std::uint8_t>(Int(columns.Next()));
    record.Lsb = static_cast<std::uint8_t>(Int(columns.Next()));
    record.ParamNumBits = static_cast<std::uint8_t>(Int(columns.Next()));
    record.WordNumBits = static_cast<std::uint8_t>(Int(columns.Next()));
    const std::int32_t mode = Int(columns.Next());
    // An unknown mode falls back to 0 and is not limited to the nearest valid one: 7 gives 0, not
    // 4.
    record.ZozivazaProcessMode = mode >= 0 && mode <= 4 ? static_cast<std::uint32_t>(mode) : 0;
    record.DataFormat = Int(columns.Next());
    record.SpecialProcess = Int(columns.Next());
    SetRecordText(record.ModeParamName, MakeParamIdentifier(columns.Next()));
    record.ModeTag = numbers.Tag(columns.Next());
    record.ModeMask = numbers.Signed(columns.Next());
    // Lines below version 7 have no such column, so calling Next for them would take the time
    // parameter's name.
    if (version >= 7) record.ModeFunction = Int(columns.Next());
    SetRecordText(record.TimeParamName, MakeParamIdentifier(columns.Next()));
    record.TimeTag = numbers.Tag(columns.Next());
    SetRecordText(record.SecondTagName, MakeParamIdentifier(columns.Next()));
    record.SecondTag = numbers.Tag(columns.Next());
    record.LookupTableNumber = Int(columns.Next());
    record.Euc = Double(columns.Next());
    record.PlusB = Double(columns.Next());
    for (auto i = 0; i < 8; ++i) {
        record.HardwareField[i] = numbers.Clamped(columns.Next(), kMaxHardwareField);
    }
    const std::string_view formula = columns.Next();
    BuildFormulaOpList(formula, record.Formula);
    // The text is kept only when it yields at least one operation, so a formula such as "ROR 3",
    // which gives none, is not stored.
    if (record.Formula.Count > 0) SetRecordText(record.PreprocessedFormula, formula);
    record.AccessCode = AccessCodeMaskToSet(numbers.Clamped(columns.Next(), kMaxAccessCode));
    record.DefaultMaxDisplay = Double(columns.Next());
    // Version 5 lines end at this column, so it is taken with Rest, which needs no closing tab. In
    // the other versions the eighth Future value is the last column and gets the same treatment.
    if (version == 5) {
        // The last column; the display label repeats it.
        const std::string_view last = columns.Rest();
        record.DefaultMinDisplay = Double(last);
        SetPadded(record.DisplayLabel, last, kParamIdentifierLength);
    } else {
        record.DefaultMinDisplay = Double(columns.Next());
        SetPadded(record.DisplayLabel, columns.Next(), kParamIdentifierLength);
        record.StreamPart = numbers.Signed(columns.Next());
        for (auto i = 0; i < 4; ++i) record.UserDefI[i] = numbers.Signed(columns.Next());
        for (auto i = 0; i < 4; ++i) record.UserDefD[i] = Double(columns.Next());
        for (auto i = 0; i < 7; ++i) record.Future[i] = Double(columns.Next());
        record.Future[7] = Double(columns.Rest());
    }
    if (!columns.Ok()) return false;

    // The column had to be consumed above to keep the later ones in step, but below version 9 its
    // value is discarded. Versions 9 to 14 go through the tag type rule, and from 15 on the record
    // stays as parsed.
    if (version < 9) {
        record.SpecialProcess = 0;
    } else if (version < 15) {
        ApplyOldTagTypeRule(record);
    }
    return true;
}

}  // namespace setup
