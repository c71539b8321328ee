// The target of one DSP core (Q5) of the third-generation SoC: its job
// manager over the core's event-triggering driver (Q5_EVX_*), reached
// through one access bundle on the page of the core's detail record; a
// trace source, configuration and module; and a member of the
// cross-trigger infrastructure.
#pragma once

#include <memory>
#include <string>

#include "corvane3_tables.h"
#include "dsp_core_target.h"
#include "dsp_evx_calls.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane3 {

// The DSP core's traits of the shared frame.
struct Q5Build {
    using Calls = Q5EvxCalls;
    using Settings = Q5JobSettings_t;
    using JobStatus = Q5EvxJobStatus;
    static constexpr bool kModifiable = false;
    static constexpr std::int32_t kErrorBase = 20000;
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

    // Cross-trigger infrastructure: not connected yet.
    std::int32_t GetXtrigInfraType() override { return 0; }
    bool XtrigInfraConnect(std::string& error) override;
    std::int32_t GetXtrigInfraNumChannels(std::string& error) override;
    bool XtrigInfraProgram(bool enable, std::int32_t channel, std::int32_t triggerIn, std::int32_t triggerOut,
                           std::string& error) override;
    bool XtrigAck(std::int32_t channel, std::int32_t triggerIndex, std::string& error) override;
    void XtrigInfraDisconnect() override {}
    bool XtrigInfraReadRegisters() override { return false; }
    bool XtrigInfraIsTrigInActive(std::int32_t index, bool& active) override;
    bool XtrigInfraIsTrigOutActive(std::int32_t index, bool& active) override;
    bool XtrigInfraIsChannelInActive(std::int32_t index, bool& active) override;
    bool XtrigInfraIsChannelOutActive(std::int32_t index, bool& active) override;

protected:
    // The bundle on the core's page, then Q5_EVX_open with base 0.
    bool ConnectDriver(JobErrorCallback* callback) override;

private:
    const Q5xDetail_t coreDetail_;
    std::unique_ptr<TargetAccess_t> evxAccess_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
