// The target of a DSP core's embedded trace buffer (Q5_QXETB_<n>), the
// capture target of the route that records the core's trace into it: it
// keeps the buffer settings of the route's settings file and of the trace
// properties (soc_trace_buffer_settings.h), programs them and starts the
// capture, stops it, reports the capture state and the decoders'
// attributes, and reads the captured words once per capture into a cache,
// handed out as 64-bit samples.
//
// The buffer's own adapter, when the session knows it by name, reaches its
// registers by name; else the DSP core's adapter reaches them in memory.
// Connections are counted. The target takes no lock: the route calls it
// under its own.
#pragma once

#include <cstdint>
#include <string>

#include "soc_target_cell.h"
#include "soc_trace_buffer_cache.h"
#include "soc_trace_buffer_settings.h"
#include "xetb.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;

// What GetCaptureState hands out.
struct XetbCaptureState_t {
    bool capturing = false;
    bool flush_in_progress = false;
    bool triggered = false;
    // The RAM wrapped.
    bool full = false;
    bool formatter_stopped = false;
    bool acquisition_complete = false;
    // Left 0 by the XETB.
    uint32_t reserved[2] = {};
    uint64_t words_available = 0;
};

class TargetXetb_t final : public SocCommon::TargetCell_t<XetbState_t, XETB_open, XETB_close>,
                           public SocCommon::TraceBufferConfig_t,
                           public SocCommon::CellModule_t {
public:
    // Throws the device's std::runtime_error for a component the SoC lacks.
    TargetXetb_t(Corvane2Device_t* device, const std::string& name);

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    TraceModule_t* GetTraceModule() override { return this; }
    TraceConfig_t* GetTraceConfig() override { return this; }
    // The adapter's processor (kind 5), else the component's name and the
    // buffers' numbers of corvane2_ids.h (kind 0).
    void _GetCpuInfo(CpuInfo_t& info) override;

    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;
    // Takes nothing; true.
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;

    // Programs the settings and enables capture; a capturing buffer is left
    // as it is. With restart the write pointer is rewound first.
    bool StartCapture(bool restart, std::string& error);
    // Disables a capturing buffer; the next ReadData reads it afresh.
    bool StopCapture(std::string& error);
    // Full: the buffer's reset, which programs it again; else a restart.
    bool ResetCapture(bool full, std::string& error);
    bool GetCaptureState(XetbCaptureState_t& state, std::string& error);
    // Samples from first on, each two buffer words (the first the low
    // half), at most count of them.
    bool ReadData(uint64_t first, uint64_t count, uint64_t* samples, uint64_t& samplesRead, std::string& error);

private:
    // The depth and the capture state with the driver just opened.
    int OnDriverOpened() override;
    // The status with its word count into the capture state; a driver code.
    int RefreshStatus();
    // Programs the stored settings.
    int ApplySettings();
    // Fills the cache from the buffer; false with the reason.
    bool FillCache(std::string& error);
    std::string Function(const char* operation) const;

    XetbCaptureState_t state_;
    SocCommon::TraceBufferSettings_t applied_;
    SocCommon::TraceBufferCache_t cache_;
    uint32_t depth_ = 0;
    char cpuName_[1024] = {};
};

}  // namespace Corvane2
}  // namespace EvxTrace
