#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace setup {

// Names of the bit synchronizer's inputs, PCM codes, loop bandwidths, models
// and states, as the setup screens show them and the settings files store them.

// The inputs that the settings files name, index 0 first.
inline constexpr std::array<std::string_view, 12> kBitsyncInputNames = {
    "SE_INPUT 1 (J1-36)",  "SIMULATOR (J1-9)",   "SE_INPUT 3 (J1-37)",  "SE_INPUT 4 (J1-39)",
    "SE_INPUT 5 (J1-34)",  "SE_INPUT 6 (J1-42)", "SE_INPUT 7 ( J1-35)", "SE_INPUT 8 (J1-40)",
    "DIFF_IN1 (J1-34/36)", "(UNUSED/SIM)",       "DIFF_IN3 (J1-35/37)", "DIFF_IN4 (J1-40/39)"};

// The same inputs without their connector pins; not used to read files.
inline constexpr std::array<std::string_view, 12> kBitsyncInputShortNames = {
    "SE_INPUT 1", "SE_INPUT 2", "SE_INPUT 3",   "SE_INPUT 4",   "SE_INPUT 5",   "SE_INPUT 6",
    "SE_INPUT 7", "SE_INPUT 8", "DIFF_INPUT 1", "DIFF_INPUT 2", "DIFF_INPUT 3", "DIFF_INPUT 4"};

// Input codes (also the Wend demodulator's input codes).
inline constexpr std::array<std::string_view, 32> kPcmCodeNames = {
    "NRZL",       "NRZM",       "NRZS",    "BIOL",     "BIOM",     "BIOS",       "DMM",
    "DMS",        "MDMM",       "MDMS",    "INV_NRZL", "INV_BIOL", "RZ",         "INV_RZ",
    "RNRZ11",     "RNRZ15",     "RNRZ17",  "RNRZ23",   "INV_NRZM", "INV_NRZS",   "INV_BIOM",
    "INV_BIOS",   "INV_DMM",    "INV_DMS", "INV_MDMM", "INV_MDMS", "INV_RNRZ11", "INV_RNRZ15",
    "INV_RNRZ17", "INV_RNRZ23", "RNRZ9",   "INV_RNRZ9"};

// Output codes (also the Wend demodulator's and the BERT's output codes).
inline constexpr std::array<std::string_view, 19> kShortPcmCodeNames = {
    "NRZL",   "NRZM",   "NRZS",   "BIOL",     "BIOM",     "BIOS", "DMM",
    "DMS",    "MDMM",   "MDMS",   "INV_NRZL", "INV_BIOL", "RZ",   "INV_RZ",
    "RNRZ11", "RNRZ15", "RNRZ17", "RNRZ23",   "RNRZ9"};

// Loop bandwidths of models 2 and 3.
inline constexpr std::array<std::string_view, 17> kLoopBandwidthNamesA = {
    "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9",
    "1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "2.0", "3.0"};

// Loop bandwidths of models 0, 1, 4 and 5.
inline constexpr std::array<std::string_view, 8> kLoopBandwidthNamesB = {
    "2.0", "1.0", "0.5", "0.2", "0.1", "0.05", "0.02", "0.01"};

inline constexpr std::array<std::string_view, 7> kBitsyncModelNames = {"BITSYNC MODEL 0",
                                                                       "BITSYNC MODEL 1",
                                                                       "BITSYNC MODEL 2",
                                                                       "BITSYNC MODEL 3",
                                                                       "BITSYNC MODEL 4",
                                                                       "BITSYNC MODEL 5",
                                                                       "0x0"};

// Bit-synchronizer states: 0 no clock or signal, 1 searching, 2 locked,
// 3 locked with a low signal, 4 error, 5 no bit synchronizer.
inline constexpr std::array<std::string_view, 6> kBitsyncStatusNames = {
    "NOCLK_NOSIG", "SEARCH", "LOCK", "LOCK", "ERROR", "DOES NOT EXIST"};

// The index of the first entry equal to the text, or 0 when none is.
int BitsyncNameIndex(std::span<const std::string_view> table, std::string_view text);

// The loop-bandwidth class 0-6 that suits the bit rate for the input code
// (the NRZ family has its own steps); 0 outside 50 ... 25,000,000.
std::int32_t LoopBandwidthForBitRate(std::uint32_t bitRate, std::uint32_t inputCode);

}  // namespace setup
