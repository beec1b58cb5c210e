#include "common/LibGlobals.h"

namespace common {

LibGlobalsRecord KelLibGlobals;

}  // namespace common
