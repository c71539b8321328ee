// The device configuration manager: the decoder settings of one CPU, kept in
// that CPU's trace configuration and read by its trace decoder and the
// decode units.
//
// The managers are implemented by the configuration-manager libraries of
// trace/config_managers (SystraceDeviceConfigManager for system trace,
// SigprocDeviceConfigManager for DSP trace); other modules load such a
// library by name, make a manager with its CreateDeviceConfigManager export
// and give it back to the same library's DestroyDeviceConfigManager.
//
// The interface crosses library boundaries: its operations are virtual slots
// in declaration order, so never reorder, insert or remove one. A manager
// may add slots after slot 9.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "trace_property_value.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CChipIdLookup;

// The kinds of file a manager loads and saves (LoadConfiguration,
// SaveConfiguration); each manager takes the kinds it knows.
enum DeviceConfigFileKind : std::int32_t {
    kFormattedCompressed = 0,  // the sections of a trace data file
    kFormattedUncompressed = 1,
    kUnformattedCompressed = 2,
    kUnformattedUncompressed = 3,
    kConfigSettings = 4,
};

// The host's handler through which a manager asks for a file.
class QX_EXPORT CDeviceConfigEvents {
public:
    // 0: reason 0 = there is no usable file, 1 = the file changed on disk.
    // The handler writes into `path` the file the manager uses from now on.
    virtual void RequestFile(const std::string& text, std::int32_t reason, std::string& path) = 0;

protected:
    ~CDeviceConfigEvents() = default;
};

class QX_EXPORT CDeviceConfigManager {
public:
    // 0: only the library that made a manager destroys it.
    virtual ~CDeviceConfigManager() = default;

    // 1: the handler (not owned; null allowed) replaces the previous one.
    virtual void SetDeviceConfigEvents(CDeviceConfigEvents* events) = 0;
    // 2: the id, silicon revision and name of the manager's CPU.
    virtual bool GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName) = 0;
    // 3: reloads the settings from the live trace channel.
    virtual bool LoadConfigurationLive() = 0;
    // 4: reads the settings from a file of the kind (0: the sections of a
    // saved trace data file).
    virtual bool LoadConfiguration(const std::string& file, std::int32_t kind) = 0;
    // 5: stores the settings into a file of the kind (0: sections appended
    // to a trace data file). The DSP manager's kind 1 writes the
    // "key = value" text file, under the file name in which "/" becomes "-"
    // and " " becomes "_", into the folder QX_TRACE_SETTINGS_DIR names.
    // False for an empty name, a kind the manager does not write or a file
    // that cannot be written.
    virtual bool SaveConfiguration(const std::string& file, std::int32_t kind) = 0;
    // 6: true, with the value filled, when the key is known.
    virtual bool GetProperty(const std::string& key, TracePropertyValue& value) = 0;
    // 7: the program (out) file of a CPU of the live system.
    virtual bool GetOutFile(const std::string& cpuName, std::string& path) = 0;
    // 8: the text of the last failure.
    virtual std::string GetLastError() = 0;
    // 9: sets one setting; false for a name the manager does not take. The
    // DSP manager takes "Trace Mode", "Encoding Mode", "Sync Frequency",
    // "Number of XEG", "Memory Mode" and "CEMU Status" as numbers, "Event
    // Bit0" to "Event Bit3" as texts and "ZEL_Protocol" as the low byte of
    // the number.
    virtual bool SetTraceProperty(const std::string&, const TracePropertyValue&) { return false; }
};

// The exports of a configuration-manager library, bound by name. The CPU
// record's first field is the pointer to the CPU's name; a caller that has
// nothing else passes the address of a variable holding that pointer, and
// keeps the variable alive as long as the manager. The chip-identification
// object may be null.
using CreateDeviceConfigManagerFunction = CDeviceConfigManager* (*)(const char* const* cpuRecord,
                                                                    CChipIdLookup* identifier);
// Null does nothing.
using DestroyDeviceConfigManagerFunction = void (*)(CDeviceConfigManager* manager);

// The read-only key every manager answers with the flag set.
constexpr const char* kCycleModeDeltaKey = "CycleModeDelta";

constexpr const char* kCreateDeviceConfigManager = "CreateDeviceConfigManager";
constexpr const char* kDestroyDeviceConfigManager = "DestroyDeviceConfigManager";

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
