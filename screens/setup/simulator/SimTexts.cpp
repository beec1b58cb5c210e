#include "screens/setup/simulator/SimTexts.h"

#include "setup/CodeNames.h"

namespace screens::simulator {

static_assert(setup::kShortPcmCodeNames.size() == kOutputCodes);

std::string OutputCodeName(std::int64_t code) {
    if (code >= 0 && code < kOutputCodes) {
        return std::string(setup::kShortPcmCodeNames[static_cast<std::size_t>(code)]);
    }
    return std::to_string(code);
}

}  // namespace screens::simulator
