/*
 * Opens the shared dump window in frames-per-interrupt mode and sets up its grids.
 */
#include "screens/monitor/dump/MfFpiDataDumpUnit.h"

namespace screens::dump {

TMfFpiDataDumpForm::TMfFpiDataDumpForm(DumpProgram& program, int stream)
    : FrameDumpFormBase(program, stream, true) {
    ResetDumpGrids();
}

}  // namespace screens::dump
