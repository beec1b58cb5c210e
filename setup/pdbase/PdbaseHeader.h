#pragma once

// The header of a parameter database: the first 3,886 bytes of a record file,
// byte for byte, and what the text file's header lines fill. The layout is the
// file's, so the struct is packed; it is read and written whole by byte
// copies. Never take a pointer or reference to one of its fields (most are
// misaligned; the compiler refuses references to them).

#include <cstddef>
#include <cstdint>

namespace setup {

#pragma pack(push, 1)

// One embedded PCM stream's frame layout (both streams have it; stream 1
// carries three more fields after it).
struct EmbPcmFields {
    std::int32_t StartWord;  // 1-based place in the main stream
    std::int32_t WordInterval;
    std::int32_t WordsPerFrame;
    std::int32_t NumSubframes;
    std::uint16_t SfIdWordNum;     // 1-based
    std::uint16_t SfIdStartCount;  // 0 or 1
    std::int32_t Cwl;              // common word length in bits
    std::int32_t FspLength;        // pattern length in bits
    std::int32_t FspWord;          // 1-based word of the pattern start
    std::int32_t Fsp1;             // first 32 bits of the pattern
    std::uint16_t StopWord;        // 1-based stop word in the main stream
    std::uint16_t StopFrame;       // 0-based stop frame in the main stream
    std::uint8_t MsbFirst;
    std::int32_t FrameStart;  // 0-based
    std::int32_t FrameInterval;
};

struct PdbaseHeader {
    double FileVersion;         // current 26.0
    std::uint32_t eDbaseType;   // 0 PCM, 1 CHAPTER 8, 2 1553
    std::int32_t NumSubFrames;  // Chapter 8: 1
    std::int32_t NumPcmWordsPerSf;
    std::int32_t SfidStartCount;  // subframe id counts from 0 or 1
    std::int32_t CommonWordLen;   // bits, at least 3
    std::uint8_t CommonParamMsbFirst;
    double CommonWordUpdateRateHz;
    std::int32_t ClientUserDefCode[16];  // free for the user
    char cLutFileName[128];              // without folder and extension
    char cServerSoftDecomName[128];
    std::int32_t ServerUserDefCode[16];
    char cClientSDSetupFile[128];
    char Spare1[64];
    char cClientSoftDecomName[128];
    char Spare2[373];
    std::uint32_t FspMsw;  // 0 when the length is below 33
    std::uint32_t FspLsw;
    std::uint8_t FspLen;  // 0..64
    std::uint8_t FspTrails;
    std::uint8_t EmbAudioIsStereo;
    char cOriginatorText[5][512];
    std::int32_t Ch8SpecificationMode;  // 0 = 106-93, 1 = 106-96
    std::int32_t Ch8ParityMode;
    std::uint8_t Ch8HasFrameTime;
    char cEmbTimeDllName[24];
    std::uint8_t HasEmbAudio;
    std::int32_t EmbAudioStartWord;  // 1-based
    std::uint16_t EmbAudioWordInterval;
    std::uint16_t EmbAudioWordStop;
    std::int32_t EmbAudioFormat;      // 0 CVSD, 1 PCM, 2 ADPCM
    std::int32_t EmbAudioSampleRate;  // samples per second
    std::uint8_t EmbAudioIs16BitsPerSample;
    std::uint8_t HasEmbVideo;
    std::int32_t EmbVideoStartWord;  // 1-based
    std::uint16_t EmbVideoWordInterval;
    std::uint16_t EmbVideoWordStop;
    std::uint8_t EmbVideoFormat;  // 0 H.261 CIF, 1 CIF FEC, 2 QCIF, 3 QCIF FEC
    std::uint8_t EmbVideoAudioBitsPerSample;
    std::uint16_t EmbVidUserDefWidth;
    std::uint8_t EmbVideoFrameRate;
    std::uint16_t EmbVidUserDefHeight;
    std::uint8_t EmbVidSpareChar1;
    std::uint8_t EmbVideoAudioType;  // 0 none, 1 ADPCM, 2 CVSD, 3 PCM
    std::uint16_t EmbVideoVidPid;
    std::uint16_t EmbVideoAudioPid;
    std::int32_t EmbVideoAudioSampleRate;
    std::uint16_t EmbVideoReserved3;
    std::uint8_t HasEmbTime;
    std::uint16_t EmbTimeStartWord;  // 1-based
    std::uint8_t EmbTimeNumWords;
    std::uint16_t EmbtimeUserDef;
    std::uint8_t HasEmbPcm1;
    EmbPcmFields EmbPcm1;
    std::uint16_t IrigEmbDecomSetupWpf;    // the card's words per frame when only
    std::uint16_t IrigEmbDecomSetupNumSf;  // the embedded frame is used
    std::int32_t EmbPcm1Reserved2;
    std::uint8_t HasEmbPcm2;
    EmbPcmFields EmbPcm2;
    std::int32_t Bitrate;
    std::uint16_t SfIdWordNum;  // 1-based
    std::uint8_t SfidMsb;       // 0-based
    std::uint8_t FramesPerInterrupt;
};

#pragma pack(pop)

inline constexpr std::size_t kPdbaseHeaderBytes = 3886;

static_assert(sizeof(EmbPcmFields) == 49);
static_assert(offsetof(EmbPcmFields, StartWord) == 0);
static_assert(offsetof(EmbPcmFields, WordInterval) == 4);
static_assert(offsetof(EmbPcmFields, WordsPerFrame) == 8);
static_assert(offsetof(EmbPcmFields, NumSubframes) == 12);
static_assert(offsetof(EmbPcmFields, SfIdWordNum) == 16);
static_assert(offsetof(EmbPcmFields, SfIdStartCount) == 18);
static_assert(offsetof(EmbPcmFields, Cwl) == 20);
static_assert(offsetof(EmbPcmFields, FspLength) == 24);
static_assert(offsetof(EmbPcmFields, FspWord) == 28);
static_assert(offsetof(EmbPcmFields, Fsp1) == 32);
static_assert(offsetof(EmbPcmFields, StopWord) == 36);
static_assert(offsetof(EmbPcmFields, StopFrame) == 38);
static_assert(offsetof(EmbPcmFields, MsbFirst) == 40);
static_assert(offsetof(EmbPcmFields, FrameStart) == 41);
static_assert(offsetof(EmbPcmFields, FrameInterval) == 45);

static_assert(sizeof(PdbaseHeader) == kPdbaseHeaderBytes);
static_assert(offsetof(PdbaseHeader, FileVersion) == 0);
static_assert(offsetof(PdbaseHeader, eDbaseType) == 8);
static_assert(offsetof(PdbaseHeader, NumSubFrames) == 12);
static_assert(offsetof(PdbaseHeader, NumPcmWordsPerSf) == 16);
static_assert(offsetof(PdbaseHeader, SfidStartCount) == 20);
static_assert(offsetof(PdbaseHeader, CommonWordLen) == 24);
static_assert(offsetof(PdbaseHeader, CommonParamMsbFirst) == 28);
static_assert(offsetof(PdbaseHeader, CommonWordUpdateRateHz) == 29);
static_assert(offsetof(PdbaseHeader, ClientUserDefCode) == 37);
static_assert(offsetof(PdbaseHeader, cLutFileName) == 101);
static_assert(offsetof(PdbaseHeader, cServerSoftDecomName) == 229);
static_assert(offsetof(PdbaseHeader, ServerUserDefCode) == 357);
static_assert(offsetof(PdbaseHeader, cClientSDSetupFile) == 421);
static_assert(offsetof(PdbaseHeader, Spare1) == 549);
static_assert(offsetof(PdbaseHeader, cClientSoftDecomName) == 613);
static_assert(offsetof(PdbaseHeader, Spare2) == 741);
static_assert(offsetof(PdbaseHeader, FspMsw) == 1114);
static_assert(offsetof(PdbaseHeader, FspLsw) == 1118);
static_assert(offsetof(PdbaseHeader, FspLen) == 1122);
static_assert(offsetof(PdbaseHeader, FspTrails) == 1123);
static_assert(offsetof(PdbaseHeader, EmbAudioIsStereo) == 1124);
static_assert(offsetof(PdbaseHeader, cOriginatorText) == 1125);
static_assert(offsetof(PdbaseHeader, Ch8SpecificationMode) == 3685);
static_assert(offsetof(PdbaseHeader, Ch8ParityMode) == 3689);
static_assert(offsetof(PdbaseHeader, Ch8HasFrameTime) == 3693);
static_assert(offsetof(PdbaseHeader, cEmbTimeDllName) == 3694);
static_assert(offsetof(PdbaseHeader, HasEmbAudio) == 3718);
static_assert(offsetof(PdbaseHeader, EmbAudioStartWord) == 3719);
static_assert(offsetof(PdbaseHeader, EmbAudioWordInterval) == 3723);
static_assert(offsetof(PdbaseHeader, EmbAudioWordStop) == 3725);
static_assert(offsetof(PdbaseHeader, EmbAudioFormat) == 3727);
static_assert(offsetof(PdbaseHeader, EmbAudioSampleRate) == 3731);
static_assert(offsetof(PdbaseHeader, EmbAudioIs16BitsPerSample) == 3735);
static_assert(offsetof(PdbaseHeader, HasEmbVideo) == 3736);
static_assert(offsetof(PdbaseHeader, EmbVideoStartWord) == 3737);
static_assert(offsetof(PdbaseHeader, EmbVideoWordInterval) == 3741);
static_assert(offsetof(PdbaseHeader, EmbVideoWordStop) == 3743);
static_assert(offsetof(PdbaseHeader, EmbVideoFormat) == 3745);
static_assert(offsetof(PdbaseHeader, EmbVideoAudioBitsPerSample) == 3746);
static_assert(offsetof(PdbaseHeader, EmbVidUserDefWidth) == 3747);
static_assert(offsetof(PdbaseHeader, EmbVideoFrameRate) == 3749);
static_assert(offsetof(PdbaseHeader, EmbVidUserDefHeight) == 3750);
static_assert(offsetof(PdbaseHeader, EmbVidSpareChar1) == 3752);
static_assert(offsetof(PdbaseHeader, EmbVideoAudioType) == 3753);
static_assert(offsetof(PdbaseHeader, EmbVideoVidPid) == 3754);
static_assert(offsetof(PdbaseHeader, EmbVideoAudioPid) == 3756);
static_assert(offsetof(PdbaseHeader, EmbVideoAudioSampleRate) == 3758);
static_assert(offsetof(PdbaseHeader, EmbVideoReserved3) == 3762);
static_assert(offsetof(PdbaseHeader, HasEmbTime) == 3764);
static_assert(offsetof(PdbaseHeader, EmbTimeStartWord) == 3765);
static_assert(offsetof(PdbaseHeader, EmbTimeNumWords) == 3767);
static_assert(offsetof(PdbaseHeader, EmbtimeUserDef) == 3768);
static_assert(offsetof(PdbaseHeader, HasEmbPcm1) == 3770);
static_assert(offsetof(PdbaseHeader, EmbPcm1) == 3771);
static_assert(offsetof(PdbaseHeader, IrigEmbDecomSetupWpf) == 3820);
static_assert(offsetof(PdbaseHeader, IrigEmbDecomSetupNumSf) == 3822);
static_assert(offsetof(PdbaseHeader, EmbPcm1Reserved2) == 3824);
static_assert(offsetof(PdbaseHeader, HasEmbPcm2) == 3828);
static_assert(offsetof(PdbaseHeader, EmbPcm2) == 3829);
static_assert(offsetof(PdbaseHeader, Bitrate) == 3878);
static_assert(offsetof(PdbaseHeader, SfIdWordNum) == 3882);
static_assert(offsetof(PdbaseHeader, SfidMsb) == 3884);
static_assert(offsetof(PdbaseHeader, FramesPerInterrupt) == 3885);
// Embedded stream 2's fields where the file has them (3845, 3865, 3869, 3874).
static_assert(offsetof(PdbaseHeader, EmbPcm2) + offsetof(EmbPcmFields, SfIdWordNum) == 3845);
static_assert(offsetof(PdbaseHeader, EmbPcm2) + offsetof(EmbPcmFields, StopWord) == 3865);
static_assert(offsetof(PdbaseHeader, EmbPcm2) + offsetof(EmbPcmFields, MsbFirst) == 3869);
static_assert(offsetof(PdbaseHeader, EmbPcm2) + offsetof(EmbPcmFields, FrameInterval) == 3874);
static_assert(offsetof(PdbaseHeader, EmbPcm1) + offsetof(EmbPcmFields, StopFrame) == 3809);
static_assert(offsetof(PdbaseHeader, EmbPcm1) + offsetof(EmbPcmFields, FrameStart) == 3812);

}  // namespace setup
