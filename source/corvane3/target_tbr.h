// The target of a trace buffer router, the SoC's on-chip trace sink. It
// keeps the user's buffer settings (stored in the route's settings file and
// offered as trace properties), programs them when capture starts, controls
// capture, reports its state, reads the buffer once per capture into a
// cache and hands the words out as 64-bit samples, answers the decoders'
// trace attributes and hands out the ATB ids 16 to 47 of the sources routed
// into it.
//
// The router's own adapter, when the session knows the router by name,
// reaches its registers by name; else the access component's adapter
// reaches them in memory. Connections are counted.
//
// One mutex serialises the capture operations, the attributes, the ATB ids
// and the connections between the route's status thread and the host. The
// property and settings operations run on the host's thread and do not take
// it; while capture is enabled they change nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "tbr.h"
#include "target_cell.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane3 {

// The buffer settings, as the user chose them or as last programmed.
struct TbrTraceSettings_t {
    // Connection type "Remote-Memory" rather than "Auto".
    bool remote_memory = false;
    bool circular = false;
    // The trigger type; at most one is meant to be set.
    bool trigger_before = false;
    bool trigger_after = false;
    bool trigger_about = false;
    std::string memtb_address;
    std::string memtb_size;
    // A cross trigger reaches the router's flush input.
    bool xtrig_connected = false;
    bool stop_on_flush = false;

    // The addresses count only for a remote-memory connection.
    bool operator==(const TbrTraceSettings_t& other) const;
    bool operator!=(const TbrTraceSettings_t& other) const { return !(*this == other); }
    // The user's defaults: "Auto", circular, no trigger, stop on flush; the
    // texts and the cross trigger stay.
    void SetDefaults();
};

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

class TargetTbr_t final : public TargetCell_t<TbrState_t, TBR_open, TBR_close>,
                          public TraceConfig_t,
                          public CellModule_t,
                          public XTrigger_t {
public:
    TargetTbr_t(Corvane3Device_t* device, const std::string& name);

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    TraceModule_t* GetTraceModule() override { return this; }
    TraceConfig_t* GetTraceConfig() override { return this; }
    void _GetCpuInfo(CpuInfo_t& info) override;

    // Trace configuration (target_tbr_settings.cpp).
    void RefreshTraceProperties(TargetOperations::IProperty* tree) override;
    void AddTraceProperties(TargetOperations::IProperty* root) override;
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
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

private:
    // The capture cache: the buffer read once after a stop.
    struct TbrReadCache_t {
        std::unique_ptr<uint32_t[]> words;
        // 0: not read since the last stop.
        uint32_t count = 0;
    };

    // Buffer size and capture state with the driver just opened.
    int OnDriverOpened() override;
    // The status with its word count into the capture state; a driver code.
    int RefreshStatus();
    // Programs the stored settings unless they are programmed already.
    int ConfigureIfChanged();
    // Fills the cache from the router; false with the reason.
    bool FillCache(std::string& error);
    bool BufferWrapped();

    std::mutex mutex_;
    TbrTraceSettings_t stored_;
    TbrTraceSettings_t applied_;
    bool configured_ = false;
    TbrCaptureState_t state_;
    // Capture enabled as last seen, for the settings operations, which do
    // not take the mutex.
    std::atomic<bool> enabled_{false};
    TbrReadCache_t cache_;
    uint32_t bufferWords_ = 0;
    AtidPool_t atids_;
    char cpuName_[1024] = {};
};

}  // namespace Corvane3
}  // namespace EvxTrace
