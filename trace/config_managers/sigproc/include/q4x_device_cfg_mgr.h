// The DSP configuration manager: the decoder settings of one DSP CPU's trace
// (dsp_trace_settings.h), kept in the CPU's "key = value" file
// ("<cpu>-TCfg.txt", "/" becoming "-" and " " "_") and in ".dcm" files in
// the per-user settings folder, in the "EVXCONFIG" section of a trace data
// file, and, for the Zel protocol, in the live channel driver's "ZEL Source"
// attribute, reached through the outside library EMUCD.
#pragma once

#include <string>

#include "device_config_manager_common.h"
#include "dsp_trace_settings.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CChannelDriver;
class CChannelServer;

class Q4xDeviceCfgMgr : public DeviceConfigManagerBase<CDeviceConfigManager> {
public:
    // Loads the CPU's file when there is one; the defaults stay otherwise.
    Q4xDeviceCfgMgr(const char* const* cpuRecord, CChipIdLookup* identifier);
    // Gives the EMUCD channel server back and unloads the library.
    ~Q4xDeviceCfgMgr() override;

    // Joins the live system, connects once to the EMUCD channel server and
    // its driver for the CPU, reloads the CPU's file and reads "ZEL Source".
    bool LoadConfigurationLive() override;
    // Kinds 1 and 4: the text file of that name in the settings folder;
    // kind 0: the "EVXCONFIG" section of the trace data file at that path;
    // other kinds read nothing and answer true.
    bool LoadConfiguration(const std::string& file, std::int32_t kind) override;
    // Kind 1: the text file of that name, kind 2 that name and ".dcm", in the
    // settings folder ("/" becoming "-" and " " "_"); kind 0: an "EVXCONFIG"
    // section appended to the trace data file at that path.
    bool SaveConfiguration(const std::string& file, std::int32_t kind) override;
    bool GetProperty(const std::string& key, TracePropertyValue& value) override;
    std::string GetLastError() override { return lastError_; }
    bool SetTraceProperty(const std::string& key, const TracePropertyValue& value) override;

private:
    bool LoadSettingsFile(const std::string& name);
    bool SaveSettingsFile(const std::string& name);
    bool LoadSection(const std::string& file);
    bool SaveSection(const std::string& file);
    bool ConnectChannelDriver();

    DspTraceSettings settings_;
    std::string lastError_;
    CChannelServer* channelServer_ = nullptr;
    CChannelDriver* channelDriver_ = nullptr;
    QX_KEL::uDll channelDriverLibrary_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
