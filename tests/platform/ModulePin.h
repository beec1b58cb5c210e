#pragma once

#include <dlfcn.h>

#include <string>

#include "platform/Module.h"

// Holds a module file mapped behind the platform's back, so that its counters
// can still be read after the platform has run its detach and unloaded it.
// The pin itself runs no entry.
class ModulePin {
public:
    explicit ModulePin(const std::string& moduleName)
        : path_(platform::FindModuleFile(moduleName)),
          library_(path_.empty() ? nullptr : ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~ModulePin() { Release(); }
    ModulePin(const ModulePin&) = delete;
    ModulePin& operator=(const ModulePin&) = delete;

    bool Valid() const { return library_ != nullptr; }
    const std::string& Path() const { return path_; }

    template <class F>
    F Function(const char* name) const {
        return reinterpret_cast<F>(::dlsym(library_, name));
    }

    void Release() {
        if (library_) ::dlclose(library_);
        library_ = nullptr;
    }

    // Whether the file is mapped by anyone at all.
    bool Mapped() const {
        void* probe = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (probe) ::dlclose(probe);
        return probe != nullptr;
    }

private:
    std::string path_;
    void* library_;
};
