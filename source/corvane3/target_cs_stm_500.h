// The target of the STM-500 system trace macrocell: a system-trace source
// that a trace route connects (counted), gives its ATB id, enables and
// disables; the device asks it for the system-trace decoder and the
// decoder's attributes. Its event-trace job only records which system-trace
// source the job names (GetStmSetting); no hardware is touched.
#pragma once

#include <cstdint>
#include <string>

#include "cs_stm_500.h"
#include "device_base.h"
#include "system_trace_source_target.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetCsStm500_t final
    : public SystemTraceSourceTarget_t<CsStm500Handle, CS_STM_500_open, CS_STM_500_close> {
public:
    // Throws the device's std::runtime_error for a component the SoC lacks.
    TargetCsStm500_t(Corvane3Device_t* device, const std::string& name);

    bool IsModifiableWhileRunning() override;
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    // The adapter's processor when the session describes one (CPU id the
    // identification word itself, kind 5), else the component name and the
    // system-trace family, subfamily and CPU id.
    void _GetCpuInfo(CpuInfo_t& info) override;

    // The last event-trace job's choice: the indices of its trace-source
    // category and system-trace module and the source's name; {0, 0, "none"}
    // before any job, so that a route finds no flush source.
    DeviceBase_t::StmSetting_t GetStmSetting() const { return stmSetting_; }

    // Configures (synchronisation 4095) and enables, once until DisableTrace.
    bool EnableTrace(std::string& error) override;
    // Drains and stops, whether enabled or not.
    bool DisableTrace(std::string& error) override;

    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    // The STP stream's attributes with "STM_ATB_Id" and
    // "STP_Aggregator_Names".
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;

protected:
    // Records the first trace-source category and module the job names: 0;
    // -1 when it names none. The other job hooks keep the job base's
    // answers: no job to remove (0), ready without connecting, program
    // counter size 0, no halting job.
    int32_t _JobEventTrace(IProperty* root, JobErrorCallback* callback) override;

private:
    // The device's trace aggregators, ","-separated; false when it has none.
    bool AggregatorNames(std::string& names);

    DeviceBase_t::StmSetting_t stmSetting_{0, 0, "none"};
    char processorName_[1024] = {};
};

}  // namespace Corvane3
}  // namespace EvxTrace
