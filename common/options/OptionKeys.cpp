/*
 * Builds the one table that ties each options-file key to its section, form, default, savers and
 * place in OptionsRecord. OptionKeys builds it on first use; the Add functions then run section by
 * section, handing TableBuilder a field of one sample record, from whose address it works out the
 * offset. Extra rules are set through the reference each builder call returns. A key is identified
 * by section and name together, as UseStringErrorSymbol and ArkPbkDllFn each occur in two
 * sections.
 */
#include "common/options/OptionKeys.h"

#include <string_view>

namespace common::options {

namespace {

// Flags for who saves a key; they can be combined, as S | C is for the client's CPU settings.
constexpr std::uint8_t S = kSavedByServer;
constexpr std::uint8_t C = kSavedByClient;
constexpr std::uint8_t M = kSavedByMorlan;

// Relative to the root folder, so it goes through Folder; the player path below is absolute and
// goes through Text, which puts no root in front.
constexpr char kArchiveDll[] = "\\BIN\\ARCHIVEDLLS\\ArcDll_Sarvex8x.Dll";
constexpr char kVideoPlayer[] = "C:\\Program Files\\VideoLAN\\VLC\\vlc.exe";

struct Classification {
    const char* name;
    std::int32_t colour;
};
// The row number becomes the key's suffix: row 5, SECRET, is the default of
// UserClassificationStrAry_5. Reordering rows would therefore change which default belongs to
// which stored key. If kClassifications grows, add rows too: a missing one has a null name, from
// which no std::string may be built.
constexpr Classification kClassificationDefaults[kClassifications] = {
    {"NONE", 0x008080},
    {"UNCLASSIFIED", 0x008000},
    {"FOR OFFICIAL USE ONLY", 0x808000},
    {"FOREIGN MILITARY SALES", 0xFF8000},
    {"CONFIDENTIAL", 0x00FFFF},
    {"SECRET", 0x0000FF},
    {"TOPSECRET", 0x000080},
    {"USER DEF 1", 0x008080},
    {"USER DEF 2", 0x008080},
    {"USER DEF 3", 0x008080},
    {"USER DEF 4", 0x008080},
    {"USER DEF 5", 0x008080},
    {"USER DEF 6", 0x008080},
};

// Builds the table in reading order, section by section. Fields are given as
// members of one record, whose offsets the keys keep.
class TableBuilder {
  public:
    // The record must outlive the builder, and every field passed later must lie inside this same
    // record, not in a copy.
    explicit TableBuilder(const OptionsRecord& record) : record_(record) {}

    // Holds for all keys added until the next call; a key added before the first call would get an
    // empty section.
    void In(std::string section) { section_ = std::move(section); }

    // The field's type must match the parameter exactly, here and in the other typed methods. A
    // bool parameter given an integer field, for example, would bind to a temporary, and the
    // offset would be measured from that instead of the record.
    OptionKey& Text(std::string key, const std::string& field, std::string value,
                    std::uint8_t savedBy) {
        OptionKey& added = Add(std::move(key), OptionForm::Text, &field, savedBy);
        added.textDefault = std::move(value);
        return added;
    }
    // Root folder + folder text.
    OptionKey& Folder(std::string key, const std::string& field, std::string folder,
                      std::uint8_t savedBy) {
        // An empty folder text makes the default the root folder itself, as for ServerRootDir.
        // File paths under the root use this method too.
        OptionKey& added = Text(std::move(key), field, std::move(folder), savedBy);
        added.underRoot = true;
        return added;
    }
    // The default is kept as 1 or 0 in the integer default that Int, Colour and Hex share.
    OptionKey& Bool(std::string key, const bool& field, bool value, std::uint8_t savedBy) {
        return Number(std::move(key), OptionForm::Bool, &field, value ? 1 : 0, savedBy);
    }
    OptionKey& Int(std::string key, const std::int32_t& field, std::int32_t value,
                   std::uint8_t savedBy) {
        return Number(std::move(key), OptionForm::Int, &field, value, savedBy);
    }
    OptionKey& Colour(std::string key, const std::int32_t& field, std::int32_t value,
                      std::uint8_t savedBy) {
        return Number(std::move(key), OptionForm::Colour, &field, value, savedBy);
    }
    // The 32-bit default is widened unsigned, so 0xFFFFFFFF stays 4294967295 and does not become
    // -1.
    OptionKey& Hex(std::string key, const std::uint32_t& field, std::uint32_t value,
                   std::uint8_t savedBy) {
        return Number(std::move(key), OptionForm::Hex, &field, value, savedBy);
    }
    OptionKey& Double(std::string key, const double& field, double value, std::uint8_t savedBy) {
        OptionKey& added = Add(std::move(key), OptionForm::Double, &field, savedBy);
        added.doubleDefault = value;
        return added;
    }

    // Moves the keys out, so it is the last call on a builder.
    std::vector<OptionKey> Take() { return std::move(keys_); }

  private:
    OptionKey& Number(std::string key, OptionForm form, const void* field, std::int64_t value,
                      std::uint8_t savedBy) {
        OptionKey& added = Add(std::move(key), form, field, savedBy);
        added.integerDefault = value;
        return added;
    }

    // Common end of every typed method. The returned reference points into the vector and holds
    // only until the next key is added, which may move the elements; set rules and flags before
    // that.
    OptionKey& Add(std::string key, OptionForm form, const void* field, std::uint8_t savedBy) {
        OptionKey& added = keys_.emplace_back();
        added.section = section_;
        added.key = std::move(key);
        added.form = form;
        added.savedBy = savedBy;
        // Distance in bytes from the start of the whole record, also for fields of nested
        // structures and array elements. It is the same in every OptionsRecord, so the sample
        // record's address does not matter afterwards.
        added.offset = static_cast<std::size_t>(static_cast<const unsigned char*>(field) -
                                                reinterpret_cast<const unsigned char*>(&record_));
        return added;
    }

    const OptionsRecord& record_;
    std::string section_;
    std::vector<OptionKey> keys_;
};

// Most keys are spelt as their field.
#define NAMED(field) #field, r.field

// The number is not padded: "FKeyAry_" gives FKeyAry_3 and FKeyAry_10.
std::string Numbered(std::string_view name, int n) { return std::string(name) + std::to_string(n); }

// NAMED turns one field name into two arguments, the key text and r.field. It needs a parameter
// called `r`, and renaming a field renames its key, so values stored under the old spelling would
// no longer match.
void AddDirs(TableBuilder& b, const OptionsRecord& r) {
    b.In("DIRS");
    // The last argument decides who saves a key, not its name: this one is marked for the client.
    b.Folder(NAMED(ServerRootDir), "", C);
    b.Folder(NAMED(ProjectDir), "\\USER\\SERVERFILES\\PROJECT\\", S);
    b.Folder(NAMED(PDbaseDir), "\\USER\\SERVERFILES\\PDBASE\\", S);
    b.Folder(NAMED(ArchiveRootDir), "\\USER\\ARCHIVEDATA\\", S);
    b.Folder(NAMED(DumpHardcopyDir), "\\USER\\SERVERFILES\\HARDCOPIES\\", S);
    b.Folder(NAMED(MiscUserDir), "\\USER\\SERVERFILES\\MISCUSER\\", S);
    b.Folder(NAMED(DisplayFilesDir), "\\USER\\CLIENTFILES\\DISPLAYS\\", C);
    b.Folder(NAMED(Ravel3xProjectFilesDir), "", S);
    b.Folder(NAMED(DisplayBackgroundsDir), "\\USER\\CLIENTFILES\\DPYBACKGROUNDS\\", C);
    b.Folder(NAMED(ClientHardcopyDir), "\\USER\\CLIENTFILES\\HARDCOPIES\\", C);
    b.Folder(NAMED(FormulaListDir), "\\USER\\CLIENTFILES\\FORMULAS\\", C);
    b.Folder(NAMED(EnumerationsDir), "\\USER\\CLIENTFILES\\ENUMERATIONS\\", C);
    b.Folder(NAMED(ClientEventLogsDir), "\\USER\\CLIENTFILES\\EVENTLOGS\\", C);
    b.Folder(NAMED(DisplayArchiveDir), "\\USER\\CLIENTFILES\\DPYARCHIVES\\", C);
    b.Folder(NAMED(ClientFunctionsDir), "\\USER\\CLIENTFILES\\FUNCTIONDLLS\\", C);
    b.Folder(NAMED(ClientMapDisplaysDir), "\\USER\\CLIENTFILES\\MAPS\\", C);
    b.Folder(NAMED(ClientWavFilesDir), "\\USER\\CLIENTFILES\\WAVEFILES\\", C);

    b.In("ARKDIROPTION");
    b.Bool(NAMED(ArkToRoot), false, S);
    b.Bool(NAMED(ArkToJulianSub), true, S);
    b.Bool(NAMED(ArkToProjectSub), false, S);
    b.Bool(NAMED(PromptForArkDir), false, S);
    b.Bool(NAMED(ArkJulianIsSystem), false, S);  // made the opposite of local after a read
    b.Bool(NAMED(ArkJulianIsLocal), true, S);
    // The MORLAN OPTIONS section has a key of the same name and default, but with its own field
    // and a read rule.
    b.Folder(NAMED(ArkPbkDllFn), kArchiveDll, S);
    b.Folder(NAMED(ExportPdbDllFn), "\\BIN\\EXPORTPDBDLLS\\", S);
    // The rule is set on the key just added; keys without such an assignment keep the rule
    // OptionKey starts with.
    b.Int(NAMED(DiskSpaceThresholdMBytes), 10, S).rule = ReadRule::PositiveElseDefault;
}

// Adds the same three keys for each role, which is put straight in front: "Server" gives
// ServerCpuUsageInfo_PriorityHigh. `info` must be the role's structure inside the sample record,
// as the offsets are taken from its members.
void AddCpuUsage(TableBuilder& b, const std::string& role, const CpuUsageInfo& info,
                 std::uint8_t savedBy) {
    // The mask's default is the process's own, filled in by the defaults.
    b.Hex(role + "CpuUsageInfo_ProcessorAffinityMask", info.ProcessorAffinityMask, 0, savedBy);
    b.Bool(role + "CpuUsageInfo_PriorityHigh", info.PriorityHigh, true, savedBy);
    b.Bool(role + "CpuUsageInfo_PriorityRealTime", info.PriorityRealTime, false, savedBy);
}

void AddOperations(TableBuilder& b, const OptionsRecord& r) {
    b.In("OPERATIONS");
    b.Bool(NAMED(AutoNameArkFile), false, S);
    b.Text(NAMED(ArkFilePrefix), "", S);
    b.Bool(NAMED(StartArkOnProjectLoad), false, S);
    b.Bool(NAMED(AutoIncRunNumber), true, S);
    b.Bool(NAMED(NewFileOnRunNumber), false, S);
    b.Bool(NAMED(DisableArchiveDirOverwriteWarning), false, S);
    b.Bool(NAMED(LimitArchiveTimePerRun), false, S);
    b.Int(NAMED(AchiveTimeLimitMinutes), 0, S).rule = ReadRule::MissingSetsDefault;
    b.Bool(NAMED(HardcopyFileTypeBmp), false, S);
    b.Bool(NAMED(PbkDoZozivaza), false, C);
    b.Bool(NAMED(NoArchivesServer), false, S);
    b.Bool(NAMED(NoAudioServer), false, S);
    b.Bool(NAMED(NoArchivesClient), false, C);
    b.Bool(NAMED(NoAudioClient), false, C);
    // These suffixes count from 0 like the array, whereas card and stream numbers in the strip
    // section count from 1.
    for (int i = 0; i < kFunctionKeys; ++i) {
        b.Int(Numbered("FKeyAry_", i), r.FKeyAry[i], 0, C).rule = ReadRule::MissingSetsDefault;
    }
    for (int i = 0; i < kClassifications; ++i) {
        b.Text(Numbered("UserClassificationStrAry_", i), r.UserClassificationStrAry[i],
               kClassificationDefaults[i].name, C);
        // The two colour keys take the number without an underscore, UserClassificationColorAry5
        // beside UserClassificationStrAry_5. The spelling is part of the stored key.
        b.Colour(Numbered("UserClassificationColorAry", i), r.UserClassificationColorAry[i],
                 kClassificationDefaults[i].colour, C);
        b.Colour(Numbered("UserClassificationTextColorAry", i), r.UserClassificationTextColorAry[i],
                 0, C);
    }
    b.Bool(NAMED(PbkContDelay), false, S);
    AddCpuUsage(b, "Server", r.ServerCpuUsageInfo, S);
    // Both flags are set here, while the server's own settings above carry only S.
    AddCpuUsage(b, "Client", r.ClientCpuUsageInfo, S | C);
    b.Bool(NAMED(ServerEmbAudDefaultOn), false, S);
    b.Bool(NAMED(ClientEmbAudDefaultOn), false, C);
    b.Bool(NAMED(ServerVideoWindowStayOnTop), false, S);
    b.Bool(NAMED(ServerSoftDecomDoAudio), false, S);
    b.Bool(NAMED(ServerSoftDecomDoVideo), false, S);
    b.Bool(NAMED(ServerAnnoySoundOffSimulate), false, S);
    b.Bool(NAMED(ServerBcModeSleep), false, S);
    b.Bool(NAMED(ServerDisableSpeaker), false, S);
    b.Text(NAMED(ServerUserNetVideoAppExeName), kVideoPlayer, S);
    b.Text(NAMED(ServerUserNetVideoAppExeOptionsStr), "", S);
    for (int i = 0; i < kClientProgramKinds; ++i) {
        // The key holds the kind's position, not its short name: BitSync is number 2 and gets
        // ServerHardwareStayOnTopAry_2. A kind inserted before it would shift the meaning of the
        // stored numbers.
        b.Bool(Numbered("ServerHardwareStayOnTopAry_", i), r.ServerHardwareStayOnTopAry[i], false,
               S);
    }
    b.Bool(NAMED(ClientVideoWindowStayOnTop), false, C);
    b.Bool(NAMED(SoftDecomDoAudio), false, C);
    b.Bool(NAMED(SoftDecomDoVideo), false, C);
    b.Bool(NAMED(ClientArkDoMatlabFormat), false, C);
    b.Bool(NAMED(ClientArkDoSarvexBinFormat), false, C);
    b.Bool(NAMED(UseStringErrorSymbol), false, C);
    b.Bool(NAMED(UseBlankOnInvalid), false, C);
    b.Bool(NAMED(EnableClientEditPdbase), false, C);
    b.Bool(NAMED(ClientUseEditButtonToEditDpy), false, C);
    b.Bool(NAMED(ClientDisableSpeaker), false, C);
    b.Text(NAMED(ClientUserNetVideoAppExeName), kVideoPlayer, C);
    b.Text(NAMED(ClientUserNetVideoAppExeOptionsStr), "", C);
    b.Double(NAMED(ClientDacMaxRefVoltage), 5.0, C);
    b.Double(NAMED(ClientDacMinRefVoltage), -5.0, C);
    b.Bool(NAMED(ClientArkDecimalFormat), false, C);
    b.Bool(NAMED(ClientSoftDecomBypassValidityFlags), false, C);
    b.Bool(NAMED(DisplayLastHwSetup), false, S);
    b.Bool(NAMED(DpyArchiveBumpFn), false, C);
    b.Bool(NAMED(ArchiveIndiviualTimestamps), false, C);
    b.Bool(NAMED(AllowMasterShutdownServer), false, S);
    b.Bool(NAMED(AllowMasterShutdownClient), false, C);
    b.Bool(NAMED(UseStaleDataFlag), false, C);
    b.Bool(NAMED(AlwaysLoadProject), false, C);
    b.Bool(NAMED(ServerCloseAlert), false, C);
    b.Double(NAMED(RxDeviationPctWarningMax), 90.0, S);
    b.Double(NAMED(RxDeviationPctWarningMin), 0.0, S);
    b.Double(NAMED(RxSignalStrengthWarningMax), -5.0, S);
    b.Double(NAMED(RxSignalStrengthWarningMin), -80.0, S);
    b.Int(NAMED(RxStatusSampleRateHz), 10, S);
    b.Int(NAMED(RxRssiStripSamples), 600, S);
    // The three families are added in turn for each number, so BitsyncInput_0, OrvaInput_0 and
    // BrillBitsyncInput_0 come before BitsyncInput_1.
    for (int i = 0; i < kInputNames; ++i) {
        b.Text(Numbered("BitsyncInput_", i), r.BitsyncInput[i], "", S).rule = ReadRule::NonEmpty;
        b.Text(Numbered("OrvaInput_", i), r.OrvaInput[i], "", S).rule = ReadRule::NonEmpty;
        b.Text(Numbered("BrillBitsyncInput_", i), r.BrillBitsyncInput[i], "", S).rule =
            ReadRule::NonEmpty;
    }
    b.Bool(NAMED(StartOrvaneInBertMode), false, S);
    b.Bool(NAMED(StartOrvaSimulator), false, S);
    b.Bool(NAMED(ScopeControlSliderBottom), true, S);
    b.Bool(NAMED(ScopeControlSliderScope), false, S);
    b.Bool(NAMED(ScopeControlKnob), false, S);
    b.Bool(NAMED(ScopeControlSliderKnob), false, S);
    b.Bool(NAMED(PellQuickReactMode), true, S);
    b.Bool(NAMED(TimeMergeMultStreamsPbk), true, S);
    b.Bool(NAMED(AllowCh10TimeSearch), true, S);
    // Device input files, saved by a client only when asked to.
    auto deviceFile = [&b](const char* key, const std::string& field, WriteFlag flag) {
        // NAMED supplies the first two arguments of each call below. Every file has a write flag
        // of its own, so the three can be told apart when saving.
        OptionKey& added = b.Text(key, field, "", C);
        added.writeFlag = flag;
        added.rule = ReadRule::FileOrEmpty;
    };
    deviceFile(NAMED(AuxDeviceInputFn), WriteFlag::AuxDevice);
    deviceFile(NAMED(AuxNsDeviceInputFn), WriteFlag::AuxNsDevice);
    deviceFile(NAMED(HalvarDeviceInputFn), WriteFlag::HalvarDevice);
}

void AddStartupAndSimulation(TableBuilder& b, const OptionsRecord& r) {
    b.In("STARTUP");
    b.Bool(NAMED(LoadLastProject), false, S);
    b.Bool(NAMED(StartClient), false, S);
    b.Bool(NAMED(AutoLaunchCh8BusMonitorClient), false, C);
    b.Bool(NAMED(AutoShowMasterShutdownClient), false, C);
    b.Bool(NAMED(LoadLastDpyPage), false, C);
    b.Bool(NAMED(LoadLastDpyList), false, C);
    b.Bool(NAMED(LoadLastDpyGroup), false, C);
    b.Bool(NAMED(RemPageSizePos), true, C);

    b.In("HARDWARE SIMULATION");
    for (int k = 0; k < kClientProgramKinds; ++k) {
        // The key is the bare short name, such as PcmDecom, so renaming a kind would lose its
        // stored count. The default of 1 lies within the bounds of 1 to 8 set below.
        OptionKey& key = b.Int(std::string(ClientProgramShortNames[k]),
                               r.HardwareSimulationCounts[k], 1, S);
        key.rule = ReadRule::Clamp;
        key.low = 1;
        key.high = 8;
    }
}

void AddColours(TableBuilder& b, const OptionsRecord& r) {
    // The leading space belongs to the key, between the group's name and the part. The order must
    // match `parts` below, since one index picks from both.
    constexpr const char* kParts[] = {" BackgroundColor", " LabelColor", " DataColor"};
    for (const ColourGroup& group : kColourGroups) {
        b.In(group.section);
        // Must stay a reference: a copied ColourSet would lie outside the sample record and spoil
        // the three offsets.
        const ColourSet& field = r.Colours.*group.field;
        // The same member pointer selects the field and its default, so a part cannot be paired
        // with another part's default.
        const std::int32_t ColourSet::*parts[] = {&ColourSet::Background, &ColourSet::Label,
                                                  &ColourSet::Data};
        for (int p = 0; p < 3; ++p) {
            b.Colour(std::string(group.name) + kParts[p], field.*parts[p], group.defaults.*parts[p],
                     group.savedBy);
        }
    }
    // Each single colour names its own section and key in full, and all are saved by the server,
    // unlike the groups, which carry their own saver.
    for (const SingleColour& colour : kSingleColours) {
        b.In(colour.section);
        b.Colour(colour.key, r.Colours.*colour.field, colour.defaultValue, S);
    }
}

void AddStripSection(TableBuilder& b, const OptionsRecord& r) {
    // Despite the section's name, these keys are folders, window positions, checksum settings and
    // stream settings, with no colour among them. The text is the section's key in the file.
    b.In("HW APP FENN STRIP COLORS");
    b.Folder(NAMED(ServerAvRootDir), "\\USER\\ARCHIVEDATA\\", S).rule = ReadRule::ExistingFolder;
    OptionKey& clientAv = b.Folder(NAMED(ClientAvRootDir), "\\USER\\CLIENTFILES\\AVARCHIVES\\", C);
    clientAv.rule = ReadRule::ExistingFolder;
    // The only key with a second section name. It is set through `clientAv`, which must not be
    // used after the next key is added.
    clientAv.formerSection = "CLIENT COLORS";
    b.Int(NAMED(ServerAvRecCoupling), 0, S);

    for (int k = 0; k < kClientProgramKinds; ++k) {
        for (int card = 0; card < kOptionCards; ++card) {
            // The array index is from 0 and the printed card from 1: kind 2, card 0 gives
            // "BitSync_Card 1_AnalScreenPosX". With nine keys a card and 14 kinds, one more card
            // adds 126 keys.
            const std::string prefix = std::string(ClientProgramShortNames[k]) + "_Card " +
                                       std::to_string(card + 1) + "_";
            b.Int(prefix + "AnalScreenPosX", r.AnalScreenPosX[k][card], 200, S);
            b.Int(prefix + "AnalScreenPosY", r.AnalScreenPosY[k][card], 200, S);
            b.Bool(prefix + "AnalScreenVisible", r.AnalScreenVisible[k][card], false, S);
            b.Bool(prefix + "WantCrc", r.WantCrc[k][card], false, S);
            b.Bool(prefix + "DoCrc32", r.DoCrc32[k][card], false, S);
            b.Int(prefix + "CrcWordStart", r.CrcWordStart[k][card], 0, S);
            b.Bool(prefix + "UseCharStrCrc", r.UseCharStrCrc[k][card], false, S);
            b.Bool(prefix + "UsePcmCrcWords", r.UsePcmCrcWords[k][card], false, S);
            b.Hex(prefix + "CrcWordFillValue", r.CrcWordFillValue[k][card], 0, S);
        }
    }
    for (int n = 0; n < kOptionStreams; ++n) {
        // Index 0 becomes "Stream 1_", followed by the nine keys below.
        const std::string prefix = "Stream " + std::to_string(n + 1) + "_";
        b.Int(prefix + "BertScreenPosX", r.BertScreenPosX[n], 200, S);
        b.Int(prefix + "BertScreenPosY", r.BertScreenPosY[n], 200, S);
        b.Bool(prefix + "BertWasVisible", r.BertWasVisible[n], false, S);
        // The green default is a hundred times smaller than the yellow one.
        b.Double(prefix + "BertTheshholdSettingGreen", r.BertTheshholdSettingGreen[n], 0.000001, S);
        b.Double(prefix + "BertTheshholdSettingYellow", r.BertTheshholdSettingYellow[n], 0.0001, S);
        b.Int(prefix + "BertUserBitRate", r.BertUserBitRate[n], 1000000, S);
        b.Int(prefix + "BertUserLockWindow", r.BertUserLockWindow[n], 6, S);
        b.Double(prefix + "BertUserAvgPeriod", r.BertUserAvgPeriod[n], 5.0, S);
        b.Int(prefix + "BertPrnType", r.BertPrnType[n], 0, S);
    }
}

// Here `r` is the nested options structure, so NAMED reaches its members, yet the builder still
// measures offsets from the whole record.
void AddMorlan(TableBuilder& b, const MorlanOptions& r) {
    b.In("MORLAN OPTIONS");
    b.Folder(NAMED(SarvexArchiveRootDir), "\\USER\\ARCHIVEDATA\\", M).rule =
        ReadRule::ExistingFolder;
    b.Folder(NAMED(ArkPbkDllDir), "\\BIN\\ARCHIVEDLLS\\", M).rule = ReadRule::ExistingFolder;
    b.Folder(NAMED(ProcessListsDir), "\\USER\\MORLANFILES\\PROCESSLISTS\\", M).rule =
        ReadRule::ExistingFolder;
    // The default is the same folder as the client's EnumerationsDir, but the two settings are
    // stored separately and can part ways.
    b.Folder(NAMED(EnumerationFileDir), "\\USER\\CLIENTFILES\\ENUMERATIONS\\", M).rule =
        ReadRule::ExistingFolder;
    b.Bool(NAMED(ReportsToArchiveDir), false, M);
    // Of the three report destinations, this one alone starts switched on.
    b.Bool(NAMED(ReportsToDefaultDir), true, M);
    b.Bool(NAMED(ReportsToPromptDir), false, M);
    b.Folder(NAMED(ArkPbkDllFn), kArchiveDll, M).rule = ReadRule::ExistingFile;
    b.Int(NAMED(LineHeaderType), 0, M);
    b.Int(NAMED(ColDelimeter), 0, M);
    b.Bool(NAMED(RemoveHeaderTrailer), false, M);
    b.Bool(NAMED(DoOutputBumpFn), false, M);
    b.Bool(NAMED(DoSoftDecomZozivazaProcessing), false, M);
    b.Bool(NAMED(UseStringErrorSymbol), false, M);
    b.Bool(NAMED(IntervalProcessOnFrameStartOnly), false, M);
    b.Bool(NAMED(DisableSpeaker), false, M);
    b.Bool(NAMED(DoOutputStaleData), false, M);
    b.Bool(NAMED(DoMatlabFormat), false, M);
    b.Bool(NAMED(DoOscMatlabFormat), false, M);
    b.Bool(NAMED(DoMorlanBinFormat), false, M);
    // The one output format that starts switched on.
    b.Bool(NAMED(DoMorlanAsciiFormat), true, M);
    b.Bool(NAMED(TimeFormatDecimal), false, M);
    b.Bool(NAMED(WantsTimeHack), false, M);
}

#undef NAMED

std::vector<OptionKey> BuildTable() {
    // Serves only for measuring offsets. Its values are not read; the defaults are those given in
    // the calls.
    static const OptionsRecord record{};
    TableBuilder b(record);
    AddDirs(b, record);
    AddOperations(b, record);
    AddStartupAndSimulation(b, record);
    AddColours(b, record);
    AddStripSection(b, record);
    // Must be the member of this same record: the offsets then include the position of Morlan
    // within it.
    AddMorlan(b, record.Morlan);
    return b.Take();
}

}  // namespace

// The table is built during the first call, and the language makes threads arriving meanwhile wait
// for it. It is constant afterwards, so the reference can be kept and read from several threads
// without a lock.
const std::vector<OptionKey>& OptionKeys() {
    static const std::vector<OptionKey> keys = BuildTable();
    return keys;
}

}  // namespace common::options
