#pragma once

#include <string>
#include <vector>

#include "vcard/CardDescription.h"

namespace vcard {

inline constexpr std::size_t kMaxVirtualCards = 16;

// The file looked for at attach: $ORVANE_VCARD_FILE when set (a relative
// name lies under the root folder), else
// "<root>/SYSTEM/HARDWARECONFIGURATION/VirtualCards.txt".
std::string CardFilePath();

struct CardFileResult {
    bool ok = true;
    std::vector<CardDescription> cards;
    std::string error;  // "line N: why", when not ok
};

// Parses the virtual-card text; any fault rejects the whole text.
CardFileResult ParseCardText(const std::string& text);

// A missing file describes no cards; an unreadable one is an error.
CardFileResult ReadCardFile(const std::string& path);

}  // namespace vcard
