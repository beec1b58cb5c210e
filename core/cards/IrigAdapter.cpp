/*
 * Keeps one stream's IRIG setup, last status and last reader time, and passes each request to a
 * progcardclass that it holds by reference and that must outlive it.
 */
#include "core/cards/IrigAdapter.h"

#include "core/cards/CardClient.h"

namespace core::cards {

progirigclass::progirigclass(progcardclass& cards, int stream, std::int32_t cardWord)
    : cards_(cards), cardWord_(cardWord), stream_(stream) {
    setup::SetIrigSetupDefaults(setup_);
}

bool progirigclass::GetStatus(std::int32_t& out) {
    // status_ is zeroed before the read, so a failure loses the earlier status but leaves out
    // alone.
    const bool done = cards_.GetIrigStatus(stream_, status_);
    if (done) out = status_;
    return done;
}

bool progirigclass::LoadSetup() { return cards_.LoadIrigSetup(stream_, HasGenerator(), setup_); }

bool progirigclass::GetNowTime(double& out) {
    // Read into a local so that a failure keeps the last good reader time.
    double seconds = 0.0;
    const bool done = cards_.GetIrigNowTime(stream_, seconds);
    if (done) {
        lastReaderTime_ = seconds;
        out = seconds;
    }
    return done;
}

}  // namespace core::cards
