/*
 * Fills an options record with defaults, overlays the values of the options file and writes them
 * back, each time by walking the key table that OptionKeys() gives. Construction sets the defaults
 * and then reads; destruction saves. The writes of the file all end in WriteKeys, which puts the
 * keys a predicate picks into one batch: Write picks them by role, SaveOption by field address.
 * Reading the file and writing the server's keys also bring the time search marker in line with
 * the record.
 */
#include "common/options/ServerOptions.h"

#include <unistd.h>

#include "common/AtomicFile.h"
#include "common/FileCopy.h"
#include "common/ProcessControl.h"
#include "common/Profile.h"
#include "common/ProgramLog.h"
#include "common/options/OptionKeys.h"
#include "common/options/OptionValues.h"
#include "platform/Paths.h"

namespace common::options {

namespace {

constexpr char kTimeSearchMarker[] = "DontAllowTimeSearch.Flg";
constexpr char kTimeSearchMarkerText[] =
    "If this file exists, chapter 10 will not allow you to search on time stamps";

// The machine's processors and the process's mask; high priority. Applied
// at once, so the process runs as its defaults say.
void SetCpuUsageDefaults(CpuUsageInfo& info) {
    std::uint32_t systemMask = 0, count = 0, processMask = 0;
    GetAffinityInfo(systemMask, count, processMask);
    info.ProcessorCount = static_cast<std::int32_t>(count);
    info.SystemAffinityMask = systemMask;
    info.ProcessorAffinityMask = processMask;
    info.PriorityHigh = true;
    info.PriorityRealTime = false;
    // These two calls act on the running process, so filling any record with defaults, even a
    // scratch one, sets its affinity and priority again.
    SetProcessAffinity(info.ProcessorAffinityMask);
    SetProcessPriority(info.PriorityHigh, info.PriorityRealTime);
}

// Tells whether a client write may include a key with this flag. None is the ordinary case and
// passes; a value outside the enumeration falls out of the switch and keeps the key from being
// written.
bool FlagSet(const serveroptionclass& options, WriteFlag flag) {
    switch (flag) {
        case WriteFlag::None:
            return true;
        case WriteFlag::AuxDevice:
            return options.WriteAuxDeviceInputFn;
        case WriteFlag::AuxNsDevice:
            return options.WriteAuxNsDeviceInputFn;
        case WriteFlag::HalvarDevice:
            return options.WriteHalvarDeviceInputFn;
    }
    return false;
}

}  // namespace

serveroptionclass::serveroptionclass(bool serverRole)
    : FileName(platform::ToRootPath(std::string(kOptionsFolder) + kOptionsFileName)),
      ServerRole(serverRole) {
    // The defaults go in first, because ReadOptions can leave a field untouched when the file has
    // no usable value for it.
    SetOptionsDefaults(OptionsRecord);
    ReadOptions(OptionsRecord);
}

// The result of SaveOptions is dropped here, so a caller that must react to a failed save has to
// call it beforehand.
serveroptionclass::~serveroptionclass() { SaveOptions(OptionsRecord); }

void serveroptionclass::SetOptionsDefaults(common::options::OptionsRecord& record) const {
    for (const OptionKey& key : OptionKeys()) SetOptionDefault(key, record);
    record.ArkJulianIsSystem = !record.ArkJulianIsLocal;
    SetCpuUsageDefaults(record.ServerCpuUsageInfo);
    SetCpuUsageDefaults(record.ClientCpuUsageInfo);
}

void serveroptionclass::ReadOptions(common::options::OptionsRecord& record) const {
    // Without a file nothing below runs: the record, the marker and the client colours stay as
    // they were.
    if (!platform::FileExists(FileName)) return;
    bool timeLimitMissing = false;
    for (const OptionKey& key : OptionKeys()) {
        std::string why;
        const ReadOutcome outcome = ReadOption(FileName, key, record, why);
        // Only a value that cannot be read is reported, once for each key:
        // a reload of the same file repeats nothing.
        if (outcome == ReadOutcome::Malformed &&
            reportedMalformed_.insert(FileName + "\n" + key.section + "\n" + key.key).second) {
            WriteLogText("OPTIONS FILE " + FileName + ": [" + key.section + "] " + key.key +
                             " NOT TAKEN (" + why + "), KEPT " + OptionText(key, record),
                         0);
        }
        // The key is recognised by the field it fills, not by its name. Only Missing counts: a
        // malformed limit leaves LimitArchiveTimePerRun as it is.
        if (OptionAddress(record, key) == &record.AchiveTimeLimitMinutes) {
            timeLimitMissing = outcome == ReadOutcome::Missing;
        }
    }
    // Derived again, since the loop may have changed ArkJulianIsLocal.
    record.ArkJulianIsSystem = !record.ArkJulianIsLocal;
    // Waits until the loop is over, so that no key read after the minutes can turn the limit back
    // on.
    if (timeLimitMissing) record.LimitArchiveTimePerRun = false;
    SetTimeSearchMarker(record.AllowCh10TimeSearch);
    // Comes after the loop, so that client colours just read from the file give way to the
    // server's.
    CopyServerColorsToClient(record);
}

template <class Chosen>
bool serveroptionclass::WriteKeys(const std::string& fileName,
                                  const common::options::OptionsRecord& record,
                                  Chosen chosen) const {
    ProfileWriteBatch batch(fileName);
    for (const OptionKey& key : OptionKeys()) {
        if (chosen(key)) WriteOption(batch, key, record);
    }
    std::string reason;
    std::vector<std::string> refused;
    // Commit answers in two ways: the keys it refused, logged one by one below, and its result,
    // which alone decides what is returned.
    const bool written = batch.Commit(&reason, &refused);
    for (const std::string& key : refused) {
        WriteLogText("OPTIONS FILE " + fileName + ": " + key +
                         " NOT SAVED (a line break, or more than 1,023 characters)",
                     0);
    }
    if (!written) LogError("COULD NOT SAVE OPTIONS TO " + fileName + ": " + reason, 0, false);
    return written;
}

bool serveroptionclass::Write(const std::string& fileName,
                              const common::options::OptionsRecord& record,
                              std::uint8_t savedBy) const {
    // A key is taken when its savedBy shares a bit with the request. If the request has the client
    // bit, the write flag must pass too: for client plus Morlan, a key flagged AuxDevice is left
    // out while WriteAuxDeviceInputFn is false. A server write ignores the flags.
    const bool written = WriteKeys(fileName, record, [&](const OptionKey& key) {
        return (key.savedBy & savedBy) != 0 &&
               ((savedBy & kSavedByClient) == 0 || FlagSet(*this, key.writeFlag));
    });
    if ((savedBy & kSavedByServer) != 0) SetTimeSearchMarker(record.AllowCh10TimeSearch);
    return written;
}

bool serveroptionclass::SaveOption(const common::options::OptionsRecord& record,
                                   const void* field) const {
    bool known = false;
    // The match is by address, so the field must lie inside this same record; a pointer into a
    // copy of it matches no key and the call fails.
    for (const OptionKey& key : OptionKeys()) known = known || OptionAddress(record, key) == field;
    if (!known) {
        LogError("COULD NOT SAVE OPTIONS TO " + FileName + ": no key for the option", 0, false);
        return false;
    }
    platform::MakeFolders(kOptionsFolder);
    // Goes past Write, so neither the role nor a write flag holds the key back, and the marker is
    // not touched.
    const bool written = WriteKeys(
        FileName, record, [&](const OptionKey& key) { return OptionAddress(record, key) == field; });
    FlushProfileFile(FileName);
    return written;
}

bool serveroptionclass::SaveOptions(const common::options::OptionsRecord& record) const {
    // A root without the folder yet (a first start) still keeps its options.
    platform::MakeFolders(kOptionsFolder);
    // The backup has to come before the write, or it would hold the new contents.
    BackupToBak(FileName);
    const bool written =
        Write(FileName, record, (ServerRole ? kSavedByServer : kSavedByClient) | kSavedByMorlan);
    FlushProfileFile(FileName);
    return written;
}

bool serveroptionclass::WriteServerOptions(const std::string& fileName,
                                           const common::options::OptionsRecord& record) const {
    return Write(fileName, record, kSavedByServer);
}

bool serveroptionclass::WriteClientOptions(const std::string& fileName,
                                           const common::options::OptionsRecord& record) const {
    return Write(fileName, record, kSavedByClient);
}

bool serveroptionclass::WriteMorlanOptions(const std::string& fileName,
                                           const common::options::OptionsRecord& record) const {
    return Write(fileName, record, kSavedByMorlan);
}

void serveroptionclass::SetTimeSearchMarker(bool allow) {
    const std::string marker = platform::ResolveExistingPath(kTimeSearchMarker);
    if (allow) {
        if (platform::FileExists(marker)) ::unlink(marker.c_str());
        return;
    }
    // A marker that cannot be written is left as it is.
    ReplaceFileContents(marker, kTimeSearchMarkerText);
}

void serveroptionclass::SetColorScheme(ColourBlock& colours) {
    // Resets the whole block first, so that a colour named by neither table does not keep its old
    // value.
    colours = ColourBlock{};
    for (const ColourGroup& group : kColourGroups) colours.*group.field = group.defaults;
    for (const SingleColour& colour : kSingleColours) colours.*colour.field = colour.defaultValue;
}

void serveroptionclass::CopyServerColorsToClient(common::options::OptionsRecord& record) {
    // Each entry pairs two members of ColourBlock, so one more shared colour takes only a table
    // entry.
    for (const ColourCopy& copy : kServerColoursShownByClient) {
        record.Colours.*copy.to = record.Colours.*copy.from;
    }
}

}  // namespace common::options
