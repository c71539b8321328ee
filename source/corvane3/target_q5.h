// The target of one DSP core (Q5) of the third-generation SoC: its job
// manager over the core's event-triggering driver (Q5_EVX_*), reached
// through one access bundle on the page of the core's detail record; a
// trace source, configuration and module with its option store; and a member
// of the cross-trigger infrastructure on a trace driver handle of its own.
#pragma once

#include <memory>
#include <string>

#include "corvane3_tables.h"
#include "dsp_core_target.h"
#include "dsp_evx_calls.h"
#include "dsp_trace_driver_handle.h"
#include "dsp_trace_faces.h"
#include "job_error_base.h"
#include "q5_trace_options.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane3 {

// The DSP core's traits of the shared frame.
struct Q5Build {
    using Calls = Q5EvxCalls;
    using Settings = Q5JobSettings_t;
    using JobStatus = Q5EvxJobStatus;
    static constexpr bool kModifiable = false;
    static constexpr std::int32_t kErrorBase = ScaleByThousand(20);
    static constexpr const char* kDatabase = "EVXT_property_cvn3_q5.xml";
    static constexpr const char* kLoadEvxDatabase = "EvxTrace::Corvane3::TargetQ5_t::LoadEvxDatabase";
    static constexpr const char* kJobInit = "EvxTrace::Corvane3::TargetQ5_t::_JobInit";
    static constexpr const char* kJobRemove = "EvxTrace::Corvane3::TargetQ5_t::_JobRemove";
    static constexpr const char* kIsPreciseBP = "EvxTrace::Corvane3::TargetQ5_t::_IsPreciseBP";
    static constexpr const char* kHasPreciseBP = "EvxTrace::Corvane3::TargetQ5_t::_HasPreciseBP";
    static constexpr const char* kGetWhatJobCausedHalt = "EvxTrace::Corvane3::TargetQ5_t::_GetWhatJobCausedHalt";
};

class TargetQ5_t : public DspCoreTarget_t<Q5Build>, public XTriggerInfra_t, public DspTraceFaces_t {
public:
    // Throws what the device throws for a core without a detail record.
    TargetQ5_t(Corvane3Device_t* device, const std::string& name, const Q5EvxCalls& calls = kQ5EvxExports);
    ~TargetQ5_t() override;

    TraceSource_t* GetTraceSource() override { return this; }
    TraceModule_t* GetTraceModule() override { return this; }
    TraceConfig_t* GetTraceConfig() override { return this; }
    // The core's fixed identification; the name from the adapter's
    // processor, else the component name.
    void _GetCpuInfo(CpuInfo_t& info) override;

    // Cross-trigger infrastructure (q5_xtrig_infra.cpp): the core's
    // global-breakpoint lines, group 2 with two channels.
    static constexpr std::int32_t kXtrigInfraType = 2;
    std::int32_t GetXtrigInfraType() override { return kXtrigInfraType; }
    bool XtrigInfraConnect(std::string& error) override;
    std::int32_t GetXtrigInfraNumChannels(std::string& error) override;
    bool XtrigInfraProgram(bool enable, std::int32_t channel, std::int32_t triggerIn, std::int32_t triggerOut,
                           std::string& error) override;
    bool XtrigAck(std::int32_t channel, std::int32_t triggerIndex, std::string& error) override;
    void XtrigInfraDisconnect() override;
    bool XtrigInfraReadRegisters() override { return false; }
    bool XtrigInfraIsTrigInActive(std::int32_t index, bool& active) override;
    bool XtrigInfraIsTrigOutActive(std::int32_t index, bool& active) override;
    bool XtrigInfraIsChannelInActive(std::int32_t index, bool& active) override;
    bool XtrigInfraIsChannelOutActive(std::int32_t index, bool& active) override;

    // Trace connection (dsp_trace_connection.cpp).
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;
    // What the DSP core's routes call: one transmitter flush per 80 bytes of
    // the count, rounded up; the TR_SYNC value of the next enable (always
    // true); a route function mode 1 to 9 with a test pattern 0 to 3, or
    // 255 for none, for the next enable.
    bool FlushTransmitter(std::uint32_t byteCount, std::string& error);
    bool SetTraceSinkIndex(std::uint32_t value, std::string& error);
    bool SetTraceMode(std::int32_t mode, std::int32_t pattern, std::string& error);

    // Trace options and attributes (dsp_trace_options.cpp).
    void RefreshTraceProperties(TargetOperations::IProperty* tree) override;
    void AddTraceProperties(TargetOperations::IProperty* root) override;
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    bool GetTraceAttribute(const std::string& name, std::string& value, std::int32_t& valueType,
                           std::string& error) override;
    const Q5TraceOptions_t& TraceOptions() const { return traceOptions_; }

protected:
    // The bundle on the core's page, then Q5_EVX_open with base 0.
    bool ConnectDriver(JobErrorCallback* callback) override;

private:
    // Options 1 to 4 on, the rest off.
    void DefaultTraceOptions();
    void UpdateTraceProperty(std::int32_t id, TargetOperations::IProperty* property);
    void UpdateTraceOptions(TargetOperations::IProperty* const* properties, std::size_t count);
    void UpdateTraceOption(const char* name, std::int32_t id, TargetOperations::IProperty* property);
    // Builds the trace unit's bundle into the block and opens a transmitter
    // handle over it and the ADTF record.
    bool OpenTraceUnit(TraceBlock_t& unit, IpTargetAccess_t* adtf, Q5TrcState*& state, std::string& error);

    const Q5xDetail_t coreDetail_;
    std::unique_ptr<TargetAccess_t> evxAccess_;
    Q5TraceOptions_t traceOptions_{};
    // Blocks: 0 the trace unit, 1 the ADTF.
    Q5TraceHandle_t traceHandle_;
    bool traceEnabled_ = false;
    std::uint32_t syncValue_ = 0;
    // Block 0: the trace unit.
    Q5TraceHandle_t xtrigHandle_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
