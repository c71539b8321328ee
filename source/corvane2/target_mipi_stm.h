// The target of the SoC's system trace module (SystemStm), a MIPI STM: the
// system-trace source that the STM's route into the trace buffer gives its
// ATB id, connects (counted), enables and disables, and asks for the
// decoder's attributes. Its event-trace job selects the device's
// system-trace use case (Corvane2Device_t::SetSystemTraceUseCase); removing
// a job restores the default, kind 1 and sub-kind 1.
//
// The enabled state outlives a disconnection: an enable after a reconnection
// without a disable in between programs nothing.
#pragma once

#include <cstdint>
#include <string>

#include "mipi_stm.h"
#include "soc_system_trace_source.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;

class TargetMipiStm_t final : public SocCommon::SystemTraceSourceTarget_t<mipi_stm_state, MIPI_STM_open, MIPI_STM_close> {
public:
    // Throws the device's std::runtime_error for a component without a
    // system-trace property database.
    TargetMipiStm_t(Corvane2Device_t* device, const std::string& name);

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    // The adapter's processor when the session describes one (CPU id the
    // identification word itself, kind 5), else the component name and the
    // package's system-trace numbers (corvane2_ids.h), kind 0.
    void _GetCpuInfo(CpuInfo_t& info) override;

    // Configures the masters and enables, once until DisableTrace.
    bool EnableTrace(std::string& error) override;
    // Drains and stops, whether enabled or not.
    bool DisableTrace(std::string& error) override;

    void RefreshTraceProperties(IProperty* tree) override;
    void AddTraceProperties(IProperty* root) override;
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    // The STP stream's attributes; those of the heads only while connected
    // and the module's answer could be read.
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;

protected:
    // The default use case: 0.
    int32_t _JobRemove(int32_t jobId, JobErrorCallback* callback) override;
    // The first trace-source category of kind 1 or 2 the job names with a
    // module, else the default: 0 when the device took it, -1 when it
    // refused it.
    int32_t _JobEventTrace(IProperty* root, JobErrorCallback* callback) override;

private:
    Corvane2Device_t& device_;
    char processorName_[1024] = {};
};

}  // namespace Corvane2
}  // namespace EvxTrace
