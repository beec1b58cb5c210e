#pragma once

// `TMfFpiDataDumpForm`: a stream's frames-per-interrupt dump window, the
// records of the latest block as delivered, one row per record.

#include "screens/monitor/dump/FrameDumpFormBase.h"

namespace screens::dump {

class TMfFpiDataDumpForm final : public FrameDumpFormBase {
    Q_OBJECT
  public:
    TMfFpiDataDumpForm(DumpProgram& program, int stream);
};

}  // namespace screens::dump
