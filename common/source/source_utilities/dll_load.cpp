#include "dll_load.h"

#include <string>

#include "export_guard.h"
#include "platform/dynamic_library.h"

extern "C" void* dll_load(const char* file)
{
    if (file == nullptr) {
        return nullptr;
    }
    return QX_KEL::GuardedExport("dll_load", nullptr, [file] { return Platform::OpenLibrary(file); });
}

extern "C" void* dll_symbol(void* module, const char* name)
{
    if (module == nullptr || name == nullptr) {
        return nullptr;
    }
    return QX_KEL::GuardedExport("dll_symbol", nullptr, [module, name]() -> void* {
        if (void* address = Platform::FindSymbol(module, name)) {
            return address;
        }
        return Platform::FindSymbol(module, std::string("_") + name);
    });
}
