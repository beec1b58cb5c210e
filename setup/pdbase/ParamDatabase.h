#pragma once

// A stream's parameter (tag) database: the header, the parameters in file
// order and the lookup tables, loaded from the text file or its record twin.
// Read and loaded on the main thread only; it has no lock.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "setup/pdbase/LookupTables.h"
#include "setup/pdbase/ParamRecord.h"
#include "setup/pdbase/ParamTable.h"
#include "setup/pdbase/PdbaseHeader.h"

namespace setup {

inline constexpr int kPdbaseCount = 8;

class pdbaseclass {
  public:
    explicit pdbaseclass(std::uint32_t index);
    pdbaseclass(const pdbaseclass&) = delete;
    pdbaseclass& operator=(const pdbaseclass&) = delete;

    // Frees the records, zeroes the header and forgets the file name; the
    // lookup tables stay until the next load replaces them.
    void Clear();

    // Clear, remember the name, Load.
    void LoadFromFile(std::uint32_t stream, const std::string& fileName);

    // Loads the remembered file: from its record twin when the twin's version
    // is 0.0 or 7.0 to 26.0, else from the text file; then the lookup-table
    // file the header names, from the same folder. Failures are logged.
    void Load(std::uint32_t stream);

    // The record whose "Parameter Name" equals the name, spaces ignored (the
    // first in file order when several do); -1 when none.
    std::int32_t FindParamExact(std::string_view name) const;

    // The first record in file order whose name, without spaces, begins with
    // the text without spaces; -1 when none.
    std::int32_t FindParamPrefix(std::string_view text) const;

    std::uint32_t Index() const { return index_; }
    const std::string& FileName() const { return fileName_; }
    const PdbaseHeader& Header() const { return header_; }
    std::int32_t ParamCount() const { return records_.Count(); }
    std::int32_t WordCount() const { return records_.WordCount(); }
    const ParamRecord* Record(std::int32_t index) const { return records_.At(index); }
    const LutTables& Luts() const { return luts_; }

  private:
    // A name without its spaces (at most the field's 19 bytes) and its record.
    struct NameKey {
        std::string_view Text() const { return {text, length}; }
        char text[19];
        std::uint8_t length;
        std::int32_t index;
    };

    void IndexNames();
    std::string LutFileName() const;

    std::uint32_t index_;
    std::string fileName_;
    PdbaseHeader header_{};
    ParamTable records_;
    LutTables luts_;
    // The names sorted once after each load, so that the binary searches
    // find every record whatever order the file kept.
    std::vector<NameKey> byName_;
};

// The 12 display slots of a record's 8 hardware fields: 0-5 PCM (frame start,
// word start, frame interval, frame stop, word interval, word stop), 6-10 bus
// (bus, RT, message or subaddress, word number, T/R bit), 11 always 0.
std::array<std::uint32_t, 12> GetHardwareFieldsForDisplay(
    std::uint32_t dbaseType, const std::array<std::uint32_t, 8>& fields);
std::array<std::uint32_t, 12> GetHardwareFieldsForDisplay(std::uint32_t dbaseType,
                                                          const ParamRecord& record);

// The program's databases, one a stream, made at start-up and freed at the
// end by the main window.
extern std::array<std::unique_ptr<pdbaseclass>, kPdbaseCount> __gPDbaseAry;
void CreatePDbaseAry();
void FreePDbaseAry();

}  // namespace setup
