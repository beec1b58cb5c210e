#pragma once

// The loaded records of a database in file order, and the load's progress
// message to the main window.

#include <array>
#include <cstdint>
#include <memory>

#include "setup/pdbase/ParamRecord.h"

namespace setup {

inline constexpr std::int32_t kMaxParams = 65536;

// Sent to the main window after every 100th record of either loader (only when
// the program has a main window): WParam the stream, LParam the records so far.
inline constexpr std::uint32_t WM_PDBASE_PROGRESS = 0x8002;
inline constexpr std::int32_t kProgressInterval = 100;

class ParamTable {
  public:
    ParamTable();
    ParamTable(const ParamTable&) = delete;
    ParamTable& operator=(const ParamTable&) = delete;

    void Clear();

    // False, leaving the table as it is, once it holds 65,536 records.
    bool Add(std::unique_ptr<ParamRecord> record);
    bool Full() const { return count_ == kMaxParams; }

    std::int32_t Count() const { return count_; }
    // Highest "CVT Location" + 1, 0 when empty (at most the largest i32).
    std::int32_t WordCount() const;
    // Null at and beyond Count().
    const ParamRecord* At(std::int32_t index) const;

  private:
    std::unique_ptr<std::unique_ptr<ParamRecord>[]> records_;
    std::int32_t count_ = 0;
    std::int64_t highestCvt_ = -1;
};

// Sends WM_PDBASE_PROGRESS when the count is a multiple of 100 and the
// program has a main window; true when it was sent.
bool ReportLoadProgress(std::uint32_t stream, std::int32_t count);

}  // namespace setup
