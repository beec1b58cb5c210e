#pragma once

// What both loaders do to bring an older database up to the current layout,
// and the fix-ups every loaded record gets.

#include <cstdint>

#include "setup/pdbase/ParamRecord.h"
#include "setup/pdbase/PdbaseHeader.h"

namespace setup {

inline constexpr double kCurrentPdbaseVersion = 26.0;

// Older files kept a code in place of the audio sample rate.
std::int32_t EmbAudioRateForCode(std::int32_t code);

// Files before version 26 had no audio and video stop words: the frame's last
// word when the stream carries it, else its start word.
std::uint16_t DerivedStopWord(const PdbaseHeader& header, std::uint8_t present,
                              std::int32_t startWord);

// The sound of embedded video before version 18 kept it: none, PIDs 1000 and
// 1001, 16,000 samples a second.
void SetEmbVideoSoundDefaults(PdbaseHeader& header);

// Brings a record file's header of a version below 26 to the current layout.
void UpgradePdbaseHeader(PdbaseHeader& header);

// Below version 16 the card's frame for an embedded-only setup was not kept:
// it is the main frame less the embedded streams' subframes. A header that
// named a client soft-decom library warns the operator to fill it again.
void DeriveEmbDecomSetup(PdbaseHeader& header);

// Versions 9 to 14 kept the tag type in "Special Process" and "Second Tag Name".
void ApplyOldTagTypeRule(ParamRecord& record);

// Set on every loaded record: access flag, stream, cleared run-time values and
// the update period.
void FinishLoadedRecord(ParamRecord& record, std::uint32_t stream);

// After either loader: frames per interrupt at least 1, and no embedded time
// in files of version 11 and below.
void FinishLoadedHeader(PdbaseHeader& header);

}  // namespace setup
