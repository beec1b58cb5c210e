#pragma once

// A Tarn window's card over the program's card client: its bit-sync table,
// the stream's card and channel, and the decommutator's revision through the
// card client's driver table.

#include "screens/setup/tarn/TarnCard.h"

namespace core::cards {
class progcardclass;
}

namespace screens::tarn {

class CardClientTarnCard final : public TarnCard {
  public:
    CardClientTarnCard(core::cards::progcardclass& cards, int stream);

    bool LibraryLoaded() const override;
    const core::cards::BitsyncDllTable& Table() const override;
    std::int32_t Card() const override { return card_; }
    std::int32_t Channel() const override { return channel_; }
    std::int32_t ChannelCount() const override;
    bool DecomRevision(std::int32_t& revision) override;

  private:
    core::cards::progcardclass& cards_;
    std::int32_t card_ = 0;
    std::int32_t channel_ = 0;
};

}  // namespace screens::tarn
