/*
 * Loads shared libraries by names that may end in ".dll", finds symbols in them and tells which
 * file a module came from. OpenLibrary turns the name into a file name and asks the environment
 * whether that library is to be refused before it calls the loader. A failure there or in
 * FindSymbol leaves a code and a text for the calling thread, which a later success does not
 * clear. The count of refused loads is shared by all threads.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

#include <cctype>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/environment.h"

namespace Platform {

namespace {

thread_local int lastError = 0;
thread_local std::string lastErrorText;
std::atomic<int> refusedLoads{0};

// Keeps its own copy of the text, since the one dlerror returns may be overwritten by a later
// loader call. Null becomes an empty text.
void SetLastError(int code, const char* text)
{
    lastError = code;
    lastErrorText = text != nullptr ? text : "";
}

bool EndsWithDllIgnoringCase(const std::string& name)
{
    static const char kDll[] = ".dll";
    const std::string::size_type length = sizeof(kDll) - 1;
    if (name.size() < length) {
        return false;
    }
    for (std::string::size_type i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[name.size() - length + i])) != kDll[i]) {
            return false;
        }
    }
    return true;
}

std::string LastComponent(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsMadeUnloadable(const std::string& fileName)
{
    const std::optional<std::string> list = GetEnvironmentVariable(kUnloadableLibrariesVariable);
    if (!list || list->empty()) {
        return false;
    }
    std::string baseName = LastComponent(fileName);
    const std::string::size_type dot = baseName.rfind(".so");
    // Only a final ".so" is cut: "libx.so" is looked up as "libx", but "libx.so.1" under its full
    // name.
    if (dot != std::string::npos && dot + 3 == baseName.size()) {
        baseName.erase(dot);
    }
    std::string::size_type start = 0;
    // Items must match exactly, blanks included. With "a,b" the items start at 0 and 2; the end of
    // the list then counts as a comma at 3, so start becomes 4 and the loop ends.
    while (start <= list->size()) {
        std::string::size_type comma = list->find(',', start);
        if (comma == std::string::npos) {
            comma = list->size();
        }
        if (list->compare(start, comma - start, baseName) == 0) {
            return true;
        }
        start = comma + 1;
    }
    return false;
}

}  // namespace

std::string LibraryFileName(const std::string& name)
{
    // "Plugin.DLL" becomes "Plugin.so" and "dir.d/plugin" becomes "dir.d/plugin.so", as only the
    // last component is searched for a dot; "libx.so.1" stays as it is.
    if (EndsWithDllIgnoringCase(name)) {
        return name.substr(0, name.size() - 4) + ".so";
    }
    if (LastComponent(name).find('.') == std::string::npos) {
        return name + ".so";
    }
    return name;
}

LibraryHandle OpenLibrary(const std::string& name)
{
    const std::string fileName = LibraryFileName(name);
    if (IsMadeUnloadable(fileName)) {
        refusedLoads.fetch_add(1, std::memory_order_relaxed);
        SetLastError(kErrorModuleNotFound, (fileName + ": made unloadable by " + kUnloadableLibrariesVariable).c_str());
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here and not at its first call. RTLD_NODELETE
    // keeps the library mapped after CloseLibrary, so addresses taken from it stay valid.
    void* handle = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        SetLastError(kErrorModuleNotFound, ::dlerror());
    }
    return handle;
}

void* FindSymbol(LibraryHandle library, const std::string& name)
{
    if (library == nullptr) {
        SetLastError(kErrorModuleNotFound, "no library loaded");
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(library, name.c_str());
    // A symbol whose address is null counts as not found too; dlerror then has nothing to report
    // and the error text is empty.
    if (address == nullptr) {
        SetLastError(kErrorProcedureNotFound, ::dlerror());
    }
    return address;
}

bool CloseLibrary(LibraryHandle library)
{
    return library != nullptr && ::dlclose(library) == 0;
}

std::string LibraryPath(LibraryHandle library)
{
    struct link_map* map = nullptr;
    if (library == nullptr || ::dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        map->l_name == nullptr || map->l_name[0] == '\0') {
        return std::string();
    }
    char resolved[PATH_MAX];
    // The loader's name may be relative or a link. It is returned unresolved when realpath fails,
    // for instance because the file has since been removed.
    if (::realpath(map->l_name, resolved) != nullptr) {
        return resolved;
    }
    return map->l_name;
}

std::string LoadedLibraryPath(const std::string& name)
{
    struct Search {
        std::string fileName;
        std::string found;
    } search{LastComponent(LibraryFileName(name)), {}};
    ::dl_iterate_phdr(
        [](struct dl_phdr_info* module, size_t, void* data) {
            auto* wanted = static_cast<Search*>(data);
            // The main program is listed with an empty name and is passed over. Folders are
            // ignored in the comparison.
            if (module->dlpi_name == nullptr || module->dlpi_name[0] == '\0' ||
                LastComponent(module->dlpi_name) != wanted->fileName) {
                return 0;
            }
            wanted->found = module->dlpi_name;
            // A value other than 0 ends the walk, so the first match in load order wins.
            return 1;
        },
        &search);
    return search.found;
}

std::string ModulePathOf(const void* address)
{
    Dl_info module{};
    // Any address inside a module's mapping will do, such as that of one of its functions.
    if (address == nullptr || ::dladdr(address, &module) == 0 || module.dli_fname == nullptr ||
        module.dli_fname[0] == '\0') {
        return std::string();
    }
    char resolved[PATH_MAX];
    if (::realpath(module.dli_fname, resolved) != nullptr) {
        return resolved;
    }
    return module.dli_fname;
}

int LastLibraryError()
{
    return lastError;
}

std::string LastLibraryErrorText()
{
    return lastErrorText;
}

int RefusedLoadCount()
{
    return refusedLoads.load(std::memory_order_relaxed);
}

}  // namespace Platform
