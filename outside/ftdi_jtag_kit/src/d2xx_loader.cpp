#include "d2xx_loader.h"

#include <mutex>

#include "platform/dynamic_library.h"

namespace FtdiJtagKit {

namespace {

struct Loader {
    std::mutex lock;
    Platform::LibraryHandle library = nullptr;
    int loads = 0;
    D2xxFunctions functions{};
};

Loader& TheLoader()
{
    static Loader& loader = *new Loader;
    return loader;
}

template <typename Function>
bool Bind(Platform::LibraryHandle library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(Platform::FindSymbol(library, name));
    return function != nullptr;
}

bool BindAll(Platform::LibraryHandle library, D2xxFunctions& functions)
{
    return Bind(library, "FT_CreateDeviceInfoList", functions.CreateDeviceInfoList) &&
           Bind(library, "FT_GetDeviceInfoList", functions.GetDeviceInfoList) &&
           Bind(library, "FT_OpenEx", functions.OpenEx) && Bind(library, "FT_Close", functions.Close) &&
           Bind(library, "FT_SetBitMode", functions.SetBitMode) &&
           Bind(library, "FT_SetLatencyTimer", functions.SetLatencyTimer) &&
           Bind(library, "FT_SetBaudRate", functions.SetBaudRate) && Bind(library, "FT_Purge", functions.Purge) &&
           Bind(library, "FT_Write", functions.Write) && Bind(library, "FT_Read", functions.Read);
}

}  // namespace

bool LoadD2xx()
{
    Loader& loader = TheLoader();
    std::lock_guard<std::mutex> hold(loader.lock);
    if (loader.loads > 0) {
        ++loader.loads;
        return true;
    }
    Platform::LibraryHandle library = Platform::OpenLibrary("ftd2xx.dll");
    if (library == nullptr) {
        return false;
    }
    D2xxFunctions functions{};
    if (!BindAll(library, functions)) {
        Platform::CloseLibrary(library);
        return false;
    }
    loader.library = library;
    loader.functions = functions;
    loader.loads = 1;
    return true;
}

void UnloadD2xx()
{
    Loader& loader = TheLoader();
    std::lock_guard<std::mutex> hold(loader.lock);
    if (loader.loads == 0 || --loader.loads > 0) {
        return;
    }
    // The functions are left as they were: the module stays mapped, so a
    // caller that took them just before stays safe.
    Platform::CloseLibrary(loader.library);
    loader.library = nullptr;
}

const D2xxFunctions* D2xx()
{
    Loader& loader = TheLoader();
    std::lock_guard<std::mutex> hold(loader.lock);
    return loader.loads > 0 ? &loader.functions : nullptr;
}

bool WriteWhole(FT_HANDLE handle, const std::vector<uint8_t>& bytes)
{
    const D2xxFunctions* d2xx = D2xx();
    uint32_t written = 0;
    return d2xx != nullptr &&
           d2xx->Write(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), &written) == FT_OK &&
           written == bytes.size();
}

}  // namespace FtdiJtagKit
