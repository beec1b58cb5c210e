/*
 * Works out a stream's tab list from its devices and the window's caption from card kind, stream
 * and file name; it keeps no state, so a changed device or name shows after the next call.
 */
#include "screens/setup/cardsetup/CardSetupRules.h"

#include "common/FileNames.h"

namespace screens::cardsetup {
namespace {

constexpr const char* kModelNames[] = {"Orvane PCM-732", "Orvane PCM-731", "Orvane MF-732",
                                       "Orvane MF-731", "Orvane PCM-732 Plus"};

}  // namespace

std::vector<TabPage> TabPages(const streamcards::StreamDevices& devices) {
    std::vector<TabPage> pages{{PageKind::Decom, "Decom"}};
    if (devices.simulator) pages.push_back({PageKind::Simulator, "Simulator"});
    if (devices.wend) pages.push_back({PageKind::Wend, "Demod_Bitsync"});
    if (devices.bitsync) {
        // Tarn and Bitsync share one tab text and exclude each other, so a stream gets at most one
        // of them.
        pages.push_back({devices.tarnCard ? PageKind::Tarn : PageKind::Bitsync, "Bitsync"});
    }
    if (devices.irig) pages.push_back({PageKind::Irig, "IRIG"});
    return pages;
}

const char* ModelName(std::int32_t cardKind) {
    // The kind is signed, so both ends are checked before it indexes the table.
    if (cardKind >= 0 && cardKind < static_cast<std::int32_t>(std::size(kModelNames))) {
        return kModelNames[cardKind];
    }
    return "Orvane Card";
}

std::string CardSetupCaption(std::int32_t cardKind, int stream, bool daughter,
                             const std::string& setupFileName, bool edited) {
    // Streams count from 0 in the code and from 1 in the caption: stream 1 reads "(Stream 2)".
    std::string caption = std::string(edited ? "*" : "") + ModelName(cardKind) + " (Stream " +
                          std::to_string(stream + 1) + ")";
    if (daughter) caption += " (Daughter)";
    return caption + " Setup :: " + common::ExtractFileBaseName(setupFileName);
}

}  // namespace screens::cardsetup
