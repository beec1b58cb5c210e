#pragma once

// The card's PCM simulator as the register writes of the stand-in's trace
// show it, for tests that check what a load programmed.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "driver/sim/DecomSim.h"
#include "setup/SimSetupRecord.h"
#include "vcard/StandIn.h"

namespace driver::test {

// The simulator as the card sees it, rebuilt from the register writes: the
// selected port, the memories behind ports 1 and 4, the control registers
// behind port 8 and the bits clocked into the oscillator's serial port.
struct SimulatorModel {
    int port = -1;
    std::uint8_t addressLow = 0, addressHigh = 0, dataLow = 0, dataHigh = 0;
    std::uint8_t control = 0;
    std::map<int, std::map<std::uint32_t, std::uint16_t>> memory;
    std::map<int, std::uint16_t> controls;
    std::vector<int> serialBits;  // of the last oscillator load

    void Apply(int reg, std::uint8_t value) {
        switch (reg) {
            case kSimRegPort:
                port = value;
                break;
            case kSimRegAddressLow:
                if (port == kSimPortControl) {
                    control = value;
                    if (value == kSimCtlNco) serialBits.clear();
                }
                addressLow = value;
                break;
            case kSimRegAddressHigh:
                addressHigh = value;
                break;
            case kSimRegDataLow:
                dataLow = value;
                if (port == kSimPortControl) {
                    controls[control] =
                        static_cast<std::uint16_t>((controls[control] & 0xFF00) | value);
                    if (control == kSimCtlNco && (value & 4) != 0) serialBits.push_back(value >> 7);
                }
                break;
            case kSimRegDataHigh:
                dataHigh = value;
                if (port == kSimPortControl) {
                    controls[control] =
                        static_cast<std::uint16_t>((controls[control] & 0xFF) | value << 8);
                }
                break;
            case kSimRegControl:
                if ((value & 0x80) != 0 && port != kSimPortControl) {
                    memory[port][static_cast<std::uint32_t>(addressHigh << 8 | addressLow)] =
                        static_cast<std::uint16_t>(dataHigh << 8 | dataLow);
                }
                break;
            default:
                break;
        }
    }

    // The oscillator word: 17 lead-in clocks, then its 32 bits, least
    // significant first.
    std::uint32_t NcoWord() const {
        std::uint32_t word = 0;
        for (int bit = 0; bit < 32 && 17 + bit < static_cast<int>(serialBits.size()); ++bit) {
            word |= static_cast<std::uint32_t>(serialBits[17 + bit]) << bit;
        }
        return word;
    }
    std::uint16_t Memory(int p, std::uint32_t address) { return memory[p].at(address); }
};

// Card 0's simulator writes of `channel` since the trace was switched on,
// into the model; the trace is then switched off. The (register, value)
// pairs are returned as well.
inline std::vector<std::pair<int, int>> CollectSimulatorWrites(vcard::test::StandIn& standIn,
                                                               SimulatorModel& model,
                                                               int channel) {
    std::vector<std::uint32_t> entries(3 * 4096);
    const int count = standIn.cardWrites(0, entries.data(), 4096);
    EXPECT_LT(count, 4096) << "the trace overflowed";
    std::vector<std::pair<int, int>> writes;
    for (int i = 0; i < count; ++i) {
        const int offset = static_cast<int>(entries[3 * i]);
        if (offset / 64 != channel) continue;
        const int reg = offset % 64;
        const auto value = static_cast<std::uint8_t>(entries[3 * i + 2]);
        model.Apply(reg, value);
        writes.emplace_back(reg, value);
    }
    standIn.traceCardWrites(0, 0);
    return writes;
}

// A small format whose whole load fits the write trace.
inline void SmallSimFormat(setup::SimSetupRecord& r) {
    r.WordsPerMinorFrame = 16;
    r.NumSubframes = 4;
    r.SubframeMode = 1;
    r.SimBitRate = 100000;
    for (auto& wave : r.DynamicWords) wave.WaveForm = 0;
    r.DynamicWords[0] = {4, 0, 5};  // ramp up on word 4
    for (auto& unique : r.UniqueWords) unique.StartWord = 0;
    r.UniqueWords[0] = {0, 0, 9, 0, 0x1234};
    for (std::uint16_t w = 0; w < 16; ++w)
        r.Words[w].SimValue = static_cast<std::uint16_t>(0x100 + w);
}

}  // namespace driver::test
