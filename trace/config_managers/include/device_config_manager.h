// The device configuration manager: the decoder settings of one CPU, kept in
// that CPU's trace configuration and read by its trace decoder.
//
// The managers are implemented by the configuration-manager libraries of
// trace/config_managers (SigprocDeviceConfigManager for DSP trace); other
// modules load such a library by name, make a manager with its
// CreateDeviceConfigManager export and give it back to the same library's
// DestroyDeviceConfigManager. Declared so far: the operations the job layer
// calls to save an event-trace job's event bits into the CPU's
// "-TCfg.txt" configuration.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "trace_property_value.h"

namespace Qx {
namespace Kel {
namespace Trace {

class QX_EXPORT CDeviceConfigManager {
public:
    // Only the library that made a manager destroys it.
    virtual ~CDeviceConfigManager() = default;

    // Saves the settings under the file name, in which "/" becomes "-" and
    // " " becomes "_". Kind 1 writes the "key = value" text file into the
    // folder QX_TRACE_SETTINGS_DIR names. False for an empty name, an unknown
    // kind or a file that cannot be written.
    virtual bool SaveConfiguration(const std::string& file, std::int32_t kind) = 0;

    // Sets one setting: "Trace Mode", "Encoding Mode", "Sync Frequency",
    // "Number of XEG", "Memory Mode" and "CEMU Status" take the number,
    // "Event Bit0" to "Event Bit3" the text, "ZEL_Protocol" the low byte of
    // the number. False for any other name.
    virtual bool SetTraceProperty(const std::string& name, const TracePropertyValue& value) = 0;
};

// The exports of a configuration-manager library, bound by name. The CPU
// record's first field is the pointer to the CPU's name; a caller that has
// nothing else passes the address of a variable holding that pointer, and
// keeps the variable alive as long as the manager. The identifier may be
// null.
using CreateDeviceConfigManagerFunction = CDeviceConfigManager* (*)(const char* const* cpuRecord, void* identifier);
// Null does nothing.
using DestroyDeviceConfigManagerFunction = void (*)(CDeviceConfigManager* manager);

constexpr const char* kCreateDeviceConfigManager = "CreateDeviceConfigManager";
constexpr const char* kDestroyDeviceConfigManager = "DestroyDeviceConfigManager";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
