#pragma once

// What the Tarn setup window needs of its card: the bit-sync library's
// entry points as the card client bound them, where the channel sits, and
// the decommutator's revision. The program's is the card client's
// (CardClientTarnCard); tests give the library's own functions over the
// stand-in's Tarn. Table() and DecomRevision() are called on the window's
// worker thread.

#include <cstdint>

#include "core/cards/BitsyncDllTable.h"

namespace screens::tarn {

class TarnCard {
  public:
    virtual ~TarnCard() = default;

    // False when the bit-sync library did not load; the table is then empty.
    virtual bool LibraryLoaded() const = 0;
    virtual const core::cards::BitsyncDllTable& Table() const = 0;
    virtual std::int32_t Card() const = 0;
    virtual std::int32_t Channel() const = 0;
    // The decommutator channels of the card: 1 for a single channel.
    virtual std::int32_t ChannelCount() const = 0;
    // The decommutator card's revision number; false when it cannot be read.
    virtual bool DecomRevision(std::int32_t& revision) = 0;
};

}  // namespace screens::tarn
