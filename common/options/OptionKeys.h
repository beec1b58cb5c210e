#pragma once

// The one table of the options file: every key's section, name, form,
// default, who saves it and how a read takes it. The defaults, the reader and
// the three writers all walk this table, so a key is described once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/options/OptionsRecord.h"

namespace common::options {

inline constexpr char kOptionsFileName[] = "Server8xOptions.Opt";
inline constexpr char kOptionsFolder[] = "\\SYSTEM\\OPTIONS\\";

// How a value is written in the file.
enum class OptionForm : std::uint8_t {
    Text,
    Bool,    // "YES" / "NO"
    Int,     // signed decimal
    Hex,     // 8 hexadecimal digits, unsigned 32-bit
    Double,  // fixed, 9 decimals
    Colour,  // signed decimal of a 0x00BBGGRR value
};

// Which writer saves the key (bits).
enum SavedBy : std::uint8_t {
    kSavedByServer = 1,
    kSavedByClient = 2,
    kSavedByMorlan = 4,
};

// Keys the client writer saves only when the object's flag says so.
enum class WriteFlag : std::uint8_t { None, AuxDevice, AuxNsDevice, HalvarDevice };

// What a read does beyond "a present, valid value replaces the field".
enum class ReadRule : std::uint8_t {
    Plain,
    NonEmpty,             // an empty value is not taken
    ExistingFolder,       // taken only when it names an existing folder
    ExistingFile,         // taken only when it names an existing file
    FileOrEmpty,          // taken, then emptied when it names no existing file
    MissingSetsDefault,   // a missing key sets the default
    PositiveElseDefault,  // missing, 0 or less sets the default
    Clamp,                // pulled into [low, high]
};

struct OptionKey {
    std::string section;
    std::string key;
    OptionForm form = OptionForm::Text;
    std::uint8_t savedBy = 0;  // SavedBy bits
    WriteFlag writeFlag = WriteFlag::None;
    ReadRule rule = ReadRule::Plain;
    std::size_t offset = 0;  // of the field in OptionsRecord
    // Text default; a folder default is the root folder followed by it.
    std::string textDefault;
    bool underRoot = false;
    std::int64_t integerDefault = 0;  // Bool, Int, Hex, Colour
    double doubleDefault = 0;
    // The range a ReadRule::Clamp key is pulled into.
    std::int64_t low = INT32_MIN;
    std::int64_t high = INT32_MAX;
    // Also read from here when the key is not in `section`: where an older
    // writer put it.
    std::string formerSection;
};

// The keys in reading order (the order of the file's sections and of the
// keys inside each).
const std::vector<OptionKey>& OptionKeys();

// Where a key's field lies in a record (to tell which field a key is).
inline const void* OptionAddress(const OptionsRecord& record, const OptionKey& key) {
    return reinterpret_cast<const unsigned char*>(&record) + key.offset;
}

// The record's field that a key describes; T must match the key's form
// (std::string, bool, std::int32_t, std::uint32_t, double).
template <class T>
T& OptionField(OptionsRecord& record, const OptionKey& key) {
    return *reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(&record) + key.offset);
}
template <class T>
const T& OptionField(const OptionsRecord& record, const OptionKey& key) {
    return *reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(&record) +
                                       key.offset);
}

// The colour groups (three keys each: name + " BackgroundColor", " LabelColor",
// " DataColor") and the single colours, with their built-in defaults.
struct ColourGroup {
    const char* section;
    const char* name;
    ColourSet ColourBlock::*field;
    ColourSet defaults;
    std::uint8_t savedBy;
};
struct SingleColour {
    const char* section;
    const char* key;
    std::int32_t ColourBlock::*field;
    std::int32_t defaultValue;
};

inline constexpr ColourSet kServerMainColours{0x808080, 0xC0C0C0, 0};
inline constexpr ColourSet kServerProjectColours{0, 0xC0C0C0, 0x00FF00};

inline constexpr ColourGroup kColourGroups[] = {
    {"SERVER COLORS", "ServerMain", &ColourBlock::ServerMain, kServerMainColours, kSavedByServer},
    {"SERVER COLORS", "ServerProject", &ColourBlock::ServerProject, kServerProjectColours,
     kSavedByServer},
    {"SERVER COLORS",
     "ServerStatus",
     &ColourBlock::ServerStatus,
     {0x408080, 0x00FFFF, 0},
     kSavedByServer},
    {"SERVER COLORS",
     "ServerConfigure",
     &ColourBlock::ServerConfigure,
     {0x808090, 0, 0x800000},
     kSavedByServer},
    {"SERVER COLORS",
     "ServerSetup",
     &ColourBlock::ServerSetup,
     {0xFF8080, 0xC0C0C0, 0},
     kSavedByServer},
    {"HW APP COLORS",
     "DeviceMain",
     &ColourBlock::DeviceMain,
     {0x808080, 0xA00000, 0x800000},
     kSavedByServer},
    {"HW APP COLORS",
     "DeviceStatus",
     &ColourBlock::DeviceStatus,
     {0xFF8080, 0x000040, 0},
     kSavedByServer},
    {"HW APP COLORS", "DeviceConfigure", &ColourBlock::DeviceConfigure, {0, 0, 0}, kSavedByServer},
    {"HW APP COLORS",
     "DeviceSetup",
     &ColourBlock::DeviceSetup,
     {0x808080, 0, 0x00FFFF},
     kSavedByServer},
    {"CLIENT COLORS", "ClientMain", &ColourBlock::ClientMain, kServerMainColours, kSavedByClient},
    {"CLIENT COLORS", "ClientProject", &ColourBlock::ClientProject, kServerProjectColours,
     kSavedByClient},
    {"CLIENT COLORS", "ClientStatus", &ColourBlock::ClientStatus, {0, 0, 0}, kSavedByClient},
    {"CLIENT COLORS", "ClientConfigure", &ColourBlock::ClientConfigure, {0, 0, 0}, kSavedByClient},
    {"CLIENT COLORS",
     "ClientDpySetup",
     &ColourBlock::ClientDpySetup,
     {0xC0C0C0, 0, 0xFF0000},
     kSavedByClient},
};

inline constexpr SingleColour kSingleColours[] = {
    {"HW APP RX GAUGE COLORS", "GaugeBackgroundColor", &ColourBlock::GaugeBackgroundColor, 0},
    {"HW APP RX GAUGE COLORS", "GaugeDataColor", &ColourBlock::GaugeDataColor, 0x00FF00},
    {"HW APP RX GAUGE COLORS", "MaxDeviationColor", &ColourBlock::MaxDeviationColor, 0x0000FF},
    {"HW APP RX GAUGE COLORS", "MinDeviationColor", &ColourBlock::MinDeviationColor, 0x00FFFF},
    {"HW APP RX GAUGE COLORS", "MaxStrengthColor", &ColourBlock::MaxStrengthColor, 0x00FFFF},
    {"HW APP RX GAUGE COLORS", "MinStrengthColor", &ColourBlock::MinStrengthColor, 0x0000FF},
    {"HW APP SCOPE COLORS", "ScopeControlPanelColor", &ColourBlock::ScopeControlPanelColor, 0},
    {"HW APP SCOPE COLORS", "DataBarBackgroundColor", &ColourBlock::DataBarBackgroundColor, 0},
    {"HW APP SCOPE COLORS", "DataBarLabelsColor", &ColourBlock::DataBarLabelsColor, 0xC0C0C0},
    {"HW APP SCOPE COLORS", "ScopeBackgroundColor", &ColourBlock::ScopeBackgroundColor, 0},
    {"HW APP SCOPE COLORS", "GridColor", &ColourBlock::GridColor, 0x000080},
    {"HW APP SCOPE COLORS", "TraceColor", &ColourBlock::TraceColor, 0x00FF00},
    {"HW APP SCOPE COLORS", "Marker1Color", &ColourBlock::Marker1Color, 0x00FFFF},
    {"HW APP SCOPE COLORS", "Marker2Color", &ColourBlock::Marker2Color, 0x4080FF},
    {"HW APP FENN STRIP COLORS", "StripCh1Color", &ColourBlock::StripCh1Color, 0x808000},
    {"HW APP FENN STRIP COLORS", "StripCh2Color", &ColourBlock::StripCh2Color, 0xFF0000},
    {"HW APP FENN STRIP COLORS", "StripChSelColor", &ColourBlock::StripChSelColor, 0x00FF00},
    {"HW APP FENN STRIP COLORS", "StripChInvalidColor", &ColourBlock::StripChInvalidColor,
     0xC0C0C0},
    {"HW APP FENN STRIP COLORS", "StripBackColor", &ColourBlock::StripBackColor, 0},
};

// The client groups that always show the server's colours.
struct ColourCopy {
    ColourSet ColourBlock::*from;
    ColourSet ColourBlock::*to;
};
inline constexpr ColourCopy kServerColoursShownByClient[] = {
    {&ColourBlock::ServerMain, &ColourBlock::ClientMain},
    {&ColourBlock::ServerProject, &ColourBlock::ClientProject},
    {&ColourBlock::ServerStatus, &ColourBlock::ClientStatus},
    {&ColourBlock::ServerConfigure, &ColourBlock::ClientConfigure},
};

}  // namespace common::options
