#pragma once

// Sends a channel position's daughter device its own kept setup again: a
// Pell bit synchronizer its complete setup, else a Wend demodulator its
// setup and then channel A its input and output codes. Run when the channel
// behind it was reloaded (restart of all channels, BERT mode switch).

namespace driver {

class decomcardclass;

// False when there is no daughter device to reload or it did not take it.
bool ResendDaughterSetup(decomcardclass& card, int position);

}  // namespace driver
