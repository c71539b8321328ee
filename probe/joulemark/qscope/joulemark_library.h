// The stand-alone energy library joulemarkstandalone, bound by name: two
// process-wide bindings of it, one for the measurements and one for the
// production tests, each made on its first use and kept until the process
// ends.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "uDll.h"

namespace qscope {

class JoulemarkLibrary {
public:
    static JoulemarkLibrary& ForJoulemark();
    static JoulemarkLibrary& ForProdtest();

    // The entry point as its function type, by its name or with a leading
    // "_", loading the library first when it is not loaded yet. Throws
    // std::runtime_error "Unable to load <file>\n" or "Function <name> not
    // found in <path>\n".
    template <typename Function>
    Function Get(const char* name)
    {
        return reinterpret_cast<Function>(EntryPoint(name));
    }

    // The paths a load tries, in order: ".." and "joulemark" beside the
    // folder of this program, then the file name alone, which the loader
    // searches for (RUNPATH, LD_LIBRARY_PATH). Never the working directory.
    static std::vector<std::string> LoadAttempts();

private:
    JoulemarkLibrary() = default;

    void* EntryPoint(const char* name);
    void Load();

    std::mutex lock_;
    QX_KEL::uDll library_;
    std::string loadedFrom_;
    std::map<std::string, void*> entryPoints_;
};

}  // namespace qscope
