// Loading a library by base name, as every module binds the others.
//
// Name rules: a trailing ".dll" in any letter case becomes ".so", and a last
// path component without a dot gets ".so". A name holding "/" is a path; any
// other name is searched the system loader's way: the calling module's
// RUNPATH ($ORIGIN for every module of the package), LD_LIBRARY_PATH and the
// system folders. The working directory and PATH are never searched.
//
// Test seam: base names listed in QX_TEST_UNLOADABLE_LIBRARIES (separated by
// commas) fail to load as if the file were missing. Each module counts the
// loads its copy of this layer refused, so a test can tell how often a module
// tried.
#pragma once

#include <string>

namespace Platform {

using LibraryHandle = void*;

constexpr const char* kUnloadableLibrariesVariable = "QX_TEST_UNLOADABLE_LIBRARIES";

// Error codes of the last failure on the calling thread.
constexpr int kErrorModuleNotFound = 126;
constexpr int kErrorProcedureNotFound = 127;

// The file name the loader is asked for.
std::string LibraryFileName(const std::string& name);

// Loads the library (RTLD_NOW | RTLD_LOCAL); null on failure. A module stays
// mapped once loaded (RTLD_NODELETE): its module-wide state is never
// destroyed (CONTRIBUTING.md), so an unload would only drop the last
// reference to it, and a later load would build it again.
LibraryHandle OpenLibrary(const std::string& name);

// The exported symbol's address; null when absent.
void* FindSymbol(LibraryHandle library, const std::string& name);

// Gives the handle back; the module stays mapped.
bool CloseLibrary(LibraryHandle library);

// The full path of a loaded library's file; empty when it cannot be told.
std::string LibraryPath(LibraryHandle library);

// The path by which an already loaded library of that name (mapped as for
// OpenLibrary, then matched on its last component) was loaded: the loader's
// own name of it, links not resolved; empty when none is loaded. Nothing is
// loaded.
std::string LoadedLibraryPath(const std::string& name);

// The full path of the file of the module (library or program) that holds the
// address, such as a function of the caller's own module; empty when it
// cannot be told.
std::string ModulePathOf(const void* address);

// The code (126 or 127) and the loader's message of the calling thread's last
// failed load or lookup.
int LastLibraryError();
std::string LastLibraryErrorText();

// How many loads the test seam refused in this module.
int RefusedLoadCount();

}  // namespace Platform
