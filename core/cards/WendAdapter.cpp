/*
 * Passes one stream's status, setup and reset requests to the card client, and keeps the setup and
 * last status for callers to read.
 */
#include "core/cards/WendAdapter.h"

#include "core/cards/CardClient.h"

namespace core::cards {

progwendclass::progwendclass(progcardclass& cards, int stream, std::int32_t cardWord)
    : cards_(cards), cardWord_(cardWord), stream_(stream) {
    setup::SetWendStatusDefaults(status_);
    setup::SetWendSetupDefaults(0, setup_);
}

bool progwendclass::GetStatus(setup::WendStatusRecord& out) {
    if (busy_.exchange(1) != 0) return true;
    const bool done = cards_.GetWendStatus(stream_, out);
    // Still inside the busy flag, so two reads cannot write the kept copy at once.
    status_ = out;
    busy_.store(0);
    return done;
}

bool progwendclass::LoadSetup() {
    cards_.LoadWendSetup(stream_, setup_);
    return true;
}

bool progwendclass::SendResetCmd() {
    cards_.SendWendResetCmd(stream_);
    return true;
}

}  // namespace core::cards
