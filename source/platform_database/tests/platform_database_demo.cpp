// Looks a device up the way the session manager does: binds qx_evxt_database
// by base name and asks its database. The database file is found through
// LUMEN_XMLDB, the platform log through QX_TRACE_LOGGING and QX_TRACE_LOGFILE.
//
//     platform_database_demo <device id>
#include <cstdio>
#include <cstdlib>

#include "platform/dynamic_library.h"
#include "platform_database.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: platform_database_demo <device id>\n");
        return 2;
    }
    Platform::LibraryHandle library = Platform::OpenLibrary("qx_evxt_database");
    auto getDatabase = reinterpret_cast<EVXT_GetDatabase_t>(Platform::FindSymbol(library, "EVXT_GetDatabase"));
    if (getDatabase == nullptr) {
        std::fprintf(stderr, "cannot bind qx_evxt_database: %s\n", Platform::LastLibraryErrorText().c_str());
        return 2;
    }
    const unsigned long deviceId = std::strtoul(argv[1], nullptr, 0);
    const EvxTrace::Database_t::Device_t* device = getDatabase()->LookupDevice(static_cast<uint32_t>(deviceId));
    if (device == nullptr) {
        std::printf("0x%08lx: no device\n", deviceId);
        return 1;
    }
    std::printf("0x%08lx: %s on %s (%s)\n", deviceId, device->GetName(), device->GetPlatform(),
                device->IsSupported() ? "supported" : "not supported");
    return 0;
}
