#pragma once

// The card setup window's fixed rules: which pages a stream gets and their
// tabs, the orders in which the window runs its pages, and the caption.

#include <cstdint>
#include <string>
#include <vector>

#include "screens/setup/streamcards/StreamCards.h"

namespace screens::cardsetup {

enum class PageKind { Decom, Simulator, Wend, Bitsync, Tarn, Irig };
inline constexpr int kPageKinds = 6;

struct TabPage {
    PageKind kind;
    const char* tab;
};

// In tab order: "Decom" always; "Simulator", "Demod_Bitsync" (Wend),
// "Bitsync" (the Tarn window on a Tarn card, else the bit-sync page) and
// "IRIG" for the devices the stream has.
std::vector<TabPage> TabPages(const streamcards::StreamDevices& devices);

// The orders of the window's entry points over the pages that exist.
inline constexpr PageKind kRefreshOrder[] = {PageKind::Decom, PageKind::Simulator,
                                             PageKind::Bitsync, PageKind::Wend, PageKind::Irig};
// Colour step; every page but the decommutator's is refreshed after it.
inline constexpr PageKind kColourOrder[] = {PageKind::Decom, PageKind::Simulator, PageKind::Bitsync,
                                            PageKind::Wend, PageKind::Irig};
inline constexpr PageKind kStatusOrder[] = {PageKind::Irig,      PageKind::Bitsync, PageKind::Wend,
                                            PageKind::Simulator, PageKind::Decom,   PageKind::Tarn};
inline constexpr PageKind kLoadAllOrder[] = {PageKind::Decom, PageKind::Simulator, PageKind::Irig,
                                             PageKind::Bitsync, PageKind::Wend};
inline constexpr PageKind kDefaultsFlagOrder[] = {PageKind::Irig, PageKind::Bitsync, PageKind::Wend,
                                                  PageKind::Simulator, PageKind::Decom};
inline constexpr PageKind kRecallRefreshOrder[] = {
    PageKind::Decom, PageKind::Irig, PageKind::Bitsync, PageKind::Wend, PageKind::Simulator};

// The card's model name by card kind.
const char* ModelName(std::int32_t cardKind);

// "<model> (Stream n) [(Daughter)] Setup :: <file base name>", "*" first
// while the setup is edited and unsaved.
std::string CardSetupCaption(std::int32_t cardKind, int stream, bool daughter,
                             const std::string& setupFileName, bool edited);

}  // namespace screens::cardsetup
