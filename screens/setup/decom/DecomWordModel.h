#pragma once

// The per-word grid's model over the dialog's table: five rows, a title
// column and one column per word (the setup pages' word grid model).

#include "screens/setup/decom/DecomWordTable.h"
#include "screens/setup/panels/WordGridModel.h"

namespace screens::decom {

using DecomWordModel = panels::WordGridModel;

}  // namespace screens::decom
