#include "platform_names.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "dll_load.h"
#include "platform_database.h"

namespace EvxTrace {

namespace {

constexpr const char* kUnsupported = "unsupported";

// Shared by every device of every session; never destroyed, since the
// session manager ends its sessions at exit.
struct NameCache {
    std::mutex mutex;
    std::map<uint32_t, std::string> platforms;
};

NameCache& Cache()
{
    static NameCache& cache = *new NameCache;
    return cache;
}

std::string HexText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%x", value);
    return text;
}

// "unsupported" when the database names no supported platform for the id;
// the reason goes to the error text.
std::string PlatformFromDatabase(Database_t& database, uint32_t deviceId, std::string& error)
{
    std::string deviceText = HexText(deviceId);
    Database_t::Device_t* record = database.LookupDevice(deviceId);
    if (record == nullptr) {
        error = "Device " + deviceText + " is not in platform database";
        return kUnsupported;
    }
    if (const char* name = record->GetName()) {
        deviceText = name;
    } else {
        error = "Platform database is missing device name for " + deviceText;
    }
    if (!record->IsSupported()) {
        error = "Device " + deviceText + " is not currently supported in platform architecutre";
        return kUnsupported;
    }
    if (const char* platform = record->GetPlatform()) {
        return platform;
    }
    error = "Database is missing the platform name for " + deviceText;
    return kUnsupported;
}

}  // namespace

Database_t* LoadPlatformDatabase()
{
    static std::mutex mutex;
    static Database_t* database = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (database == nullptr) {
        // Loaded once and never unloaded: the database lives in the library.
        if (void* library = dll_load("qx_evxt_database.dll")) {
            if (const auto get = reinterpret_cast<EVXT_GetDatabase_t>(dll_symbol(library, "EVXT_GetDatabase"))) {
                database = get();
            }
        }
    }
    return database;
}

bool LookupPlatformName(uint32_t deviceId, std::string& platform, std::string& error)
{
    std::lock_guard<std::mutex> lock(Cache().mutex);
    std::string name = kUnsupported;
    const auto cached = Cache().platforms.find(deviceId);
    if (cached != Cache().platforms.end()) {
        name = cached->second;
    } else if (Database_t* database = LoadPlatformDatabase()) {
        name = PlatformFromDatabase(*database, deviceId, error);
        Cache().platforms[deviceId] = name;
    } else {
        error = "Error loading platform database";
    }
    if (name == kUnsupported) {
        return false;
    }
    platform = name;
    return true;
}

}  // namespace EvxTrace
