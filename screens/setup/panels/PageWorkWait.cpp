/*
 * Shows the wait cursor while a worker is drained on the calling thread, and returns what the
 * drain returned.
 */
#include "screens/setup/panels/PageWorkWait.h"

#include <QCursor>
#include <QGuiApplication>

namespace screens::panels {
namespace {

class WaitCursor {
  public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

bool FinishPageWork(PageWorker& worker, PageDeadline deadline) {
    // Its destructor restores the cursor on every way out, even an exception.
    const WaitCursor busy;
    return worker.Drain(deadline);
}

}  // namespace screens::panels
