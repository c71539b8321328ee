// Binding of one library by name. FindAndLoad takes a base name (a trailing
// ".dll" is dropped; the platform adds ".so") and leaves the search to the
// system loader: the calling module's RUNPATH, LD_LIBRARY_PATH and the
// system folders, never the working directory or PATH. The search context is
// logged to the module's trace-side log.
#pragma once

#include <string>

namespace QX_KEL {

class uDll {
public:
    // Stores the name when given and the mode (-1 becomes 0); loads nothing.
    explicit uDll(const char* name = nullptr, int mode = -1);
    // Releases the module when one is loaded.
    ~uDll();

    uDll(const uDll&) = delete;
    uDll& operator=(const uDll&) = delete;

    // The load used across the package. True at once when a module is loaded
    // already (the name is not compared); false for a null or empty name or
    // a failed load, with the reason in GetErrorText. A mode of -1 keeps the
    // stored mode. Throws source_utilities_error when the working directory
    // cannot be read.
    bool FindAndLoad(const char* name, int mode = -1);

    // As FindAndLoad, but takes the name as it is (no extension step) and
    // logs nothing. A null name keeps the stored one.
    bool Load(const char* name = nullptr, int mode = -1);

    // Loads the named library; a module held already is released first.
    // A mode of -1 stores 0. On failure the error text is "failed to load
    // <name> with error code 126".
    bool OpenLibrary(const char* name, int mode = -1);

    // The export of exactly that name; null when nothing is loaded (the error
    // text is kept) or when the export is absent ("GetLastError() returned
    // 127").
    void* GetSymbol(const char* name);

    // GetSymbol as the entry point's function type.
    template <typename Function>
    Function GetFunction(const char* name)
    {
        return reinterpret_cast<Function>(GetSymbol(name));
    }

    // False when nothing is loaded.
    bool Unload();

    bool IsLoaded() const;

    // The reason of the last failed load or lookup; "" after a success.
    const std::string& GetErrorText() const;

    // Appends the full path of the loaded module's file; nothing when no
    // module is loaded or the path cannot be told.
    std::string& GetModulePath(std::string& path) const;

    // Appends the library file name for a base name: the name as it is when
    // HasDllExtension, else the name and ".dll". Nothing for a null name.
    static std::string& GetPlatformName(const char* baseName, std::string& name);

    // Whether ".dll" (in lower case) occurs in the name and the name is not
    // ".dll" alone; false for null.
    static bool HasDllExtension(const char* name);

private:
    std::string name_;
    int mode_;
    void* module_ = nullptr;
    std::string errorText_;
};

}  // namespace QX_KEL
