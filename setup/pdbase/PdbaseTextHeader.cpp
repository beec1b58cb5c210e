/*
 * Fills a header from text by position alone: a read takes the next line, so the order of the
 * calls is the file format. ReadPdbaseTextHeader reads the version first and hands it to the
 * section readers, which decide from it which lines exist. A value that an old layout lacks is
 * given a default or derived from fields read earlier. A line whose value is not wanted must still
 * be consumed, or the fields after it would take their neighbours' values.
 */
#include <algorithm>
#include <string>

#include "platform/AsciiCase.h"
#include "setup/RecordText.h"
#include "setup/pdbase/PdbaseNames.h"
#include "setup/pdbase/PdbaseTextFile.h"
#include "setup/pdbase/PdbaseUpgrades.h"

namespace setup {

namespace {

constexpr int kNameLineSize = 128;
constexpr int kOldNameLineSize = 256;
constexpr int kOriginatorLineSize = 256;
constexpr int kTimeLibraryLineSize = 24;
constexpr int kTypeLineSize = 80;

// The position of the name in DbaseTypeNames is the type code. Text that matches no name gives 0,
// the same as the first name.
std::uint32_t DbaseTypeFromText(const std::string& text) {
    const std::string upper = platform::AsciiUppered(text);
    const auto names = DbaseTypeNames();
    const auto found = std::find(names.begin(), names.end(), upper);
    return found == names.end() ? 0 : static_cast<std::uint32_t>(found - names.begin());
}

template <std::size_t N>
void SetUpper(char (&field)[N], const std::string& text) {
    SetRecordText(field, platform::AsciiUppered(text));
}

// `highest` must stay within 255 for the cast. With 64, a value of -5 becomes 0 and 70 becomes 64.
std::uint8_t Clamped(std::int32_t value, std::int32_t highest) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, highest));
}

// The soft-decom names and the spare areas, which moved between versions.
void ReadLibraryNames(TextLineSource& in, PdbaseHeader& h, double version) {
    // The older layout has just these two lines, with longer texts allowed. The fields not read
    // here keep what the header was reset to.
    if (version < 22) {
        SetUpper(h.cLutFileName, in.Text(kOldNameLineSize));
        SetUpper(h.cClientSoftDecomName, in.Text(kOldNameLineSize));
        return;
    }
    SetUpper(h.cLutFileName, in.Text(kNameLineSize));
    SetUpper(h.cServerSoftDecomName, in.Text(kNameLineSize));
    for (auto i = 0; i < 16; ++i) h.ServerUserDefCode[i] = in.Int32();
    if (version >= 23) SetUpper(h.cClientSDSetupFile, in.Text(kNameLineSize));
    in.Skip();  // Spare1
    SetUpper(h.cClientSoftDecomName, in.Text(kNameLineSize));
    in.Skip();  // Spare2
    // The version 25 lines stand before the version 24 line, so these two tests cannot be swapped.
    if (version >= 25) {
        h.FspMsw = in.UInt32();
        h.FspLsw = in.UInt32();
        h.FspLen = Clamped(in.Int32(), 64);
        h.FspTrails = in.UInt8();
    }
    if (version >= 24) h.EmbAudioIsStereo = in.UInt8();
}

void ReadEmbAudio(TextLineSource& in, PdbaseHeader& h, double version) {
    h.HasEmbAudio = in.UInt8();
    h.EmbAudioStartWord = in.Int32();
    h.EmbAudioWordInterval = in.UInt16();
    if (version >= 26) {
        h.EmbAudioWordStop = in.UInt16();
    } else {
        // Needs the frame's word count, which ReadPdbaseTextHeader has already read.
        h.EmbAudioWordStop = DerivedStopWord(h, h.HasEmbAudio, h.EmbAudioStartWord);
    }
    h.EmbAudioFormat = in.Int32();
    h.EmbAudioSampleRate = in.Int32();
    h.EmbAudioIs16BitsPerSample = in.UInt8();
    // The sample size line was consumed above and is now overruled, and the rate line held a code:
    // 8, say, becomes 16500.
    if (version < 18) {
        h.EmbAudioIs16BitsPerSample = 0;
        h.EmbAudioSampleRate = EmbAudioRateForCode(h.EmbAudioSampleRate);
    }
}

void ReadEmbVideoSound(TextLineSource& in, PdbaseHeader& h) {
    h.EmbVideoAudioType = Clamped(in.Int32(), 3);
    h.EmbVideoVidPid = in.UInt16();
    h.EmbVideoAudioPid = in.UInt16();
    h.EmbVideoAudioSampleRate = in.Int32();
}

void ReadEmbVideo(TextLineSource& in, PdbaseHeader& h, double version) {
    h.HasEmbVideo = in.UInt8();
    h.EmbVideoStartWord = in.Int32();
    h.EmbVideoWordInterval = in.UInt16();
    if (version >= 26) {
        h.EmbVideoWordStop = in.UInt16();
    } else {
        h.EmbVideoWordStop = DerivedStopWord(h, h.HasEmbVideo, h.EmbVideoStartWord);
    }
    h.EmbVideoFormat = in.UInt8();
    if (version <= 18) {
        h.EmbVideoFrameRate = in.UInt8();
        if (version < 17) {
            // These versions have three lines here, not the four that ReadEmbVideoSound takes.
            for (auto i = 0; i < 3; ++i) in.Skip();
            SetEmbVideoSoundDefaults(h);
        } else {
            ReadEmbVideoSound(in, h);
        }
        h.EmbVideoReserved3 = in.UInt16();
        h.EmbVideoAudioBitsPerSample = 8;
        h.EmbVidUserDefWidth = 352;
        h.EmbVidUserDefHeight = 288;
        return;
    }
    // In this layout the frame rate sits between width and height; in the older one it came right
    // after the format.
    h.EmbVideoAudioBitsPerSample = in.UInt8();
    h.EmbVidUserDefWidth = in.UInt16();
    h.EmbVideoFrameRate = in.UInt8();
    h.EmbVidUserDefHeight = in.UInt16();
    h.EmbVidSpareChar1 = in.UInt8();
    ReadEmbVideoSound(in, h);
    h.EmbVideoReserved3 = in.UInt16();
}

void ReadEmbPcm(TextLineSource& in, EmbPcmFields& pcm, double version) {
    pcm.StartWord = in.Int32();
    pcm.WordInterval = in.Int32();
    pcm.WordsPerFrame = in.Int32();
    pcm.NumSubframes = in.Int32();
    pcm.SfIdWordNum = in.UInt16();
    // Below version 20 no line is read for this value, so the block is then 14 lines long and not
    // 15.
    pcm.SfIdStartCount = version < 20 ? 0 : in.UInt16();
    pcm.Cwl = in.Int32();
    pcm.FspLength = in.Int32();
    pcm.FspWord = in.Int32();
    pcm.Fsp1 = in.Int32();
    pcm.StopWord = in.UInt16();
    pcm.StopFrame = in.UInt16();
    pcm.MsbFirst = in.UInt8();
    pcm.FrameStart = in.Int32();
    pcm.FrameInterval = in.Int32();
}

// Everything after the originator lines; files below version 6 end before it.
void ReadStreamLayout(TextLineSource& in, PdbaseHeader& h, double version) {
    h.Ch8SpecificationMode = in.Int32();
    h.Ch8ParityMode = in.Int32();
    h.Ch8HasFrameTime = in.UInt8();
    const std::string timeLibrary = in.Text(kTimeLibraryLineSize);
    // The line is consumed whatever the version, but its text is kept only above 11.
    if (version > 11.0) SetUpper(h.cEmbTimeDllName, timeLibrary);

    ReadEmbAudio(in, h, version);
    ReadEmbVideo(in, h, version);

    h.HasEmbTime = in.UInt8();
    h.EmbTimeStartWord = in.UInt16();
    h.EmbTimeNumWords = in.UInt8();
    h.EmbtimeUserDef = in.UInt16();

    h.HasEmbPcm1 = in.UInt8();
    ReadEmbPcm(in, h.EmbPcm1, version);
    // Each branch must take the right number of lines: one up to version 13, two above it. Below
    // 16 the values set here are replaced by DeriveEmbDecomSetup at the end of the header.
    if (version <= 13) {
        in.Skip();
        h.IrigEmbDecomSetupWpf = static_cast<std::uint16_t>(h.NumPcmWordsPerSf);
        h.IrigEmbDecomSetupNumSf = static_cast<std::uint16_t>(h.NumSubFrames);
    } else if (version < 16) {
        h.IrigEmbDecomSetupWpf = in.UInt16();
        in.Skip();
        h.IrigEmbDecomSetupNumSf = static_cast<std::uint16_t>(h.NumSubFrames);
    } else {
        h.IrigEmbDecomSetupWpf = in.UInt16();
        h.IrigEmbDecomSetupNumSf = in.UInt16();
    }
    h.EmbPcm1Reserved2 = in.Int32();
    h.HasEmbPcm2 = in.UInt8();
    ReadEmbPcm(in, h.EmbPcm2, version);

    if (version > 7.0) {
        h.Bitrate = in.Int32();
        h.SfIdWordNum = in.UInt16();
        h.SfidMsb = in.UInt8();
        h.FramesPerInterrupt = in.UInt8();
    }
}

}  // namespace

void ReadPdbaseTextHeader(TextLineSource& in, PdbaseHeader& h) {
    h = PdbaseHeader{};
    const double version = h.FileVersion = in.Double();
    h.NumSubFrames = in.Int32();
    h.NumPcmWordsPerSf = in.Int32();
    h.SfidStartCount = in.Int32();
    h.eDbaseType = DbaseTypeFromText(in.Text(kTypeLineSize));
    h.CommonWordLen = std::max(in.Int32(), 3);
    h.CommonParamMsbFirst = in.Int32() != 0 ? 1 : 0;
    h.CommonWordUpdateRateHz = in.Double();
    for (auto i = 0; i < 16; ++i) h.ClientUserDefCode[i] = in.Int32();
    ReadLibraryNames(in, h, version);
    for (auto& line : h.cOriginatorText) SetRecordText(line, in.Text(kOriginatorLineSize));
    if (!(version < 6.0)) ReadStreamLayout(in, h, version);

    if (version < 11.0) h.FramesPerInterrupt = 1;
    // The count keeps the low 8 bits of its line, so 256 arrives here as 0 and becomes 1.
    if (h.FramesPerInterrupt == 0) h.FramesPerInterrupt = 1;
    // Runs last because it needs the flags and subframe counts of both embedded streams and the
    // client library name.
    if (version < 16.0) DeriveEmbDecomSetup(h);
}

}  // namespace setup
