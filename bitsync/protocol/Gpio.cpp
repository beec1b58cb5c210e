// The daughter card's GPIO window: read, change, write back. The input and
// simulator routing of the decommutator card go through it.
#include <cstring>

#include "bitsync/protocol/ByteOrder.h"
#include "bitsync/protocol/TarnixComm.h"

namespace bitsync {

namespace {

constexpr std::uint16_t kGpioBaseMask = 0x0FFF;

// Words W0-W3 for each input selection, in the low nibble's bits 0-2
// (channel 0) or bits 4-6 (channel 1).
constexpr std::uint16_t kRoutingWords[3][4] = {{5, 6, 5, 5}, {6, 5, 5, 5}, {5, 6, 6, 6}};

}  // namespace

bool CTarnix_Comm::ReadGpioBase() {
    std::array<std::uint8_t, 4> p{};
    if (!ReadParameter(kGpioBaseParameter, kGpioBaseArgument, p)) return false;
    GpioBaseRaw = static_cast<std::uint16_t>(BigEndian(&p[2], 2));
    GpioBase = GpioBaseRaw & kGpioBaseMask;
    return true;
}

// A base near the image's end would put the window past it.
bool CTarnix_Comm::GpioWindowFits() const {
    return GpioBase + kGpioWindowWords <= kGpioImageWords;
}

bool CTarnix_Comm::ReadGpio() {
    if (GpioBase == 0 && !ReadGpioBase()) return false;
    if (!GpioWindowFits()) return false;
    TarnReply reply{};
    const bool ok = Exchange(kGpioRead, nullptr, reply);
    if (!ok) return false;
    for (int i = 0; i < kGpioWindowWords; ++i) GpioImage[GpioBase + i] = reply[kFrameHeadBytes + i];
    return true;
}

bool CTarnix_Comm::EnsureGpioImage() {
    if (GpioBase == 0) return ReadGpio();
    return GpioWindowFits();
}

bool CTarnix_Comm::WriteGpio() {
    std::uint8_t payload[kGpioWindowWords];
    for (int i = 0; i < kGpioWindowWords; ++i)
        payload[i] = static_cast<std::uint8_t>(GpioImage[GpioBase + i]);
    TarnReply reply{};
    return Exchange(kGpioWrite, payload, reply);
}

bool CTarnix_Comm::SetInputRouting(int channel, int selection) {
    if (channel < 0 || channel > 1 || selection < 0 || selection > 2) return false;
    if (!EnsureGpioImage()) return false;
    const int shift = channel == 1 ? 4 : 0;
    for (int i = 0; i < 4; ++i) {
        std::uint16_t& word = GpioImage[GpioBase + i];
        word = static_cast<std::uint16_t>((word & ~(0x7 << shift)) |
                                          kRoutingWords[selection][i] << shift);
    }
    GpioImage[GpioBase + 8] |= 0x0F;
    return WriteGpio();
}

bool CTarnix_Comm::SetSimRouting(int channel, bool on) {
    if (channel < 0 || channel > 1) return false;
    if (!EnsureGpioImage()) return false;
    const auto bit = static_cast<std::uint16_t>(1u << channel);
    std::uint16_t& word7 = GpioImage[GpioBase + 7];
    word7 = static_cast<std::uint16_t>(on ? (word7 | bit) : (word7 & ~bit));
    GpioImage[GpioBase + 4] |= 0x04;
    return WriteGpio();
}

}  // namespace bitsync
