/*
 * Loads a record file: the header is read whole and upgraded when older than the current version,
 * then records are read one at a time until the file ends or the table is full. FixRecord adjusts
 * each record before the table takes it over. Failures are logged rather than returned, and
 * records are added to whatever the table already holds.
 */
#include "setup/pdbase/PdbaseRecordFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/ProgramLog.h"
#include "setup/RecordText.h"
#include "setup/pdbase/FormulaOps.h"
#include "setup/pdbase/ParamTexts.h"
#include "setup/pdbase/PdbaseFiles.h"
#include "setup/pdbase/PdbaseUpgrades.h"

namespace setup {

namespace {

constexpr char kLoader[] = "  loadfromfilepdbasebinary";

// Texts are terminated first, so the formula text holds a zero before the operation list is built
// from it.
void FixRecord(ParamRecord& record, const PdbaseHeader& header, std::uint32_t stream) {
    const double version = header.FileVersion;
    TerminateTexts(record);
    if (version < 9.0) record.SpecialProcess = 0;
    BuildFormulaOpList(RecordText(record.PreprocessedFormula), record.Formula);
    FinishLoadedRecord(record, stream);
    // For CHAPTER 8 and 1553 the start frame, start word and spare field are cleared, whatever the
    // file holds.
    if (header.eDbaseType == 1 || header.eDbaseType == 2) {
        record.HardwareField[0] = 0;
        record.HardwareField[1] = 0;
        record.HardwareField[7] = 0;
    }
    if (version >= 9.0 && version < 15.0) ApplyOldTagTypeRule(record);
}

}  // namespace

bool IsRecordFileVersion(double version) {
    return version == 0.0 || (version >= 7.0 && version <= kCurrentPdbaseVersion);
}

// Gives the bytes as stored, neither terminated nor upgraded; after a short read the header may be
// partly overwritten.
bool ReadPdbaseHeaderBytes(const std::string& fileName, PdbaseHeader& header) {
    PdbaseFile file = OpenPdbaseFile(fileName, "rb");
    return file && std::fread(&header, 1, sizeof header, file.get()) == sizeof header;
}

void loadfromfilepdbasebinary(std::uint32_t stream, const std::string& name, PdbaseHeader& header,
                              ParamTable& table) {
    std::string fileName = ResolvePdbaseFileName(name);
    if (fileName.empty()) fileName = name;
    PdbaseFile file = OpenPdbaseFile(fileName, "rb");
    if (!file) {
        common::LogError(std::string(kLoader) + " FAILED..CANT OPEN FILE " + fileName,
                         kPdbaseLogCode, true);
        return;
    }
    if (std::fread(&header, 1, sizeof header, file.get()) != sizeof header) {
        // A short read may have filled part of the header, so it is cleared.
        header = PdbaseHeader{};
        common::LogError(std::string(kLoader) + " FAILED..FILE SHORTER THAN ITS HEADER " + fileName,
                         kPdbaseLogCode, true);
        return;
    }
    TerminateTexts(header);
    if (header.FileVersion < kCurrentPdbaseVersion) UpgradePdbaseHeader(header);

    for (;;) {
        auto record = std::make_unique<ParamRecord>();
        const std::size_t got = std::fread(record.get(), 1, sizeof(ParamRecord), file.get());
        if (got < sizeof(ParamRecord)) {
            // Nothing read is the normal end; 1 to 791 bytes are a cut-off record.
            if (got > 0) {
                common::LogInfo(std::string(kLoader) + " PARTIAL RECORD OF " + std::to_string(got) +
                                    " BYTES IGNORED AT END OF " + fileName,
                                kPdbaseLogCode, false);
            }
            break;
        }
        // Tested only after a whole record was read, so a file that fills the table exactly ends
        // without this message.
        if (table.Full()) {
            common::LogInfo("EXCEEDED PARAMETERS ALLOWED", kPdbaseLogCode, false);
            break;
        }
        FixRecord(*record, header, stream);
        table.Add(std::move(record));
        ReportLoadProgress(stream, table.Count());
    }
    common::LogInfo(std::string(kLoader) + " ok. Loaded " + std::to_string(table.Count()) +
                        " parameters.  " + std::to_string(table.WordCount()) + " words.",
                    kPdbaseLogCode, false);
}

}  // namespace setup
