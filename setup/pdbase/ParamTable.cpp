/*
 * Keeps the records in an array of 65,536 pointer slots allocated once, so adding never moves
 * earlier entries, and tracks the highest CVT location as they arrive.
 */
#include "setup/pdbase/ParamTable.h"

#include <algorithm>
#include <limits>

#include "common/LibGlobals.h"
#include "platform/UiHooks.h"

namespace setup {

ParamTable::ParamTable() : records_(std::make_unique<std::unique_ptr<ParamRecord>[]>(kMaxParams)) {}

void ParamTable::Clear() {
    for (std::int32_t i = 0; i < count_; ++i) records_[i].reset();
    count_ = 0;
    // Minus one makes WordCount come out as 0 for the empty table.
    highestCvt_ = -1;
}

bool ParamTable::Add(std::unique_ptr<ParamRecord> record) {
    if (Full()) return false;
    highestCvt_ = std::max<std::int64_t>(highestCvt_, record->CvtLocation);
    records_[count_++] = std::move(record);
    return true;
}

std::int32_t ParamTable::WordCount() const {
    // The sum is made in 64 bits: location 4294967295 gives 4294967296, which is then cut to
    // 2147483647.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(highestCvt_ + 1, std::numeric_limits<std::int32_t>::max()));
}

const ParamRecord* ParamTable::At(std::int32_t index) const {
    return index >= 0 && index < count_ ? records_[index].get() : nullptr;
}

bool ReportLoadProgress(std::uint32_t stream, std::int32_t count) {
    const platform::Handle window = common::KelLibGlobals.mainWindow;
    if (count % kProgressInterval != 0 || window == 0) return false;
    platform::SendWindowMessage(window, WM_PDBASE_PROGRESS, stream, count);
    return true;
}

}  // namespace setup
