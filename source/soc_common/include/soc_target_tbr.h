// The target of a trace buffer router, the SoC's on-chip trace sink, for
// both SoC generations. It keeps the user's buffer settings (stored in the
// route's settings file and offered as trace properties), programs them when
// capture starts, controls capture, reports its state, reads the buffer
// once per capture into a cache and hands the words out as 64-bit samples,
// answers the decoders' trace attributes and hands out the ATB ids 16 to 47
// of the sources routed into it.
//
// The router's own adapter, when the session knows the router by name,
// reaches its registers by name; else the access component's adapter
// reaches them in memory. Connections are counted.
//
// One mutex serialises the capture operations, the attributes, the ATB ids
// and the connections between the route's status thread and the host. The
// property and settings operations run on the host's thread and do not take
// it; while capture is enabled they change nothing.
//
// Each platform derives its own TargetTbr_t, which gives this class its row:
// the class's name in the log records, whether the router's flush input
// follows the cross trigger, and the processor id it reports without an
// adapter.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "soc_target_cell.h"
#include "soc_trace_buffer_cache.h"
#include "soc_trace_buffer_settings.h"
#include "tbr.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace SocCommon {

struct TbrRow_t {
    // The class ("EvxTrace::<platform>::TargetTbr_t", "TargetTbr_t").
    TraceBufferConfigRow_t config;
    // The router's flush-on-flush-input flag is the settings' unit flag,
    // set while a cross trigger reaches the input (third generation); else
    // it is kept at 0.
    bool flushInputFollowsCrossTrigger;
    // The identification word of the CPU information without an adapter.
    uint32_t defaultProcessorId;
};

using TbrTraceSettings_t = TraceBufferSettings_t;

struct TbrCaptureState_t {
    bool enabled = false;
    bool flush_in_progress = false;
    bool triggered = false;
    bool wrapped = false;
    bool formatter_stopped = false;
    bool acquisition_complete = false;
    // Wrapped while the programmed buffer stops when full.
    bool full = false;
    uint64_t words_available = 0;
};

class TargetTbr_t : public TargetCell_t<TbrState_t, TBR_open, TBR_close>,
                    public TraceBufferConfig_t,
                    public CellModule_t,
                    public XTrigger_t {
public:
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    TraceModule_t* GetTraceModule() override { return this; }
    TraceConfig_t* GetTraceConfig() override { return this; }
    // The adapter's processor (kind 5), else the row's processor id under
    // the component's name (kind 0).
    void _GetCpuInfo(CpuInfo_t& info) override;

    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;
    // Takes nothing; true.
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;

    // Programs changed settings and enables capture; an enabled router is
    // left as it is. With reset the buffer is emptied first.
    bool StartCapture(bool reset, std::string& error);
    // Flushes and disables an enabled router; the next ReadData reads the
    // buffer afresh.
    bool StopCapture(std::string& error);
    // A manual flush.
    bool FlushCapture(std::string& error);
    // A full reset empties the buffer through the router; else both
    // pointers go back to 0.
    bool ResetCapture(bool full, std::string& error);
    bool GetCaptureState(TbrCaptureState_t* state, std::string& error);
    // Samples from start on, each two buffer words (the first the low
    // half), at most count of them.
    bool ReadData(uint64_t start, uint64_t count, uint64_t* samples, uint64_t* samplesRead, std::string& error);

    bool AllocateAtid(uint32_t* atid, std::string& error);
    void ReleaseAtid(uint32_t atid);
    // Reaches the router at the next StartCapture.
    void SetCrossTriggerConnected(bool connected);

protected:
    // Throws the device's std::runtime_error for a component the SoC lacks.
    TargetTbr_t(SocDevice_t* device, const std::string& name, const TbrRow_t& row);

private:
    // Buffer size and capture state with the driver just opened.
    int OnDriverOpened() override;
    bool SettingsLocked() const override { return enabled_; }
    // The status with its word count into the capture state; a driver code.
    int RefreshStatus();
    // Programs the stored settings unless they are programmed already.
    int ConfigureIfChanged();
    TbrConfig_t ConfigOf(const TraceBufferSettings_t& settings) const;
    // Fills the cache from the router; false with the reason.
    bool FillCache(std::string& error);
    bool BufferWrapped();
    std::string Function(const char* operation) const;

    const TbrRow_t& row_;
    std::mutex mutex_;
    TraceBufferSettings_t applied_;
    bool configured_ = false;
    TbrCaptureState_t state_;
    // Capture enabled as last seen, for the settings operations, which do
    // not take the mutex.
    std::atomic<bool> enabled_{false};
    TraceBufferCache_t cache_;
    uint32_t bufferWords_ = 0;
    AtidPool_t atids_;
    char cpuName_[1024] = {};
};

}  // namespace SocCommon
}  // namespace EvxTrace
