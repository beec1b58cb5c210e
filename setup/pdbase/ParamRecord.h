#pragma once

// One parameter (tag) of a parameter database: 792 bytes, stored byte for
// byte after the header in a record file. Packed for the file's layout and
// copied whole; never take a pointer or reference to one of its fields.
// The comments give the column of the text file (and of the popup's info
// grid) that fills each field.

#include <cstddef>
#include <cstdint>

namespace setup {

inline constexpr int kMaxFormulaOps = 32;
inline constexpr std::uint32_t kTagNotUsed = 1048575;  // Mode, Time and Second Tag

#pragma pack(push, 1)

// The "Preprocessed Formula" made into operations (codes in FormulaOps.h).
struct FormulaOpList {
    std::uint32_t Count;  // 0..32
    std::uint32_t Code[kMaxFormulaOps];
    std::uint16_t Value[kMaxFormulaOps];
};

struct ParamRecord {
    std::uint8_t AccessFlag;  // set at load
    std::uint8_t Spare1;
    std::uint32_t DbaseIndex;  // the stream, set at load
    std::uint8_t Spare6[2];
    double UpdatePeriodSec;     // 1 / "Update Rate (hz)", 0 for no rate; set at load
    std::uint32_t RunTime[5];   // zeroed at load
    std::uint8_t RunTimeFlag;   // zeroed at load
    char ParamName[19];         // "Parameter Name": 18 characters and a zero
    char WordName[19];          // "Word Name"
    std::uint32_t PttLocation;  // "PTT Location", 0-based
    std::uint32_t CvtLocation;  // "CVT Location", 0-based
    std::int32_t TagType;       // "Tag Type": 0 NORMALPROCESSED, 1 CONTIGUOUS
    char UnitOfMeasure[8];      // "Unit Of Measure Label": 7 characters
    char Description[32];       // "Parameter Description": no zero when full
    std::int32_t Classification;
    std::int32_t UpdateRateHz;  // "Update Rate (hz)"
    std::uint8_t IsMsbFirst;
    std::uint8_t Msb;  // 0-based bits
    std::uint8_t Lsb;
    std::uint8_t ParamNumBits;          // "Parameter Number Of Bits"
    std::uint8_t WordNumBits;           // "Word Number Of Bits"
    std::uint32_t ZozivazaProcessMode;  // 0..4
    std::int32_t DataFormat;
    std::int32_t SpecialProcess;  // none, byteswap, wordswap, both, reverseword, reverse+byteswap
    char ModeParamName[19];
    std::uint32_t ModeTag;  // kTagNotUsed when not used
    std::int32_t ModeMask;
    std::int32_t ModeFunction;
    char TimeParamName[19];
    std::uint32_t TimeTag;
    char SecondTagName[19];
    std::uint32_t SecondTag;
    std::int32_t LookupTableNumber;
    double Euc;    // scale
    double PlusB;  // offset
    // PCM: start frame, start word, frame interval, frame stop, word interval,
    // word stop, unused, spare. Chapter 8 and 1553: start frame, start word,
    // bus, RT, message (1553: subaddress), word number, T/R bit, spare.
    std::uint32_t HardwareField[8];
    char PreprocessedFormula[128];
    std::uint32_t AccessCode;  // bits 0..3
    double DefaultMaxDisplay;
    double DefaultMinDisplay;
    char DisplayLabel[19];     // "Param Display Label": 18 characters
    std::int32_t StreamPart;   // 0 main, 1 embedded stream 1, 2 embedded stream 2
    std::int32_t UserDefI[4];  // UserDefI1..4
    double UserDefD[4];        // UserDefD1..4
    double Future[8];          // Future1..8
    FormulaOpList Formula;
    std::uint8_t Spare760[32];
};

#pragma pack(pop)

inline constexpr std::size_t kParamRecordBytes = 792;

static_assert(sizeof(FormulaOpList) == 196);
static_assert(offsetof(FormulaOpList, Count) == 0);
static_assert(offsetof(FormulaOpList, Code) == 4);
static_assert(offsetof(FormulaOpList, Value) == 132);

static_assert(sizeof(ParamRecord) == kParamRecordBytes);
static_assert(offsetof(ParamRecord, AccessFlag) == 0);
static_assert(offsetof(ParamRecord, DbaseIndex) == 2);
static_assert(offsetof(ParamRecord, UpdatePeriodSec) == 8);
static_assert(offsetof(ParamRecord, RunTime) == 16);
static_assert(offsetof(ParamRecord, RunTimeFlag) == 36);
static_assert(offsetof(ParamRecord, ParamName) == 37);
static_assert(offsetof(ParamRecord, WordName) == 56);
static_assert(offsetof(ParamRecord, PttLocation) == 75);
static_assert(offsetof(ParamRecord, CvtLocation) == 79);
static_assert(offsetof(ParamRecord, TagType) == 83);
static_assert(offsetof(ParamRecord, UnitOfMeasure) == 87);
static_assert(offsetof(ParamRecord, Description) == 95);
static_assert(offsetof(ParamRecord, Classification) == 127);
static_assert(offsetof(ParamRecord, UpdateRateHz) == 131);
static_assert(offsetof(ParamRecord, IsMsbFirst) == 135);
static_assert(offsetof(ParamRecord, Msb) == 136);
static_assert(offsetof(ParamRecord, Lsb) == 137);
static_assert(offsetof(ParamRecord, ParamNumBits) == 138);
static_assert(offsetof(ParamRecord, WordNumBits) == 139);
static_assert(offsetof(ParamRecord, ZozivazaProcessMode) == 140);
static_assert(offsetof(ParamRecord, DataFormat) == 144);
static_assert(offsetof(ParamRecord, SpecialProcess) == 148);
static_assert(offsetof(ParamRecord, ModeParamName) == 152);
static_assert(offsetof(ParamRecord, ModeTag) == 171);
static_assert(offsetof(ParamRecord, ModeMask) == 175);
static_assert(offsetof(ParamRecord, ModeFunction) == 179);
static_assert(offsetof(ParamRecord, TimeParamName) == 183);
static_assert(offsetof(ParamRecord, TimeTag) == 202);
static_assert(offsetof(ParamRecord, SecondTagName) == 206);
static_assert(offsetof(ParamRecord, SecondTag) == 225);
static_assert(offsetof(ParamRecord, LookupTableNumber) == 229);
static_assert(offsetof(ParamRecord, Euc) == 233);
static_assert(offsetof(ParamRecord, PlusB) == 241);
static_assert(offsetof(ParamRecord, HardwareField) == 249);
static_assert(offsetof(ParamRecord, PreprocessedFormula) == 281);
static_assert(offsetof(ParamRecord, AccessCode) == 409);
static_assert(offsetof(ParamRecord, DefaultMaxDisplay) == 413);
static_assert(offsetof(ParamRecord, DefaultMinDisplay) == 421);
static_assert(offsetof(ParamRecord, DisplayLabel) == 429);
static_assert(offsetof(ParamRecord, StreamPart) == 448);
static_assert(offsetof(ParamRecord, UserDefI) == 452);
static_assert(offsetof(ParamRecord, UserDefD) == 468);
static_assert(offsetof(ParamRecord, Future) == 500);
static_assert(offsetof(ParamRecord, Formula) == 564);
static_assert(offsetof(ParamRecord, Spare760) == 760);

}  // namespace setup
