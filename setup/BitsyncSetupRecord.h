#pragma once

#include <cstddef>
#include <cstdint>

namespace setup {

// One channel of the on-board bit synchronizer, shared whole with the driver
// library, which keeps a copy and copies it back.
struct BitsyncSetupRecord {
    std::uint32_t Model;
    std::uint32_t InputSource;
    std::uint32_t InputCode;   // index into the full PCM code names
    std::uint32_t OutputCode;  // index into the short PCM code names
    // Loop-bandwidth code; the settings file stores -1 here for an unknown
    // bandwidth, so it is signed.
    std::int32_t LoopBandwidth;
    std::uint32_t BitRate;             // bits per second
    std::uint8_t BitDecisionDetector;  // non-zero: no filter
    std::uint8_t QuickReactMode;
    std::uint8_t StartupAutoTestEnabled;
    std::uint8_t Pattern15Bit;
    std::uint8_t NrzlDcOutputDisabledAtSymbolUnlock;
    std::uint8_t NrzlDcOutputDisabledAtEsNo5Db;
    std::uint8_t PcmEncoderOutputDisabledAtSymbolUnlock;
    std::uint8_t PcmEncoderOutputDisabledAtEsNo5Db;
    std::uint8_t BerTestingEnabled;
    std::uint8_t ExtBerMode;
    std::uint8_t KnownErrorMode;
    std::uint8_t Do90DegClkOut;
};

static_assert(sizeof(BitsyncSetupRecord) == 36);
static_assert(offsetof(BitsyncSetupRecord, Model) == 0);
static_assert(offsetof(BitsyncSetupRecord, InputSource) == 4);
static_assert(offsetof(BitsyncSetupRecord, InputCode) == 8);
static_assert(offsetof(BitsyncSetupRecord, OutputCode) == 12);
static_assert(offsetof(BitsyncSetupRecord, LoopBandwidth) == 16);
static_assert(offsetof(BitsyncSetupRecord, BitRate) == 20);
static_assert(offsetof(BitsyncSetupRecord, BitDecisionDetector) == 24);
static_assert(offsetof(BitsyncSetupRecord, QuickReactMode) == 25);
static_assert(offsetof(BitsyncSetupRecord, StartupAutoTestEnabled) == 26);
static_assert(offsetof(BitsyncSetupRecord, Pattern15Bit) == 27);
static_assert(offsetof(BitsyncSetupRecord, NrzlDcOutputDisabledAtSymbolUnlock) == 28);
static_assert(offsetof(BitsyncSetupRecord, NrzlDcOutputDisabledAtEsNo5Db) == 29);
static_assert(offsetof(BitsyncSetupRecord, PcmEncoderOutputDisabledAtSymbolUnlock) == 30);
static_assert(offsetof(BitsyncSetupRecord, PcmEncoderOutputDisabledAtEsNo5Db) == 31);
static_assert(offsetof(BitsyncSetupRecord, BerTestingEnabled) == 32);
static_assert(offsetof(BitsyncSetupRecord, ExtBerMode) == 33);
static_assert(offsetof(BitsyncSetupRecord, KnownErrorMode) == 34);
static_assert(offsetof(BitsyncSetupRecord, Do90DegClkOut) == 35);

// The bit rate travels to the synchronizer as eight decimal digits.
inline constexpr std::uint32_t kBitsyncMaxBitRate = 99'999'999;

// A bit rate the synchronizer can be given: 1 to kBitsyncMaxBitRate.
constexpr bool BitsyncBitRateInRange(std::uint32_t bitRate) {
    return bitRate != 0 && bitRate <= kBitsyncMaxBitRate;
}

// The highest bit rate the operator may set: 25,000,000 bit/s on the fast
// models 0 and 4, 10,000,000 on the others, half that for the bi-phase
// input codes 3, 4, 5 and 11 (BIOL, BIOM, BIOS, INV_BIOL). One rule for the
// bit-sync setup page and the BERT window.
std::uint32_t BitsyncMaxBitRate(std::uint32_t model, std::uint32_t inputCode);
bool BitsyncCodeIsBiPhase(std::uint32_t inputCode);

// Sets the defaults for the model: input 1, NRZL in and out, 1,024,000 bits
// per second with its loop-bandwidth class, quick-react mode for models 0
// and 1 only.
void SetBitsyncSetupDefaults(std::uint32_t model, BitsyncSetupRecord& record);

}  // namespace setup
