// The readers and the other commands: one exchange (or a few), decoded into
// the card's cache. A failed exchange leaves the cache as it was.
#include "bitsync/exports/ExportFrame.h"
#include "bitsync/exports/TarnixExports.h"

using namespace bitsync;

namespace {

// The mutex is held for the whole of `read`, so an exchange and its decoding are not mixed with
// another call that takes it. A bad card, a mutex not had and a failed exchange all answer 0.
template <class Read>
std::int32_t ReadCard(std::int32_t card, Read&& read) {
    return WithCard(card, std::int32_t{0}, [&](CTarnix_Comm& comm) { return Result(read(comm)); });
}

// Takes a CTarnix_Comm member function whose one argument is the channel. The channel is tested
// before the card and the mutex, so a bad one answers 0 without waiting.
template <class Read>
std::int32_t ReadChannel(std::int32_t channel, std::int32_t lastChannel, std::int32_t card,
                         Read&& read) {
    if (!InRange(channel, 0, lastChannel)) return 0;
    return ReadCard(card, [&](CTarnix_Comm& comm) { return (comm.*read)(channel); });
}

}  // namespace

extern "C" {

// The first argument is ignored; the ping concerns the card as a whole.
std::int32_t TarnReadPingStatus(std::int32_t, std::int32_t card) {
    return ReadCard(card, [](CTarnix_Comm& comm) { return comm.Ping(); });
}

std::int32_t TarnReadGeneralStatus(std::int32_t, std::int32_t card) {
    return ReadCard(card, [](CTarnix_Comm& comm) { return comm.ReadGeneralStatus(); });
}

// The setters send a channel's whole cached setup with one value changed. Reading the setup first
// keeps them from sending back old values for the rest.
std::int32_t TarnReadCurrentSetup(std::int32_t channel, std::int32_t card) {
    return ReadChannel(channel, 2, card, &CTarnix_Comm::ReadCurrentSetup);
}

std::int32_t TarnRead_rxBertStatus(std::int32_t channel, std::int32_t card) {
    return ReadChannel(channel, 2, card, &CTarnix_Comm::ReadRxBertStatus);
}

std::int32_t TarnReadExtendedStatus(std::int32_t channel, std::int32_t card) {
    return ReadChannel(channel, 2, card, &CTarnix_Comm::ReadExtendedStatus);
}

// Channel 2 is refused here, as it is in TarnGetSymbolRate.
std::int32_t TarnReadSymbolRate(std::int32_t channel, std::int32_t card) {
    return ReadChannel(channel, 1, card, &CTarnix_Comm::ReadSymbolRate);
}

std::int32_t TarnReadFPGA_FirmwareVersionDate(std::int32_t card) {
    return ReadCard(card, [](CTarnix_Comm& comm) { return comm.ReadFpgaDate(); });
}

std::int32_t TarnReadIdentityValues(std::int32_t card) {
    return ReadCard(card, [](CTarnix_Comm& comm) { return comm.ReadIdentityValues(); });
}

std::int32_t TarnSetPCM_EncoderOverride(std::int32_t channel, std::int32_t mode,
                                        std::int32_t value, std::int32_t card) {
    // The value is tested before it is narrowed to a byte: 0x1FF would otherwise be sent as 0xFF.
    // All three tests come before the mutex is asked for.
    if (!InRange(channel, 0, 2) || !InRange(mode, 0, 2) || !InRange(value, 0, 0xFF)) return 0;
    return ReadCard(card, [&](CTarnix_Comm& comm) {
        return comm.EncoderOverride(channel, mode, static_cast<std::uint8_t>(value));
    });
}

std::int32_t TARNSetORVA_InputRoutingSelection(std::int32_t channel, std::int32_t selection,
                                               std::int32_t card) {
    if (!InRange(channel, 0, 1) || !InRange(selection, 0, 2)) return 0;
    return ReadCard(card,
                    [&](CTarnix_Comm& comm) { return comm.SetInputRouting(channel, selection); });
}

std::int32_t TARNWriteFPGA_GPIO_ORVA_SimRoutedToSE1andSE2(std::int32_t channel, std::int32_t on,
                                                          std::int32_t card) {
    if (!InRange(channel, 0, 1)) return 0;
    // Any nonzero `on` counts as on.
    return ReadCard(card, [&](CTarnix_Comm& comm) { return comm.SetSimRouting(channel, on != 0); });
}

}  // extern "C"
