#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace common {

// Texts kept side by side in large blocks, each where it was first put for
// as long as the arena lives (a move of the arena keeps them too): for many
// short texts a view can point into, at one allocation a block instead of
// one a text.
class TextArena {
  public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    TextArena(TextArena&&) = default;
    TextArena& operator=(TextArena&&) = default;

    // A copy of the text, in the arena.
    std::string_view Keep(std::string_view text);

  private:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;  // the unused end of the last block
    std::size_t room_ = 0;
};

}  // namespace common
