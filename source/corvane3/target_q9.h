// The target of one vector-DSP core (Q9) of the third-generation SoC: its
// job manager over the core's event-triggering driver (Q9_EVX_*), reached
// through two access bundles (the core's registers by name, the unit's
// memory-mapped registers) and the four block bases of the core's detail
// record; and a trace source, configuration and module over its
// transmitter's option store.
#pragma once

#include <memory>
#include <string>

#include "corvane3_tables.h"
#include "dsp_core_target.h"
#include "dsp_evx_calls.h"
#include "dsp_trace_driver_handle.h"
#include "dsp_trace_faces.h"
#include "q9_trace_config.h"
#include "q9_trc.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;

// The vector-DSP core's traits of the shared frame, which target_q9.cpp
// instantiates for it.
struct Q9Build {
    using Calls = Q9EvxCalls;
    using Settings = Q9JobSettings_t;
    using JobStatus = Q9EvxJobStatus;
    static constexpr bool kModifiable = true;
};

// The transmitter driver's handle of the vector-DSP core.
using Q9TraceHandle_t = TraceDriverHandle_t<Q9TrcState, Q9_TRC_close>;

class TargetQ9_t : public DspCoreTarget_t<Q9Build>, public DspTraceFaces_t {
public:
    // Throws what the device throws for a core without a detail record.
    TargetQ9_t(Corvane3Device_t* device, const std::string& name, const Q9EvxCalls& calls = kQ9EvxExports);
    ~TargetQ9_t() override;

    TraceSource_t* GetTraceSource() override { return this; }
    TraceModule_t* GetTraceModule() override { return this; }
    TraceConfig_t* GetTraceConfig() override { return this; }
    // The identification word of the adapter's processor, else the
    // defaults; the CPU id is the revision plus the kind's base.
    void _GetCpuInfo(CpuInfo_t& info) override;

    const Q9TrcEnableConfig& TraceEnableConfig() const { return traceEnable_; }

    // Trace connection (dsp_trace_connection.cpp).
    void SetAtid(std::uint32_t atbId) override;
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    // Both need the event-triggering driver open: the trace end is its.
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;

    // Trace options and attributes (dsp_trace_options.cpp).
    void RefreshTraceProperties(TargetOperations::IProperty* tree) override;
    void AddTraceProperties(TargetOperations::IProperty* root) override;
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    bool GetTraceAttribute(const std::string& name, std::string& value, std::int32_t& valueType,
                           std::string& error) override;

protected:
    // Both bundles where missing, then Q9_EVX_open with the block bases.
    bool ConnectDriver(JobErrorCallback* callback) override;

private:
    const Q9xDetail_t coreDetail_;
    std::unique_ptr<TargetAccess_t> evxAccessMain_;
    std::unique_ptr<TargetAccess_t> evxAccessAux_;
    Q9TrcEnableConfig traceEnable_{};
    q9::TraceConfig_t traceConfig_{&traceEnable_};
    Q9TraceHandle_t traceHandle_;
    bool traceEnabled_ = false;
};

}  // namespace Corvane3
}  // namespace EvxTrace
