#pragma once

// The kernel driver loader's classes: one per Windows family, each creating,
// deleting, starting and stopping a driver entry through that family's
// means, and collecting error and message texts for the command line to
// print. Here the service control manager and the registry are the
// platform's file-backed service table; only the NT loader is reached.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Handles.h"
#include "platform/ServiceTable.h"

namespace driver {

inline constexpr std::uint32_t kStartBoot = 0;
inline constexpr std::uint32_t kStartSystem = 1;
inline constexpr std::uint32_t kStartAutomatic = 2;
inline constexpr std::uint32_t kStartManual = 3;
inline constexpr std::uint32_t kStartDisabled = 4;

class LoadDriver {
  public:
    virtual ~LoadDriver();
    LoadDriver(const LoadDriver&) = delete;
    LoadDriver& operator=(const LoadDriver&) = delete;

    // False without a manager; else keeps the start type and registry mode
    // and the names (SetNames) and answers true.
    virtual bool Init(const std::string& name, const std::string& file, std::uint32_t startType,
                      const std::string& imagePath, bool registryMode);
    virtual bool Create() = 0;
    virtual bool Delete() = 0;
    virtual bool Start() = 0;
    virtual bool Stop() = 0;

    bool ErrorFlag() const { return error_; }
    bool MessageFlag() const { return message_; }
    bool HasText() const { return error_ || message_; }
    void AppendError(std::string_view text);
    void AppendMessage(std::string_view text);
    void Clear();
    // No image path leaves it empty (the families put their default there).
    virtual void SetNames(const std::string& name, const std::string& file,
                          const std::string& imagePath);
    const std::string& LoaderText() const { return text_; }

    // The last step failed only because what it makes is already so (the
    // entry exists, the driver runs). Cleared by Clear.
    bool AlreadyDone() const { return alreadyDone_; }

    const std::string& Name() const { return name_; }
    const std::string& File() const { return file_; }
    const std::string& ImagePath() const { return imagePath_; }

  protected:
    LoadDriver() = default;
    virtual bool HasManager() const = 0;

    // A driver key below HKEY_LOCAL_MACHINE with its values; an existing key
    // adds the message "<name> already exists in <system> registry" and is
    // written again. False with "Cannot open registry key" when it cannot be.
    struct KeyValue {
        std::string_view name;
        platform::RegistryValue value;
    };
    bool WriteDriverKey(const std::string& keyPath, std::string_view system,
                        std::initializer_list<KeyValue> values);
    // False with "<name> does not exist in <system> registry" when it cannot be deleted.
    bool DeleteDriverKey(const std::string& keyPath, std::string_view system);
    // A string value as Windows stores one: its bytes and the terminator.
    static platform::RegistryValue StringValue(std::string_view text);
    static platform::RegistryValue BinaryDword(std::uint32_t value);
    // "\SystemRoot\System32\drivers\" + file + ".SYS", the NT image path.
    static std::string SystemDriversPath(const std::string& file);

    void NoteAlreadyDone() { alreadyDone_ = true; }
    bool RegistryMode() const { return registryMode_; }
    std::uint32_t StartType() const { return startType_; }

  private:
    std::string text_;
    bool registryMode_ = false;
    bool error_ = false;
    bool message_ = false;
    bool alreadyDone_ = false;
    std::uint32_t startType_ = kStartAutomatic;
    std::string name_;
    std::string file_;
    std::string imagePath_;
};

// Services through the service control manager, or registry keys in registry mode.
class LoadDriverNT final : public LoadDriver {
  public:
    LoadDriverNT();
    ~LoadDriverNT() override;

    bool Create() override;
    bool Delete() override;
    bool Start() override;
    bool Stop() override;
    void SetNames(const std::string& name, const std::string& file,
                  const std::string& imagePath) override;

    bool RegistryCreate();
    bool RegistryDelete();

  protected:
    bool HasManager() const override { return manager_ != nullptr; }

  private:
    // True on success; otherwise the error's text, and a note when it is `alreadyDone`.
    bool Outcome(platform::ServiceError error,
                 platform::ServiceError alreadyDone = platform::ServiceError::Success);

    std::unique_ptr<platform::ServiceTable> manager_;
};

// Registry service keys; loading and unloading are not supported.
class LoadDriver98 final : public LoadDriver {
  public:
    LoadDriver98() = default;

    bool Create() override;
    bool Delete() override;
    bool Start() override;
    bool Stop() override;
    void SetNames(const std::string& name, const std::string& file,
                  const std::string& imagePath) override;

  protected:
    bool HasManager() const override { return true; }
};

// Static VxD keys, and loading through the "\\.\VXDLDR" device.
class LoadDriver95 final : public LoadDriver {
  public:
    LoadDriver95();
    ~LoadDriver95() override;

    bool Create() override;
    bool Delete() override;
    bool Start() override;
    bool Stop() override;
    void SetNames(const std::string& name, const std::string& file,
                  const std::string& imagePath) override;

  protected:
    bool HasManager() const override { return manager_ != platform::kInvalidHandle; }

  private:
    platform::Handle manager_ = platform::kInvalidHandle;
};

}  // namespace driver
