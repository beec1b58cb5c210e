/*
 * Builds the profile text in memory and, beside it, the list of section and key pairs written, so
 * that a benchmark can ask for each key in file order. The content follows from fixed tables and
 * loop counters, so every call gives the same file and runs stay comparable. One helper appends an
 * entry and opens a new section when the name changes; the loops only feed it. Putting the text on
 * disk is left to the caller.
 */
#pragma once

// An options-sized profile file, generated: the shape of the program's
// options file (folders, flags, counts, hex masks, 9-decimal doubles, colour
// sets, names per client kind, per-card and per-stream keys), about 1,400
// keys in some 40 sections, CR LF line ends.

#include <cstdint>
#include <string>
#include <vector>

#include "common/NumberText.h"

namespace bench {

struct OptionsKey {
    std::string section;
    std::string key;
};

// Both members grow in the same step, so keys has one element per key line of text. A line added
// to the text by another way would be missing from keys.
struct OptionsFile {
    std::string text;
    std::vector<OptionsKey> keys;  // in file order
};

inline OptionsFile MakeOptionsFile() {
    OptionsFile file;
    std::string* text = &file.text;
    auto section = [&](const std::string& name) {
        if (!text->empty()) *text += "\r\n";
        *text += "[" + name + "]\r\n";
    };
    // Entries of one section must come in a row: a header is written whenever the name differs
    // from this one, so going back to an earlier section would put a second header of that name in
    // the file.
    std::string current;
    auto entry = [&](const std::string& sectionName, const std::string& key,
                     const std::string& value) {
        if (sectionName != current) {
            section(sectionName);
            current = sectionName;
        }
        *text += key + "=" + value + "\r\n";
        file.keys.push_back({sectionName, key});
    };
    auto number = [](std::uint32_t n) { return std::to_string(n); };
    auto hex8 = [](std::uint32_t n) { return common::IntToHexText(n, 8, false); };
    auto fixed9 = [](double v) {
        char out[64];
        std::snprintf(out, sizeof(out), "%.9f", v);
        // The cut at 18 characters leaves the rates below whole: the longest, 1024000.000000000,
        // has 17.
        return std::string(out).substr(0, 18);
    };
    auto yesNo = [](bool b) { return std::string(b ? "YES" : "NO"); };

    const char* folders[] = {"PROJECT",      "PDBASE",    "ARCHIVEDATA",    "HARDCOPIES",
                             "MISCUSER",     "DISPLAYS",  "DPYBACKGROUNDS", "FORMULAS",
                             "ENUMERATIONS", "EVENTLOGS", "DPYARCHIVES",    "FUNCTIONDLLS",
                             "MAPS",         "WAVEFILES"};
    for (const char* folder : folders) {
        entry("DIRS", std::string(folder) + "Dir",
              std::string("C:\\ORVANE\\USER\\SERVERFILES\\") + folder + "\\");
    }
    for (int i = 0; i < 9; ++i) entry("ARKDIROPTION", "ArkOption" + number(i), yesNo(i % 3 == 0));
    for (int i = 0; i < 60; ++i) entry("OPERATIONS", "Operation" + number(i), yesNo(i % 2 == 0));
    for (int i = 0; i < 40; ++i) {
        entry("OPERATIONS", "OperationLimit" + number(i),
              number(static_cast<std::uint32_t>(i * 250)));
    }

    // Client program kinds: per kind a count and per card its keys.
    const char* kinds[] = {"Decom", "Bert", "Irig", "Sim",   "Bsync", "Wend", "Tarn",
                           "Arch",  "Pbk",  "Disp", "Strip", "Alarm", "Calc", "Export"};
    for (const char* kind : kinds) entry("HARDWARE SIMULATION", kind, number(2));
    // 14 kinds by 8 cards by 3 keys make 336 entries in this one section. Cards 0 and 1 are
    // enabled, in step with the count of 2 above; card 7 gets the address 0xD0070000.
    for (const char* kind : kinds) {
        for (int card = 0; card < 8; ++card) {
            const std::string prefix = std::string(kind) + number(static_cast<std::uint32_t>(card));
            entry("HARDWARE CARDS", prefix + "Enabled", yesNo(card < 2));
            entry("HARDWARE CARDS", prefix + "Address",
                  hex8(0xD0000000u + static_cast<std::uint32_t>(card) * 0x10000u));
            entry("HARDWARE CARDS", prefix + "Name",
                  std::string(kind) + " card " + number(card + 1u));
        }
    }
    // Each client is a section of its own with 16 keys; client 3, for example, has Left 160 and
    // Top 110.
    for (int client = 0; client < 16; ++client) {
        const std::string name = "CLIENT " + number(static_cast<std::uint32_t>(client));
        entry(name, "Repaint", yesNo(client == 2));
        entry(name, "StayOnTop", yesNo(false));
        entry(name, "Left", number(static_cast<std::uint32_t>(100 + client * 20)));
        entry(name, "Top", number(static_cast<std::uint32_t>(80 + client * 10)));
        entry(name, "Width", number(800));
        entry(name, "Height", number(600));
        for (int k = 0; k < 10; ++k) {
            entry(name, "Column" + number(static_cast<std::uint32_t>(k)),
                  number(static_cast<std::uint32_t>(60 + k)));
        }
    }
    // Colour sets: decimal 0x00BBGGRR values.
    const char* colourSets[] = {"MAIN COLORS",   "STRIP COLORS",   "SETUP COLORS",
                                "STATUS COLORS", "DUMP COLORS",    "SETUP WINDOW COLORS",
                                "BERT COLORS",   "ANALYSIS COLORS"};
    for (const char* set : colourSets) {
        for (int k = 0; k < 16; ++k) {
            // The product is taken before the mask. At k = 15 it is 0x96A5B4, still within 24
            // bits, and the file holds it as 9872820.
            entry(set, "Color" + number(static_cast<std::uint32_t>(k)),
                  number(static_cast<std::uint32_t>(k) * 0x0A0B0Cu & 0xFFFFFFu));
        }
    }
    // Per stream: data sources, bit-sync input names, rates and options.
    for (int stream = 0; stream < 8; ++stream) {
        const std::string name = "STREAM " + number(static_cast<std::uint32_t>(stream));
        for (int k = 0; k < 16; ++k) {
            entry(name, "DataSource" + number(static_cast<std::uint32_t>(k)),
                  "Source " + number(static_cast<std::uint32_t>(k)));
        }
        for (int k = 0; k < 12; ++k) {
            entry(name, "BitsyncInput" + number(static_cast<std::uint32_t>(k)),
                  "Input " + number(static_cast<std::uint32_t>(k)));
        }
        for (int k = 0; k < 20; ++k) {
            entry(name, "Rate" + number(static_cast<std::uint32_t>(k)),
                  fixed9(1024000.0 / (k + 1)));
        }
        for (int k = 0; k < 20; ++k) {
            // The remainder keeps the shift below the 32-bit width: k = 15 gives 0x7FFF8000, and k
            // = 16 starts again at 0x0000FFFF.
            entry(name, "Mask" + number(static_cast<std::uint32_t>(k)),
                  hex8(0xFFFFu << static_cast<unsigned>(k % 16)));
        }
        entry(name, "SetupFile",
              "C:\\ORVANE\\USER\\SERVERFILES\\DDBASE\\Stream" +
                  number(static_cast<std::uint32_t>(stream + 1)) + ".ini");
        entry(name, "QuickReact", yesNo(stream % 2 == 1));
    }
    return file;
}

}  // namespace bench
