#pragma once

// The Wend demodulator behind channel A's daughter card.

namespace driver {

class wenddemodclass {
  public:
    explicit wenddemodclass(int cardIndex);
};

}  // namespace driver
