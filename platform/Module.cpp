/*
 * Loads shared libraries under Windows-style module names and gives each loaded file one counted
 * handle. A name is turned into a library file name, looked for in folders, then passed to dlopen;
 * the module's own entry, if it has one, must accept the attach before a handle is made. Later
 * loads of the same file return the same handle, and the last free detaches and closes it. Loading
 * and freeing run under one recursive lock, while failure texts are kept per thread.
 */
#include "platform/Module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Paths.h"

namespace platform {

namespace {

// Holds one dlopen reference however many loads are counted. The count is a plain int, so it is
// changed only under the registry's mutex.
class ModuleObject final : public KernelObject {
public:
    ModuleObject(std::string name, void* library, link_map* linkMap)
        : name_(std::move(name)), library_(library), linkMap_(linkMap) {}

    ObjectKind Kind() const override { return ObjectKind::Module; }

    const std::string& Name() const { return name_; }
    void* Library() const { return library_; }
    int Loads() const { return loads_; }
    void CountLoad() { ++loads_; }
    void CountFree() { --loads_; }

    // An exported symbol defined by this module itself. dlsym also searches
    // the module's dependencies, which the system's loader never does: a
    // module without an entry must not run the entry of a library it uses.
    void* OwnSymbol(const std::string& symbolName) const {
        void* symbol = ::dlsym(library_, symbolName.c_str());
        if (!symbol) return nullptr;
        Dl_info info;
        link_map* owner = nullptr;
        // dladdr1 reports the link map of the file that contains the symbol. A differing map means
        // dlsym found it in a dependency, so it counts as missing.
        if (::dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
            owner != linkMap_) {
            return nullptr;
        }
        return symbol;
    }

private:
    std::string name_;
    void* library_;
    link_map* linkMap_;
    // The load that makes the object is already counted.
    int loads_ = 1;
};

// The loader lock: held across dlopen, attach, detach and dlclose, as module
// entries load and free further modules (the driver's attach opens the kernel
// driver device). Recursive for that reason.
struct Registry {
    std::recursive_mutex mutex;
    std::map<void*, Handle> byLibrary;  // dlopen gives one handle per loaded file
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // modules may be freed while exiting
    return *registry;
}

// Loads and symbol lookups set this when they fail, and success does not clear it. Read it on the
// thread that failed, before another failure there replaces it.
thread_local std::string errorText;

void SetError(std::string text) { errorText = std::move(text); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "/usr/bin/tool" gives "/usr/bin", "/tool" gives "/", and a bare "tool" gives the current
    // folder.
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ExecutableFolder() {
    static const std::string folder = [] {
        char buffer[4096];
        // readlink writes no terminating zero, so the string is built from the returned length. A
        // failure gives an empty folder, which the search skips.
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return length > 0 ? FolderOf(std::string(buffer, static_cast<std::size_t>(length)))
                          : std::string();
    }();
    return folder;
}

std::string PlatformFolder() {
    static const std::string folder = [] {
        Dl_info info;
        // The address of a function in this library leads to the file it was loaded from.
        if (::dladdr(reinterpret_cast<void*>(&LoadModule), &info) == 0 || !info.dli_fname) {
            return std::string();
        }
        // Links are resolved so that the folder is the one holding the real file. If that fails,
        // the loader's own name for the file serves.
        char* real = ::realpath(info.dli_fname, nullptr);
        std::string path = real ? real : info.dli_fname;
        std::free(real);
        return FolderOf(path);
    }();
    return folder;
}

bool IsFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folder part of a module name that carries one ("\BIN\ARCHIVEDLLS\x.dll").
bool SplitFolder(const std::string& moduleName, std::string& folder, std::string& file) {
    const std::size_t separator = moduleName.find_last_of("\\/");
    if (separator == std::string::npos) {
        file = moduleName;
        return false;
    }
    // The separator stays with the folder, so "\x.dll" gives folder "\" and not an empty one.
    folder = moduleName.substr(0, separator + 1);
    file = moduleName.substr(separator + 1);
    return true;
}

std::string HandleText(Handle handle) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08X", handle);
    return text;
}

}  // namespace

std::string ModuleFileName(const std::string& moduleName) {
    std::string folder, name;
    SplitFolder(moduleName, folder, name);
    // The folder is dropped and the ending matched in any case: "\BIN\Driver.DLL" becomes
    // "libDriver.so". A name without the ending is kept whole.
    if (name.size() >= 4 &&
        EqualIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".dll")) {
        name.erase(name.size() - 4);
    }
    return "lib" + name + ".so";
}

std::vector<std::string> ModuleSearchFolders() { return {ExecutableFolder(), PlatformFolder()}; }

std::string FindModuleFile(const std::string& moduleName) {
    const std::string fileName = ModuleFileName(moduleName);
    std::string folder, name;
    std::vector<std::string> folders;
    // A name with a folder is looked for only there; a bare name tries the program's folder first,
    // then the platform library's.
    if (SplitFolder(moduleName, folder, name)) {
        folders.push_back(ResolveExistingPath(folder));
    } else {
        folders = ModuleSearchFolders();
    }
    for (const std::string& candidate : folders) {
        if (candidate.empty()) continue;
        std::string path = FindEntryIgnoringCase(candidate, fileName);
        // A folder that happens to carry the file's name does not count as a match.
        if (!path.empty() && IsFile(path)) return path;
    }
    return {};
}

Handle LoadModule(const std::string& moduleName) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);

    std::string folder, name;
    const bool hasFolder = SplitFolder(moduleName, folder, name);
    const std::string fileName = ModuleFileName(moduleName);
    const std::string path = FindModuleFile(moduleName);
    // Only a bare name may fall through to the loader's search path; a name with a folder fails
    // here.
    if (path.empty() && hasFolder) {
        SetError("Module file " + fileName + " for " + Quoted(moduleName) +
                 " was not found in " + ResolveExistingPath(folder));
        return kInvalidHandle;
    }

    // Not beside the program: the loader's own search path, by the exact name.
    void* library = ::dlopen(path.empty() ? fileName.c_str() : path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Read once and kept, because dlerror clears its message when it is read.
        const char* reason = ::dlerror();
        if (path.empty()) {
            SetError("Module file " + fileName + " for " + Quoted(moduleName) +
                     " was not found beside the program, beside the platform library or on the "
                     "loader path (" +
                     (reason ? reason : "") + ")");
        } else {
            SetError("Module " + Quoted(moduleName) + " (" + path +
                     ") could not be loaded: " + (reason ? reason : "unknown reason"));
        }
        return kInvalidHandle;
    }

    if (auto known = registry.byLibrary.find(library); known != registry.byLibrary.end()) {
        if (auto object = ResolveHandleAs<ModuleObject>(known->second)) {
            ::dlclose(library);  // the first load holds the file open
            object->CountLoad();
            return known->second;
        }
        // The stale entry must go, since the emplace below would not replace it.
        registry.byLibrary.erase(known);  // its handle was closed without FreeModule
    }

    link_map* linkMap = nullptr;
    ::dlinfo(library, RTLD_DI_LINKMAP, &linkMap);
    auto object = std::make_shared<ModuleObject>(moduleName, library, linkMap);

    auto entry = reinterpret_cast<ModuleEntryFunction>(object->OwnSymbol("ModuleEntry"));
    // Zero refuses the attach. A module without an entry of its own is accepted as it is.
    if (entry && entry(kModuleAttach) == 0) {
        entry(kModuleDetach);  // as the system's loader detaches after a refused attach
        ::dlclose(library);
        SetError("Module " + Quoted(moduleName) + " was unloaded: its entry refused to attach");
        return kInvalidHandle;
    }

    const Handle handle = AddHandle(object);
    if (handle == kInvalidHandle) {
        // The attach has already succeeded, so it is undone before the library is closed.
        if (entry) entry(kModuleDetach);
        ::dlclose(library);
        SetError("Module " + Quoted(moduleName) + " was unloaded: the handle table is full");
        return kInvalidHandle;
    }
    registry.byLibrary.emplace(library, handle);
    return handle;
}

bool FreeModule(Handle module) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto object = ResolveHandleAs<ModuleObject>(module);
    if (!object) return false;
    object->CountFree();
    // After two loads the count is 2: the first free leaves 1 and only reports success, the second
    // goes on to unload.
    if (object->Loads() > 0) return true;

    // The map entry and handle go before the detach runs, so code called from it no longer finds
    // this module. The local pointer keeps the object usable until dlclose.
    registry.byLibrary.erase(object->Library());
    CloseHandle(module);
    // Looked up and called while the library is still open, as its code may be gone after dlclose.
    auto entry = reinterpret_cast<ModuleEntryFunction>(object->OwnSymbol("ModuleEntry"));
    if (entry) entry(kModuleDetach);
    ::dlclose(object->Library());
    return true;
}

void* GetModuleSymbol(Handle module, const std::string& symbolName) {
    auto object = ResolveHandleAs<ModuleObject>(module);
    if (!object) {
        SetError("Handle " + HandleText(module) + " is not a loaded module");
        return nullptr;
    }
    void* symbol = object->OwnSymbol(symbolName);
    if (!symbol) {
        SetError("Module " + Quoted(object->Name()) + " exports no symbol " + Quoted(symbolName));
    }
    return symbol;
}

std::string ModuleErrorText() { return errorText; }

}  // namespace platform
