#pragma once

// Every user option of the program in memory: folders, archive and playback
// behaviour, start-up choices, processor usage, display colours, per-card
// analysis windows and CRC settings, per-stream BERT window settings and the
// Morlan data-reduction section. Keys, sections and defaults are in
// OptionKeys.cpp; a value-initialised record is all zeros and empty texts.

#include <array>
#include <cstdint>
#include <string>

#include "common/options/ClientPrograms.h"

namespace common::options {

inline constexpr int kOptionCards = 8;
inline constexpr int kOptionStreams = 8;
inline constexpr int kFunctionKeys = 10;
inline constexpr int kClassificationSlots = 16;
inline constexpr int kClassifications = 13;  // slots in use (and in the file)
inline constexpr int kInputNames = 16;

template <class T>
using PerKind = std::array<T, kClientProgramKinds>;
template <class T>
using PerKindAndCard = std::array<std::array<T, kOptionCards>, kClientProgramKinds>;
template <class T>
using PerStream = std::array<T, kOptionStreams>;

// Processor usage of one role. Count and system mask describe the machine
// and are not kept in the file.
struct CpuUsageInfo {
    std::int32_t ProcessorCount = 0;
    std::uint32_t SystemAffinityMask = 0;
    std::uint32_t ProcessorAffinityMask = 0;
    bool PriorityHigh = false;
    bool PriorityRealTime = false;
};

// Colours are 0x00BBGGRR values.
struct ColourSet {
    std::int32_t Background = 0;
    std::int32_t Label = 0;
    std::int32_t Data = 0;
};

struct ColourBlock {
    ColourSet ServerMain, ServerProject, ServerStatus, ServerConfigure, ServerSetup;
    ColourSet DeviceMain, DeviceStatus, DeviceConfigure, DeviceSetup;
    ColourSet ClientMain, ClientProject, ClientStatus, ClientConfigure, ClientDpySetup;
    std::int32_t GaugeBackgroundColor = 0, GaugeDataColor = 0, MaxDeviationColor = 0,
                 MinDeviationColor = 0, MaxStrengthColor = 0, MinStrengthColor = 0;
    std::int32_t ScopeControlPanelColor = 0, DataBarBackgroundColor = 0, DataBarLabelsColor = 0,
                 ScopeBackgroundColor = 0, GridColor = 0, TraceColor = 0, Marker1Color = 0,
                 Marker2Color = 0;
    std::int32_t StripCh1Color = 0, StripCh2Color = 0, StripChSelColor = 0, StripChInvalidColor = 0,
                 StripBackColor = 0;
};

// The data-reduction tool's own section; two of its names repeat keys of
// other sections but are options of their own.
struct MorlanOptions {
    std::string SarvexArchiveRootDir, ArkPbkDllDir, ProcessListsDir, EnumerationFileDir;
    bool ReportsToArchiveDir = false, ReportsToDefaultDir = false, ReportsToPromptDir = false;
    std::string ArkPbkDllFn;
    bool DoSoftDecomZozivazaProcessing = false, DoOutputBumpFn = false, DoOutputStaleData = false,
         UseStringErrorSymbol = false, IntervalProcessOnFrameStartOnly = false;
    std::int32_t LineHeaderType = 0;
    std::int32_t ColDelimeter = 0;
    bool RemoveHeaderTrailer = false, DoMatlabFormat = false, DoOscMatlabFormat = false,
         DoMorlanBinFormat = false, DoMorlanAsciiFormat = false, DisableSpeaker = false,
         TimeFormatDecimal = false, WantsTimeHack = false;
};

struct OptionsRecord {
    // Folders.
    std::string ServerRootDir, ProjectDir, PDbaseDir, ArchiveRootDir, DumpHardcopyDir, MiscUserDir,
        DisplayFilesDir, DisplayBackgroundsDir, ClientHardcopyDir, FormulaListDir, EnumerationsDir,
        ClientEventLogsDir, DisplayArchiveDir, ClientFunctionsDir, ClientMapDisplaysDir,
        ClientWavFilesDir, Ravel3xProjectFilesDir;

    // Archive-folder choices.
    bool ArkToRoot = false, ArkToJulianSub = false, ArkToProjectSub = false,
         PromptForArkDir = false, ArkJulianIsLocal = false, ArkJulianIsSystem = false;
    std::string ArkPbkDllFn, ExportPdbDllFn;
    std::int32_t DiskSpaceThresholdMBytes = 0;

    // Archive operation.
    bool AutoNameArkFile = false;
    std::string ArkFilePrefix;
    bool StartArkOnProjectLoad = false, AllowMasterShutdownServer = false, AutoIncRunNumber = false,
         NewFileOnRunNumber = false, DisableArchiveDirOverwriteWarning = false,
         LimitArchiveTimePerRun = false;
    std::int32_t AchiveTimeLimitMinutes = 0;
    bool HardcopyFileTypeBmp = false, PbkDoZozivaza = false, NoArchivesServer = false,
         NoAudioServer = false, TimeMergeMultStreamsPbk = false, AllowCh10TimeSearch = false,
         PbkContDelay = false;

    CpuUsageInfo ServerCpuUsageInfo;
    PerKind<std::int32_t> HardwareSimulationCounts{};

    // Server display and sound.
    bool ServerEmbAudDefaultOn = false, ServerVideoWindowStayOnTop = false,
         ServerSoftDecomDoAudio = false, ServerSoftDecomDoVideo = false,
         ServerAnnoySoundOffSimulate = false;
    PerKind<bool> ServerHardwareStayOnTopAry{};
    bool ServerBcModeSleep = false, ServerDisableSpeaker = false;
    std::string ServerUserNetVideoAppExeName, ServerUserNetVideoAppExeOptionsStr;

    CpuUsageInfo ClientCpuUsageInfo;

    // Client operation.
    bool DpyArchiveBumpFn = false, ArchiveIndiviualTimestamps = false,
         AllowMasterShutdownClient = false, UseStaleDataFlag = false, AlwaysLoadProject = false,
         ServerCloseAlert = false, NoArchivesClient = false, NoAudioClient = false;

    // Function keys hold indexes into FKeyActionNames, as the file has them:
    // whoever looks a name up checks the index first.
    std::array<std::int32_t, kFunctionKeys> FKeyAry{};
    std::array<std::string, kClassificationSlots> UserClassificationStrAry;
    std::array<std::int32_t, kClassificationSlots> UserClassificationColorAry{};
    std::array<std::int32_t, kClassificationSlots> UserClassificationTextColorAry{};

    // Client display.
    bool ClientEmbAudDefaultOn = false, ClientVideoWindowStayOnTop = false,
         SoftDecomDoAudio = false, SoftDecomDoVideo = false, ClientArkDoMatlabFormat = false,
         ClientArkDoSarvexBinFormat = false, UseStringErrorSymbol = false,
         UseBlankOnInvalid = false, EnableClientEditPdbase = false,
         ClientUseEditButtonToEditDpy = false, ClientDisableSpeaker = false;
    std::string ClientUserNetVideoAppExeName, ClientUserNetVideoAppExeOptionsStr;
    double ClientDacMaxRefVoltage = 0, ClientDacMinRefVoltage = 0;
    bool ClientArkDecimalFormat = false, ClientSoftDecomBypassValidityFlags = false;

    bool ScopeControlSliderBottom = false, ScopeControlSliderScope = false,
         ScopeControlKnob = false, ScopeControlSliderKnob = false;

    // Receiver warnings.
    double RxDeviationPctWarningMax = 0, RxDeviationPctWarningMin = 0,
           RxSignalStrengthWarningMax = 0, RxSignalStrengthWarningMin = 0;
    std::int32_t RxStatusSampleRateHz = 0, RxRssiStripSamples = 0;

    // Input-source names.
    std::array<std::string, kInputNames> BitsyncInput, OrvaInput;
    bool StartOrvaneInBertMode = false, StartOrvaSimulator = false;
    std::array<std::string, kInputNames> BrillBitsyncInput;
    bool PellQuickReactMode = false;

    std::string AuxDeviceInputFn, AuxNsDeviceInputFn, HalvarDeviceInputFn;

    // Start-up.
    bool LoadLastProject = false, StartClient = false, DisplayLastHwSetup = false,
         LoadLastDpyPage = false, LoadLastDpyList = false, LoadLastDpyGroup = false,
         RemPageSizePos = false, AutoLaunchCh8BusMonitorClient = false,
         AutoShowMasterShutdownClient = false;

    ColourBlock Colours;
    MorlanOptions Morlan;

    std::string ServerAvRootDir, ClientAvRootDir;
    std::int32_t ServerAvRecCoupling = 0;

    // Per client-program kind and card.
    PerKindAndCard<std::int32_t> AnalScreenPosX{}, AnalScreenPosY{};
    PerKindAndCard<bool> AnalScreenVisible{}, WantCrc{}, DoCrc32{};
    PerKindAndCard<std::int32_t> CrcWordStart{};
    PerKindAndCard<bool> UseCharStrCrc{}, UsePcmCrcWords{};
    PerKindAndCard<std::uint32_t> CrcWordFillValue{};

    // Per stream.
    PerStream<std::int32_t> BertScreenPosX{}, BertScreenPosY{};
    PerStream<bool> BertWasVisible{};
    PerStream<double> BertTheshholdSettingGreen{}, BertTheshholdSettingYellow{};
    PerStream<std::int32_t> BertUserBitRate{}, BertUserLockWindow{};
    PerStream<double> BertUserAvgPeriod{};
    PerStream<std::int32_t> BertPrnType{};
};

}  // namespace common::options
