/*
 * Converts values of older databases to the current layout and completes loaded records and
 * headers. UpgradePdbaseHeader works in place on a whole record header, while the text reader
 * calls the smaller helpers as it reaches their fields. The version checks add up, so an old
 * header passes through the steps of all later versions too. FileVersion itself is left unchanged,
 * and FinishLoadedHeader still relies on it.
 */
#include "setup/pdbase/PdbaseUpgrades.h"

#include <array>
#include <cstring>
#include <string>

#include "common/ProgramLog.h"
#include "common/TextEdit.h"
#include "setup/RecordText.h"
#include "setup/pdbase/ParamTexts.h"
#include "setup/pdbase/PdbaseFiles.h"

namespace setup {

namespace {

constexpr std::array<std::int32_t, 8> kFirstAudioRates = {8000,  11025, 12000, 13000,
                                                          14000, 14400, 15000, 16000};

template <std::size_t N>
void Zero(char (&field)[N]) {
    std::memset(field, 0, N);
}

// Forces a terminator into the last byte, so a name that fills all 128 bytes keeps its first 127.
template <std::size_t N>
void CutTo127(char (&field)[N]) {
    static_assert(N == 128);
    field[127] = 0;
}

}  // namespace

// Convert a header once only: the result is no longer a code, and a second pass would turn 8000
// into 16000.
std::int32_t EmbAudioRateForCode(std::int32_t code) {
    if (code >= 0 && code < static_cast<std::int32_t>(kFirstAudioRates.size())) {
        return kFirstAudioRates[code];
    }
    // Steps of 500, from 16500 at code 8 to 32500 at code 40.
    if (code >= 8 && code <= 40) return 16500 + (code - 8) * 500;
    if (code == 41) return 44100;
    if (code == 42) return 48000;
    return 16000;
}

void DeriveEmbDecomSetup(PdbaseHeader& header) {
    header.IrigEmbDecomSetupWpf = static_cast<std::uint16_t>(header.NumPcmWordsPerSf);
    // Taken in 64 bits so that the subtractions cannot overflow. With 64 subframes and embedded
    // streams of 16 and 8, 40 remain.
    std::int64_t subframes = header.NumSubFrames;
    if (header.HasEmbPcm1) subframes -= header.EmbPcm1.NumSubframes;
    if (header.HasEmbPcm2) subframes -= header.EmbPcm2.NumSubframes;
    header.IrigEmbDecomSetupNumSf = static_cast<std::uint16_t>(subframes);
    if (!RecordText(header.cClientSoftDecomName).empty()) {
        common::LogWarning("File Version Changed.. YOU MUST FILL OUT THE PCM INFORMATION AGAIN!!",
                           kPdbaseLogCode, true);
    }
}

std::uint16_t DerivedStopWord(const PdbaseHeader& header, std::uint8_t present,
                              std::int32_t startWord) {
    // With 512 words a frame and start word 7, the result is 512 when present and 7 when not.
    return static_cast<std::uint16_t>(present ? header.NumPcmWordsPerSf : startWord);
}

void SetEmbVideoSoundDefaults(PdbaseHeader& header) {
    header.EmbVideoAudioType = 0;
    header.EmbVideoVidPid = 1000;
    header.EmbVideoAudioPid = 1001;
    header.EmbVideoAudioSampleRate = 16000;
}

void UpgradePdbaseHeader(PdbaseHeader& header) {
    const double version = header.FileVersion;
    if (version < 16) DeriveEmbDecomSetup(header);
    if (version < 18) SetEmbVideoSoundDefaults(header);
    if (version < 19) {
        header.EmbAudioIs16BitsPerSample = 0;
        header.EmbAudioSampleRate = EmbAudioRateForCode(header.EmbAudioSampleRate);
        header.EmbVideoAudioBitsPerSample = 8;
    }
    if (version < 20) {
        header.EmbPcm1.SfIdStartCount = 0;
        header.EmbPcm2.SfIdStartCount = 0;
    }
    if (version < 22) {
        CutTo127(header.cLutFileName);
        CutTo127(header.cClientSoftDecomName);
        Zero(header.cServerSoftDecomName);
        std::memset(header.ServerUserDefCode, 0, sizeof header.ServerUserDefCode);
        Zero(header.cClientSDSetupFile);
        Zero(header.Spare1);
        Zero(header.Spare2);
    }
    // Version 22 already has the server name and codes, so just these two are cleared for it.
    if (version < 23) {
        Zero(header.cClientSDSetupFile);
        Zero(header.Spare1);
    }
    if (version < 24) Zero(header.Spare2);
    if (version < 25) {
        header.FspMsw = 0;
        header.FspLsw = 0;
        header.FspLen = 0;
        header.FspTrails = 0;
    }
    if (version < 26) {
        header.EmbAudioWordStop =
            DerivedStopWord(header, header.HasEmbAudio, header.EmbAudioStartWord);
        header.EmbVideoWordStop =
            DerivedStopWord(header, header.HasEmbVideo, header.EmbVideoStartWord);
    }
}

void ApplyOldTagTypeRule(ParamRecord& record) {
    if (record.SpecialProcess == 1) {
        record.TagType = 1;
    } else {
        record.TagType = common::RemoveChar(' ', RecordText(record.SecondTagName)).empty() ? 1 : 0;
    }
    // Cleared in both cases, so the rule must run once per record: a second run would judge by the
    // second tag name alone.
    record.SpecialProcess = 0;
}

void FinishLoadedRecord(ParamRecord& record, std::uint32_t stream) {
    record.AccessFlag = AccessFlagFor(record.AccessCode, kParamAccessMask);
    record.DbaseIndex = stream;
    std::memset(record.RunTime, 0, sizeof record.RunTime);
    record.RunTimeFlag = 0;
    // A rate of 0 gives a period of 0 instead of a division by zero; 4 Hz gives 0.25.
    record.UpdatePeriodSec = record.UpdateRateHz == 0 ? 0.0 : 1.0 / record.UpdateRateHz;
}

void FinishLoadedHeader(PdbaseHeader& header) {
    if (header.FramesPerInterrupt == 0) header.FramesPerInterrupt = 1;
    // The text reader fills the time fields from version 6 on, so they have to be cleared here.
    if (header.FileVersion <= 11.0) {
        header.cEmbTimeDllName[0] = 0;
        header.HasEmbTime = 0;
        header.EmbTimeStartWord = 0;
        header.EmbTimeNumWords = 0;
        header.EmbtimeUserDef = 0;
    }
}

}  // namespace setup
