/*
 * Opens a text database, skips its comment block, fills the header, then turns each parameter line
 * into a record the table owns. The steps share one line source, so each must take just its own
 * lines before the next begins. The version found in the header decides whether parameters are
 * read and how a line is parsed. If the file does not open or its comment block has no end, header
 * and table are left untouched.
 */
#include "setup/pdbase/PdbaseTextFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "common/ProgramLog.h"
#include "common/TextEdit.h"
#include "setup/pdbase/ParamLine.h"
#include "setup/pdbase/ParamTexts.h"
#include "setup/pdbase/PdbaseFiles.h"
#include "setup/pdbase/PdbaseUpgrades.h"

namespace setup {

namespace {

constexpr char kLoader[] = "  loadfromasciifilepdbase";

bool SkipComment(TextLineSource& in) {
    std::string line;
    while (in.Next(line)) {
        // Inner blanks are dropped too, so "* * *" also ends the block.
        if (common::RemoveChar(' ', TrimmedRight(line)) == "***") return true;
    }
    return false;
}

// The header's version (5 or more) as the parameter lines use it: whole.
int LineVersion(double version) { return static_cast<int>(std::min(version, 1e6)); }

void ReadParamLines(TextLineSource& in, std::uint32_t stream, int version, ParamTable& table) {
    std::string line;
    while (in.Next(line)) {
        if (TrimmedRight(line).empty()) continue;
        // Tested after the blank-line check, so blank lines behind the last parameter that fits
        // log no overflow.
        if (table.Full()) {
            common::LogInfo("EXCEEDED PARAMETERS ALLOWED", kPdbaseLogCode, false);
            return;
        }
        auto record = std::make_unique<ParamRecord>();
        if (!ParseParamLine(line, version, *record)) {
            // The line number takes the place of the usual log code. The count in the message is
            // of records accepted so far, so a skipped line does not advance it.
            const auto lineNumber = static_cast<std::int32_t>(in.LineNumber());
            common::LogInfo("INVALID PARAMETER DATABASE LINE on parameter number " +
                                std::to_string(table.Count()),
                            lineNumber, false);
            common::LogInfo("   " + line, lineNumber, false);
            continue;
        }
        FinishLoadedRecord(*record, stream);
        table.Add(std::move(record));
        // No yield after the message: the GUI thread has just run its handler
        // while this one waited, and on a busy machine a yield gives the CPU
        // away for a whole time slice (seconds over a large file).
        ReportLoadProgress(stream, table.Count());
    }
}

}  // namespace

void loadfromasciifilepdbase(std::uint32_t stream, const std::string& name, PdbaseHeader& header,
                             ParamTable& table) {
    const std::string fileName = name.find('.') == std::string::npos ? name + ".PDB" : name;
    PdbaseFile file = OpenPdbaseFile(fileName, "r");
    if (!file) {
        common::LogError(std::string(kLoader) + " FAILED..CANT OPEN FILE " + fileName,
                         kPdbaseLogCode, true);
        return;
    }
    // The source borrows the stream and frees only its own line buffer. Declared after `file`, it
    // is destroyed first.
    TextLineSource in(file.get());
    if (!SkipComment(in)) {
        common::LogError(std::string(kLoader) + " FAILED..CANT GET TO START OF FILE " + fileName,
                         kPdbaseLogCode, true);
        return;
    }
    ReadPdbaseTextHeader(in, header);

    std::string marker;
    if (!in.Next(marker) || marker.compare(0, 3, "*.*") != 0) {
        common::LogInfo(std::string(kLoader) + " NO *.* LINE AFTER THE HEADER IN " + fileName +
                            ", NO PARAMETERS READ",
                        kPdbaseLogCode, false);
    } else if (header.FileVersion < 5.0 || !std::isfinite(header.FileVersion)) {
        // NaN is not below 5.0, so the finite test is what brings it here.
        common::LogInfo("FILE VERSION < 5.0 NO LONGER SUPPORTED", kPdbaseLogCode, false);
    } else {
        ReadParamLines(in, stream, LineVersion(header.FileVersion), table);
    }
    // Also logged when the parameters were refused, then with the counts of the empty table.
    common::LogInfo("  loadfromfilepdbaseascii ok. Loaded " + std::to_string(table.Count()) +
                        " parameters.  " + std::to_string(table.WordCount()) + " words.",
                    kPdbaseLogCode, false);
}

}  // namespace setup
