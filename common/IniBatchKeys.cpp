#include "common/IniBatchKeys.h"

#include <algorithm>
#include <bit>

#include "common/IniDocument.h"
#include "platform/AsciiCase.h"

namespace common {

namespace {

// Of the key alone, so that a slot can be fetched ahead before the key's
// section is known; keys of one name in several sections share a probe run.
std::uint64_t HashOf(std::string_view key) {
    const std::uint64_t hash = IniDocument::NameHash{}(key);
    return hash ^ (hash >> 29);  // the low bits pick the slot: fold the high ones in
}

}  // namespace

IniBatchKeys::IniBatchKeys(std::size_t most) {
    names_.reserve(most);
    Resize(most);
}

void IniBatchKeys::Resize(std::size_t most) {
    // At most half full, so a probe run stays short.
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, most * 2));
    slots_.assign(slots, Slot{0, 0});
    mask_ = slots - 1;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::uint64_t hash = HashOf(names_[i].key);
        std::size_t at = hash & mask_;
        while (slots_[at].place != 0) at = (at + 1) & mask_;
        slots_[at] = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(i + 1)};
    }
}

void IniBatchKeys::FetchAhead(std::string_view key) const {
    __builtin_prefetch(&slots_[HashOf(key) & mask_]);
}

std::pair<std::uint32_t, bool> IniBatchKeys::Add(std::size_t section, std::string_view key,
                                                 std::uint32_t number) {
    // More keys than promised still find a free slot.
    if ((names_.size() + 1) * 2 > slots_.size()) Resize(names_.size() * 2 + 1);
    const std::uint64_t hash = HashOf(key);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
        Slot& slot = slots_[at];
        if (slot.place == 0) {
            names_.push_back({section, key, number});
            slot = {tag, static_cast<std::uint32_t>(names_.size())};
            return {number, true};
        }
        if (slot.tag != tag) continue;
        const Name& name = names_[slot.place - 1];
        if (name.section == section && platform::EqualIgnoringAsciiCase(name.key, key)) {
            return {name.number, false};
        }
    }
}

}  // namespace common
