#pragma once

// The options object: the options file "Server8xOptions.Opt" under
// \SYSTEM\OPTIONS\ and its record. The file holds the options of two roles,
// server and client; an object reads every key but saves only its own role's
// keys (and the Morlan section), so the other role's keys stay as they are.
// Used from the main thread only.

#include <cstdint>
#include <set>
#include <string>

#include "common/options/OptionsRecord.h"

namespace common::options {

class serveroptionclass {
  public:
    // Applies the defaults (setting the process's affinity and priority from
    // them) and reads the file of the current root folder.
    explicit serveroptionclass(bool serverRole);
    // Saves the file.
    ~serveroptionclass();
    serveroptionclass(const serveroptionclass&) = delete;
    serveroptionclass& operator=(const serveroptionclass&) = delete;

    void SetOptionsDefaults(common::options::OptionsRecord& record) const;
    // Reads the file into the record; keys missing or not valid keep what the
    // record has (a few set their default when missing). Callable again on
    // the live record to reload. A value that cannot be read at all (not a
    // number, control characters in a text) is logged, once for each key.
    void ReadOptions(common::options::OptionsRecord& record) const;
    // Backs the file up to ".BAK", then writes the role's keys and the Morlan
    // section in one replacement of the file, creating its folder when
    // missing. False, logged with the file's name and the reason, when the
    // file could not be written; the file is then as it was.
    bool SaveOptions(const common::options::OptionsRecord& record) const;

    // Writes the one key of the record's field (whichever role saves it) in
    // one replacement of the file, for a choice the operator makes while the
    // program runs; the other keys stay as they are in the file. False,
    // logged as SaveOptions does, when the file could not be written or the
    // field has no key.
    bool SaveOption(const common::options::OptionsRecord& record, const void* field) const;

    // Each writes its own key set in one replacement of the file.
    bool WriteServerOptions(const std::string& fileName,
                            const common::options::OptionsRecord& record) const;
    bool WriteClientOptions(const std::string& fileName,
                            const common::options::OptionsRecord& record) const;
    bool WriteMorlanOptions(const std::string& fileName,
                            const common::options::OptionsRecord& record) const;

    // Keeps the marker "DontAllowTimeSearch.Flg" in the root folder in step
    // with the option: present while time search is not allowed.
    static void SetTimeSearchMarker(bool allow);
    // The built-in colours.
    static void SetColorScheme(ColourBlock& colours);
    // The client Main, Project, Status and Configure colours become the
    // server's.
    static void CopyServerColorsToClient(common::options::OptionsRecord& record);

    std::string FileName;
    bool ServerRole = false;
    common::options::OptionsRecord OptionsRecord{};
    // The client writer saves these keys only when asked to.
    bool WriteAuxDeviceInputFn = false;
    bool WriteAuxNsDeviceInputFn = false;
    bool WriteHalvarDeviceInputFn = false;

  private:
    // The keys whose unreadable values were logged.
    mutable std::set<std::string> reportedMalformed_;

    bool Write(const std::string& fileName, const common::options::OptionsRecord& record,
               std::uint8_t savedBy) const;
    template <class Chosen>
    bool WriteKeys(const std::string& fileName, const common::options::OptionsRecord& record,
                   Chosen chosen) const;
};

}  // namespace common::options
