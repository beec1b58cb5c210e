#pragma once

// The GUI thread's one wait for a page's card work (PageWorker::Drain, when
// another is to take the stream): the wait cursor shows while it lasts, so
// the operator sees that the program is busy and not hung.

#include "screens/setup/panels/PageWorker.h"

namespace screens::panels {

bool FinishPageWork(PageWorker& worker, PageDeadline deadline);

}  // namespace screens::panels
