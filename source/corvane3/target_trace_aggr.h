// The target of one trace aggregator: the system-trace source whose STP
// stream carries the messages of its masters (bus-traffic monitor v2 probes,
// ring-accelerator trace) to a sink. The aggregator routes connect it, give
// it its ATB id and enable it; the device asks it for the system-trace
// decoder and the decoder's attributes. Its event-trace job chooses which
// of its masters trace and with which settings, and names the component
// whose flush the routes trigger (GetXTriggerSource).
//
// The driver is counted: every connection counts and the one that brings
// the count back to 0 closes it. Enable programs the ATB id, so the routes
// set it before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane3_tables.h"
#include "system_trace_source_target.h"
#include "trace_aggr.h"

namespace EvxTrace {
namespace Corvane3 {

// What the last event-trace job chose: the indices of its trace-source
// category and system-trace module, and the component that sources the
// flush ("none" for none).
struct AggrXTriggerSource_t {
    int kindIndex = 0;
    int subKindIndex = 0;
    std::string componentName;
};

class TargetTraceAggr_t final
    : public SystemTraceSourceTarget_t<TraceAggrHandle, TRACE_AGGR_open, TRACE_AGGR_close> {
public:
    // Throws the device's std::runtime_error for a component that is no
    // trace aggregator of the SoC.
    TargetTraceAggr_t(Corvane3Device_t* device, const std::string& name);

    bool IsModifiableWhileRunning() override;
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    // The component name, prefixed with the device's name and "/" unless it
    // holds it already; the system-trace family, subfamily and CPU id.
    void _GetCpuInfo(CpuInfo_t& info) override;

    // The component ids of the aggregator's masters, in the SoC's order.
    const std::vector<int32_t>& GetMasterIds() const { return detail_.members; }
    AggrXTriggerSource_t GetXTriggerSource() const { return triggerSource_; }

    // Switches every master off, takes the job's zero suppression and clock
    // rate, then applies each master boolean of the job (0x80800000 to
    // 0x808000FF, 0x81000020, 0x81000021) to the master it names; an id
    // whose master refused is logged. Always 1. Throws what the device's
    // lookups throw for a master the component table lacks.
    int SetUseCase(IProperty* job);

    // Programs the ATB id and enables, once until DisableTrace.
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;

    // The STP stream's attributes with "ZeroSupress" and "ClockRate" from
    // the job.
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;

protected:
    // Every trace-source category the job names applies the job with its
    // first module; 0. A lookup that throws is logged and answers -1.
    int32_t _JobEventTrace(IProperty* root, JobErrorCallback* callback) override;

private:
    // Applies the job's boolean of that id to the master it names; false
    // when the master refused its settings.
    bool ApplyMasterSelection(Corvane3Device_t& device, IProperty* job, uint32_t id);

    const AggregatorDetail_t& detail_;
    const std::string deviceName_;
    AggrXTriggerSource_t triggerSource_;
    bool zeroSuppress_ = false;
    int clockRate_ = 0;
    char cpuName_[1024] = {};
};

}  // namespace Corvane3
}  // namespace EvxTrace
