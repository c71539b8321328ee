// The setup manager: the boards (devices) and processors of the debug
// session's target configuration, the file named by WKB_CONNECTION_FILE.
//
// The library qx_evxt_setup_manager exports EVXT_GetSetupManager, which
// returns the one process-wide object, or null when the configuration cannot
// be read (the next call tries again; EVXT_GetSetupManagerError tells why). Texts and records handed out point
// into the manager's own tables: they stay valid until the next Reset and are
// never freed by the caller. Nothing is locked; callers serialise every call,
// the export included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

namespace EvxTrace {

class QX_EXPORT SetupManager_t {
public:
    // One per board of the configuration.
    struct Device_t {
        std::string name;
        // "<board>/<tap>" for each processor below a tap, in processor
        // order, runs of equal entries reduced to one.
        std::vector<std::string> taps;
        std::string data_file;  // full path of the board data file
        std::string driver;
        std::string probe;
        std::string port;
        std::string jtag_mode;
    };

    // One per processor of each board.
    struct Processor_t {
        std::string name;    // the key: "<board>/<processor>"
        std::string parent;  // carried, never filled
        std::string tap;     // "<board>/<outermost ancestor>" when that is a tap, else empty
        std::string router;  // "<board>/<nearest router ancestor>", else empty
        int32_t processor_id = 0;
        int32_t trace_device_id = 0;
        uint64_t address = 0;  // 32-bit value, not sign-extended
        int32_t instance = 0;  // earlier processors of the board with the same id
        std::string device;    // the board name
    };

    virtual ~SetupManager_t() = default;

    virtual int32_t GetProcessorCount() = 0;
    // The key of the index-th processor in byte-wise key order; null when the
    // index is negative or not below the count.
    virtual const char* GetProcessorName(int32_t index) = 0;
    virtual int32_t GetDeviceCount() = 0;
    // The name of the index-th device in byte-wise name order, or null.
    virtual const char* GetDeviceName(int32_t index) = 0;
    // The record whose key is exactly equal, or null.
    virtual const Processor_t* GetProcessor(const std::string& key) = 0;
    virtual const Device_t* GetDevice(const std::string& name) = 0;
    // Empties both tables and reads the configuration again. On failure the
    // tables keep what was read before it and an error record is logged.
    virtual void Reset() = 0;
};

// The exports of qx_evxt_setup_manager, bound by name.
using EVXT_GetSetupManager_t = SetupManager_t* (*)();
using EVXT_GetSetupManagerError_t = const char* (*)();

}  // namespace EvxTrace

QX_EXPORT_C EvxTrace::SetupManager_t* EVXT_GetSetupManager();
// Why the last reading of the configuration failed (the file and the line of
// a malformed one, say); empty when it succeeded. Valid until the calling
// thread's next call.
QX_EXPORT_C const char* EVXT_GetSetupManagerError();
