/*
 * Resolves the name to an existing path before opening; the returned handle closes itself.
 */
#include "setup/pdbase/PdbaseFiles.h"

#include "platform/Paths.h"

namespace setup {

PdbaseFile OpenPdbaseFile(const std::string& fileName, const char* mode) {
    return PdbaseFile(std::fopen(platform::ResolveExistingPath(fileName).c_str(), mode));
}

}  // namespace setup
