// The platform database: which device, on which platform, a device
// identification code belongs to, and which component a component identifier
// names. Handed out by the export EVXT_GetDatabase of qx_evxt_database, which
// callers bind by name.
#pragma once

#include <cstdint>

namespace EvxTrace {

class Database_t {
public:
    class Device_t {
    public:
        virtual ~Device_t() = default;
        // Whether the device's platform supports it.
        virtual bool IsSupported() const = 0;
        virtual const char* GetPlatform() const = 0;
        virtual const char* GetName() const = 0;
    };

    class Component_t {
    public:
        virtual ~Component_t() = default;
        virtual const char* GetName() const = 0;
    };

    virtual ~Database_t() = default;
    // The first entry, in file order, that matches; null when none does.
    virtual Device_t* LookupDevice(uint32_t deviceId) = 0;
    virtual Component_t* LookupComponent(uint32_t componentId) = 0;
};

}  // namespace EvxTrace

// Exported by qx_evxt_database: the process's one database, read on the first
// call. Every pointer and text it hands out stays valid until the process ends;
// callers delete nothing.
using EVXT_GetDatabase_t = EvxTrace::Database_t* (*)();
