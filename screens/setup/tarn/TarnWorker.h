#pragma once

// Where a Tarn window's exchanges run: the setup pages' worker, off the GUI
// thread, one at a time in the order they were asked for, each followed by
// its `done` step on the owner's thread. Once the owner closes (Stopping),
// the exchanges' calls answer their failure values.

#include "screens/setup/panels/PageWorker.h"

namespace screens::tarn {

using TarnExchangeRunner = panels::PageJobRunner;
using TarnWorker = panels::PageWorker;

}  // namespace screens::tarn
