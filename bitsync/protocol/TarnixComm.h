#pragma once

// One Tarn card: its byte link and the cache of both channels' last setup
// and status. Each operation sends one or a few command frames and decodes
// the replies into the cache; the caller holds the API mutex. A failed
// exchange is never decoded: what the cache held stays.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "bitsync/protocol/ChannelCache.h"
#include "bitsync/protocol/TarnCommands.h"

namespace bitsync {

class TTarnCom;

inline constexpr int kGpioImageWords = 4096;
inline constexpr int kGpioWindowWords = 10;
inline constexpr std::uint32_t kDefaultMaxBitRate = 10'000'000;
inline constexpr std::int32_t kReplyTimeoutMs = 1000;

using TarnReply = std::array<std::uint8_t, kLongestFrame>;

class CTarnix_Comm {
  public:
    // The exchange, with the link held (TTarnCom::BeginExchange) throughout:
    // drains the link, writes header and payload in one
    // buffer, then reads the reply byte by byte until it is complete or
    // ReplyTimeoutMs has passed since the write, whichever the clock sees
    // first after a read attempt. True when the reply came whole in time and
    // starts with 'E'. `request` has room for the header before the payload;
    // `reply` is zeroed first.
    bool TarnCommandFrame(std::uint16_t command, std::uint8_t* request, int payloadLength,
                          std::uint8_t* reply, int replyPayloadLength);
    // The exchange of one command plus its echo check.
    bool Exchange(const TarnCommand& command, const std::uint8_t* payload, TarnReply& reply);

    bool Ping();
    // Parameter access: the four reply bytes p0-p3.
    bool ReadParameter(std::uint16_t number, std::uint32_t argument,
                       std::array<std::uint8_t, 4>& p);
    // True only when every identity read succeeded; the words that came stay.
    bool ReadIdentityValues();
    // Tried once per card: FeaturesRead is set whatever the replies.
    void ReadFeatures();
    bool ReadSymbolRate(int channel);
    bool ReadFpgaDate();
    bool EncoderOverride(int channel, int mode, std::uint8_t value);

    // Sends `proposed` as the channel's setup, then keeps it as the cache
    // whether the card took it or not.
    bool ApplySetup(int channel, const TarnChannelCache& proposed);
    bool ReadCurrentSetup(int channel);
    bool ReadGeneralStatus();
    bool ReadExtendedStatus(int channel);
    bool ReadRxBertStatus(int channel);

    bool ReadGpio();
    bool SetInputRouting(int channel, int selection);
    bool SetSimRouting(int channel, bool on);

    // ---- cache --------------------------------------------------------------
    std::int32_t ReplyTimeoutMs = kReplyTimeoutMs;
    // Set by the loaders, which may run on any thread while another thread's
    // exchange reads it.
    std::atomic<TTarnCom*> Link{nullptr};
    std::int32_t LastExchangeOk = 0;
    std::array<std::uint8_t, 6> PingReply{};
    std::int32_t IdentityRead = 0;
    std::uint16_t IdentityWordA = 0;
    std::uint16_t IdentityWordB = 0;
    std::string IdentityText;
    std::uint32_t DspFirmware = 0;
    std::uint8_t FpgaFirmware = 0;
    std::uint32_t FpgaDate = 0;
    std::int32_t ModelM = 0;
    std::int32_t FeaturesRead = 0;
    std::int32_t FeatureBs1 = 0;
    std::int32_t FeatureBs2 = 0;
    std::int32_t FeatureComb = 0;
    std::int32_t Feature31A = 0;
    std::uint32_t MaxBitRate = kDefaultMaxBitRate;
    std::int32_t Feature51A = 0;
    TarnCardBits Card;
    std::array<TarnChannelCache, kTarnChannelSlots> Channels{};
    std::int32_t VoltageBad = 0;
    std::array<std::uint16_t, kGpioImageWords> GpioImage{};
    std::uint16_t GpioBaseRaw = 0;
    std::uint16_t GpioBase = 0;

  private:
    bool ReadChannelReply(const TarnCommand& command, int channel, TarnReply& reply);
    bool ReadGpioBase();
    bool GpioWindowFits() const;
    bool EnsureGpioImage();
    bool WriteGpio();
};

// Parameter access for channel-coded parameters: byte 1 carries the channel.
inline std::uint16_t ChannelParameter(std::uint16_t number, int channel) {
    return static_cast<std::uint16_t>(number + (channel << 8));
}

}  // namespace bitsync
