/*
 * Creates the shared state on first use and never destroys it, so code running at exit can still
 * use it.
 */
#include "driver/LibraryState.h"

namespace driver {

LibraryState& Library() {
    static LibraryState* const state = new LibraryState;
    return *state;
}

}  // namespace driver
