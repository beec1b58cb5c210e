// The card's configuration at open: the bridge and channel EEPROMs, the
// board revision and serial number, and the second channel's signature.
#include <cstdio>
#include <thread>

#include "driver/bridge/BridgeEeprom.h"
#include "driver/library/DebugLog.h"
#include "driver/card/DecomCard.h"
#include "driver/library/NumberTexts.h"
#include "platform/Sleep.h"

namespace driver {

namespace {

const std::string kConfigurationRule(45, '-');
constexpr char kSignature[] = "ORVA";

// Channel EEPROM registers of channel A; channel B's lie 64 further on.
constexpr std::uint32_t kEepromControl = 36;
constexpr std::uint32_t kEepromAddress = 37;
constexpr std::uint32_t kEepromDataLow = 38;
constexpr std::uint32_t kEepromDataHigh = 39;
constexpr std::uint8_t kEepromRead = 0x40;
constexpr int kEepromBusyReads = 600;
// Reads 0 to 500 yield and reads 501 to 599 sleep, so a wait that runs out has slept 99 times.
constexpr int kEepromYieldingReads = 501;  // then 1 ms asleep between reads

// Ends the signature loop when no zero ever comes; it must stay below the size of the buffer the
// bytes go into.
constexpr int kSignatureReads = 32;
constexpr int kSignatureTexts = 3;  // a signature ends at its third zero

std::uint8_t ReadCardRegister(const P9080Bridge& bridge, std::uint32_t offset) {
    return P9080_ReadRegByte(bridge, kCardRegisterSpace, offset);
}

void WriteCardRegister(const P9080Bridge& bridge, std::uint32_t offset, std::uint8_t value) {
    P9080_WriteRegByte(bridge, kCardRegisterSpace, offset, value);
}

}  // namespace

// Takes the lowest nibble first with weights 1, 10, 100 and 1000: 0x1234 gives 4 + 30 + 200 + 1000
// = 1234, while 0x12A4 stops at the A. The largest valid result is 9999, so 0xFFFF can't be
// mistaken for a number.
std::uint16_t BcdToNumber(std::uint16_t word) {
    int number = 0;
    int weight = 1;
    for (int nibble = 0; nibble < 4; ++nibble, weight *= 10) {
        const int digit = (word >> (4 * nibble)) & 0xF;
        if (digit > 9) return 0xFFFF;
        number += digit * weight;
    }
    return static_cast<std::uint16_t>(number);
}

// Called by Open once the bridge is there and before the interrupts are set up. It settles whether
// the card has a second channel: the constructor's daughter links follow twoChannels_, and
// CreateDecomChannels follows channelModes_, so the two must change together.
void decomcardclass::ReadConfiguration() {
    const std::string card = std::to_string(cardIndex_ + 1);
    WriteLogText("  " + kConfigurationRule, 0);
    WriteLogText("  " + kConfigurationRule, 0);
    WriteLogText("  ---- Getting Card Configuration Info for card " + card, 0);

    ReadEeproms();
    // Both words come from the bridge EEPROM, so ReadEeproms has to run first.
    boardRevision_ = BcdToNumber(bridgeEeprom_[62]);
    boardSerial_ = BcdToNumber(bridgeEeprom_[63]);
    // A decoded value of 10000 or more can only be the 0xFFFF of a bad digit, and a placeholder is
    // logged in its place.
    WriteLogText(
        "CardNum=" + card + " BrdRevNo=" +
            (boardRevision_ >= 10000 ? std::string(" < 8 ") : std::to_string(boardRevision_)) +
            " BrdSerNo=" +
            (boardSerial_ >= 10000 ? std::string(5, ' ') : std::to_string(boardSerial_)),
        0);

    // A card opened with one channel skips this and keeps the mode and type that channel B was
    // constructed with.
    if (twoChannels_) {
        const std::string signature = ReadSecondChannelSignature();
        if (signature != kSignature) {
            // The card stays open with channel A alone: no channel object and no daughter link
            // will be made for B.
            channelModes_[1] = kChannelAbsent;
            twoChannels_ = false;
            channelTypes_[1] = "INVALID";
            WriteLogText("For Card " + card +
                             "  EEProm says 2 channels, but 2nd channel signature is wrong.",
                         0);
            const std::size_t shown = std::min<std::size_t>(signature.size(), 12);
            std::string bytes = " Len=" + std::to_string(shown);
            for (std::size_t i = 0; i < shown; ++i) {
                char text[8];
                // The cast through an unsigned byte stops sign extension: 0xF0 prints as 0xF0, not
                // as 0xFFFFFFF0, which would not fit in the 8 characters.
                std::snprintf(text, sizeof text, " 0x%02X",
                              static_cast<unsigned>(static_cast<std::uint8_t>(signature[i])));
                bytes += text;
            }
            WriteLogText(bytes + ":  Setting channel 2 Invalid", 0);
        } else {
            channelModes_[1] = kChannelPresent;
            channelTypes_[1] = kSignature;
        }
    }

    WriteLogText("No. Channels=" + std::to_string(twoChannels_ ? 2 : 1) +
                     " Types=" + channelTypes_[0] + ":" + channelTypes_[1],
                 0);
    WriteLogText("  ---- Done Getting Card Configuration Info for card " + card, 0);
    WriteLogText("  " + std::string(50, '-'), 0);
}

// Register 64 reads the signature one byte at a time; a zero ends a text and
// the next byte starts it again, so the last whole text read is kept.
std::string decomcardclass::ReadSecondChannelSignature() {
    // At most 32 bytes are stored, so the zeroed buffer keeps a terminator even when no zero is
    // read.
    char buffer[64] = {};
    int position = 0;
    int zeros = 0;
    for (int read = 0; read < kSignatureReads && zeros < kSignatureTexts; ++read) {
        const std::uint8_t byte = ReadCardRegister(*bridge_, kSignatureRegister);
        if (byte != 0) {
            buffer[position++] = static_cast<char>(byte);
        } else {
            // A zero with no text before it leaves the earlier text alone. Reading VA, zero, ORVA,
            // zero, ORVA, zero first keeps VA, then writes ORVA over it twice and stops at the
            // third zero.
            if (position > 0) buffer[position] = '\0';
            ++zeros;
            position = 0;
        }
    }
    return std::string(buffer);
}

void decomcardclass::LogCard(const std::string& text) const { WriteLogText(text, cardIndex_ + 1); }

// Both channel EEPROMs are read whatever the channel count, since this runs before the second
// signature is checked. CreateDecomChannels later takes the simulator's calibration from these
// words.
void decomcardclass::ReadEeproms() {
    LogCard(" ---- Begin Plx EEProms");
    LogCard("PLX Read");
    for (int word = 0; word < kBridgeEepromWords; ++word)
        bridgeEeprom_[static_cast<std::size_t>(word)] = ReadPlxEepromWord(*bridge_, word);
    platform::Sleep(1);
    LogCard("ChA EEPROM Read");
    ReadChannelEeprom(0);
    platform::Sleep(1);
    LogCard("ChB EEPROM Read");
    ReadChannelEeprom(1);
    DumpWords("Plx eeprom reads", bridgeEeprom_.data(), kBridgeEepromWords);
    DumpWords("Ch A eeprom reads", channelEeproms_[0].data(), kChannelEepromWords);
    DumpWords("Ch B eeprom reads", channelEeproms_[1].data(), kChannelEepromWords);
    LogCard(" ---- End Plx EEProms");
}

// The whole control register must read 0 to count as not busy. The number of reads is bounded, so
// hardware that stays busy can't hang the open.
bool decomcardclass::WaitEepromNotBusy(std::uint32_t controlRegister) {
    for (int read = 0; read < kEepromBusyReads; ++read) {
        if (ReadCardRegister(*bridge_, controlRegister) == 0) return true;
        if (read < kEepromYieldingReads)
            std::this_thread::yield();
        else
            platform::Sleep(1);
    }
    WriteLogText("Busy Still Set", 255);
    return false;
}

// Each word is a full cycle: wait, write the address, write the read command, wait again, then
// fetch two data bytes. Channel B's base is 64, which puts its control register at 64 + 36 = 100.
void decomcardclass::ReadChannelEeprom(int channel) {
    const std::uint32_t base = static_cast<std::uint32_t>(Position(channel)) * 64;
    const std::uint32_t control = base + kEepromControl;
    auto& words = channelEeproms_[static_cast<std::size_t>(Position(channel))];
    WaitEepromNotBusy(control);
    // This extra cycle on word 0 exists for its discarded data read; the loop then reads word 0
    // again and keeps it.
    WriteCardRegister(*bridge_, base + kEepromAddress, 0);
    WriteCardRegister(*bridge_, control, kEepromRead);
    WaitEepromNotBusy(control);
    std::this_thread::yield();
    ReadCardRegister(*bridge_, base + kEepromDataLow);  // the first read after a start is stale
    for (int word = 0; word < kChannelEepromWords; ++word) {
        WaitEepromNotBusy(control);
        // The address goes in before the command that uses it. Its low eight bits go here and any
        // higher ones into the command: word 300 (0x12C) would give 0x2C and 0x41. With 160 words
        // the command stays 0x40.
        WriteCardRegister(*bridge_, base + kEepromAddress, static_cast<std::uint8_t>(word & 0xFF));
        WriteCardRegister(*bridge_, control, static_cast<std::uint8_t>(kEepromRead | (word >> 8)));
        WaitEepromNotBusy(control);
        std::this_thread::yield();
        const std::uint8_t high = ReadCardRegister(*bridge_, base + kEepromDataHigh);
        const std::uint8_t low = ReadCardRegister(*bridge_, base + kEepromDataLow);
        // High byte 0x12 and low byte 0x34 make 0x1234.
        words[static_cast<std::size_t>(word)] = static_cast<std::uint16_t>(high << 8 | low);
    }
}

void decomcardclass::DumpWords(const std::string& title, const std::uint16_t* words, int count) {
    WriteLogText("------------ " + title + "------------ ", cardIndex_ + 1);
    std::string line;
    for (int i = 0; i < count; ++i) {
        line += FormatHex(words[i], 4, false) + " ";
        // A line goes out after every eighth word and after the last, so a short tail isn't lost:
        // 10 words give lines ending at indexes 7 and 9. That index is also the number passed to
        // the log.
        if (i % 8 == 7 || i == count - 1) {
            WriteLogText(line, i);
            line.clear();
        }
    }
    WriteLogText("----------------", 0);
}

}  // namespace driver
