/*
 * Holds the parameter databases and answers lookups by name. A load picks the record twin or the
 * text file, fills the header and records, reads the lookup tables named by that header, and
 * finally builds a sorted name index. Both searches use only that index, so it must be rebuilt
 * whenever the records change. The display functions are separate and merely rearrange a record's
 * hardware fields by database type.
 */
#include "setup/pdbase/ParamDatabase.h"

#include <algorithm>
#include <cstring>

#include "common/ProgramLog.h"
#include "common/TextEdit.h"
#include "platform/Paths.h"
#include "setup/RecordText.h"
#include "setup/pdbase/ParamTexts.h"
#include "setup/pdbase/PdbaseFiles.h"
#include "setup/pdbase/PdbaseRecordFile.h"
#include "setup/pdbase/PdbaseTextFile.h"
#include "setup/pdbase/PdbaseUpgrades.h"

namespace setup {

// The slots are null until CreatePDbaseAry runs and again after FreePDbaseAry.
std::array<std::unique_ptr<pdbaseclass>, kPdbaseCount> __gPDbaseAry;

namespace {

// Orders by name, then by record index, so among equal names the first in file order comes first.
// The lower-bound search in FindParamExact depends on that tie-break.
bool KeyLess(std::string_view a, std::int32_t ia, std::string_view b, std::int32_t ib) {
    const int order = a.compare(b);
    return order != 0 ? order < 0 : ia < ib;
}

}  // namespace

pdbaseclass::pdbaseclass(std::uint32_t index) : index_(index) {}

void pdbaseclass::Clear() {
    records_.Clear();
    byName_.clear();
    header_ = PdbaseHeader{};
    fileName_.clear();
}

void pdbaseclass::LoadFromFile(std::uint32_t stream, const std::string& fileName) {
    Clear();
    fileName_ = fileName;
    Load(stream);
}

void pdbaseclass::Load(std::uint32_t stream) {
    // Old contents go before the file is looked at, so a failed load does not leave the previous
    // parameters in place. The file name stays, which lets Load be called again for the same file.
    records_.Clear();
    byName_.clear();
    header_ = PdbaseHeader{};

    bool fromRecords = false;
    const std::string twin = ResolvePdbaseFileName(fileName_);
    if (!twin.empty() && platform::FileExists(twin)) {
        // A separate header for the probe keeps header_ zeroed if the twin turns out to be
        // unusable and the text file is read instead.
        PdbaseHeader twinHeader{};
        if (ReadPdbaseHeaderBytes(twin, twinHeader)) {
            fromRecords = IsRecordFileVersion(twinHeader.FileVersion);
        } else {
            common::LogInfo("  loadfromfilepdbasebinary SKIPPED..NO WHOLE HEADER IN " + twin,
                            kPdbaseLogCode, false);
        }
    }
    if (fromRecords) {
        loadfromfilepdbasebinary(stream, fileName_, header_, records_);
    } else {
        loadfromasciifilepdbase(stream, fileName_, header_, records_);
    }
    FinishLoadedHeader(header_);
    // Needs the loaded header, because the table file's name comes from it.
    LoadLutFile(LutFileName(), luts_);
    luts_.count = std::min(luts_.count, kMaxLutTables);
    // Comes last because the keys hold positions in the finished record list.
    IndexNames();
}

std::string pdbaseclass::LutFileName() const {
    // Accepts either slash as the end of the folder: "C:\data\tags.txt" with the header name "CAL"
    // gives "C:\data\CAL.LUT".
    const std::size_t slash = fileName_.find_last_of("\\/");
    const std::string folder =
        slash == std::string::npos ? std::string() : fileName_.substr(0, slash);
    return folder + "\\" + std::string(RecordText(header_.cLutFileName)) + ".LUT";
}

void pdbaseclass::IndexNames() {
    byName_.resize(static_cast<std::size_t>(records_.Count()));
    for (std::int32_t i = 0; i < records_.Count(); ++i) {
        NameKey& key = byName_[i];
        key.length = 0;
        for (char c : RecordText(records_.At(i)->ParamName)) {
            // Spaces are dropped here just as the searches drop them from their argument, so "AIR
            // SPEED" and "AIRSPEED" match. The text has no closing zero; its end is known only
            // from length.
            if (c != ' ') key.text[key.length++] = c;
        }
        key.index = i;
    }
    std::sort(byName_.begin(), byName_.end(), [](const NameKey& a, const NameKey& b) {
        return KeyLess(a.Text(), a.index, b.Text(), b.index);
    });
}

std::int32_t pdbaseclass::FindParamExact(std::string_view name) const {
    const std::string key = common::RemoveChar(' ', name);
    const auto found = std::lower_bound(
        byName_.begin(), byName_.end(), key,
        [](const NameKey& entry, const std::string& k) { return entry.Text() < k; });
    // The bound may be a later name or the end, so equality is checked. If records 4 and 9 share
    // the name, the bound is 4.
    return found != byName_.end() && found->Text() == key ? found->index : -1;
}

std::int32_t pdbaseclass::FindParamPrefix(std::string_view text) const {
    const std::string key = common::RemoveChar(' ', text);
    auto entry =
        std::lower_bound(byName_.begin(), byName_.end(), key,
                         [](const NameKey& e, const std::string& k) { return e.Text() < k; });
    std::int32_t first = -1;
    // Names sharing a prefix stand together in the sorted index, but not in file order, so the
    // whole run is scanned for the lowest record. With "ALPHA" at 7 and "ALT" at 2, "AL" gives 2.
    // An empty text matches every name and gives record 0 if there are any.
    for (; entry != byName_.end() && entry->Text().starts_with(key); ++entry) {
        if (first < 0 || entry->index < first) first = entry->index;
    }
    return first;
}

std::array<std::uint32_t, 12> GetHardwareFieldsForDisplay(
    std::uint32_t dbaseType, const std::array<std::uint32_t, 8>& fields) {
    // Slots a type does not use stay 0, and an unknown type gives all zeros. For type 1, fields 1
    // to 8 in order come out as 1, 2, 0, 0, 0, 0, 3, 4, 5, 6, 7, 0; type 2 differs only in having
    // 0 in the first two slots.
    std::array<std::uint32_t, 12> slots{};
    switch (dbaseType) {
        case 0:  // PCM
            std::copy_n(fields.begin(), 6, slots.begin());
            break;
        case 1:  // Chapter 8 keeps its start frame and word
            slots[0] = fields[0];
            slots[1] = fields[1];
            [[fallthrough]];
        case 2:  // 1553
            std::copy_n(fields.begin() + 2, 5, slots.begin() + 6);
            break;
        default:
            break;
    }
    return slots;
}

std::array<std::uint32_t, 12> GetHardwareFieldsForDisplay(std::uint32_t dbaseType,
                                                          const ParamRecord& record) {
    std::array<std::uint32_t, 8> fields;
    // Copied as bytes by offset, so the fields need no particular alignment inside the record.
    std::memcpy(fields.data(),
                reinterpret_cast<const char*>(&record) + offsetof(ParamRecord, HardwareField),
                sizeof fields);
    return GetHardwareFieldsForDisplay(dbaseType, fields);
}

void CreatePDbaseAry() {
    for (std::uint32_t i = 0; i < kPdbaseCount; ++i) {
        // Replacing a slot destroys the database it held, along with any record pointers taken
        // from it.
        __gPDbaseAry[i] = std::make_unique<pdbaseclass>(i);
    }
}

void FreePDbaseAry() {
    for (auto& database : __gPDbaseAry) database.reset();
}

}  // namespace setup
