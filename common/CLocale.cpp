#include "common/CLocale.h"

namespace common {

locale_t CLocale() {
    // Made once, kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace common
