// The target of a Cortex-M core: FPB breakpoints, DWT watchpoints, counters
// and event trace, and ITM trace on its stimulus ports, through one Arm
// debug driver system of v7-M units reached in memory through the debug
// port's adapter.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "arm_core_target.h"
#include "corvane3_tables.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;

class TargetArmV7m_t : public ArmCoreTarget_t {
public:
    TargetArmV7m_t(Corvane3Device_t* device, const std::string& name);

    // Closes all 256 stimulus ports; nothing while the driver is not open.
    void DisconnectTrace() override;

    // Stored only when the ITM takes it; a refusal is reported.
    void SetAtid(uint32_t atbId) override;
    // All stimulus ports on, then the ITM.
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;

    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;

    // Records the breakpoint's address with the job, then the breakpoint.
    void AddJobBreakpoint(int32_t job, const arm_debug_fpb_breakpoint_config_t& request, arm_debug_resource_t id);

    // The job settings (target_armv7m_jobs.cpp). A value outside a
    // setting's list throws std::runtime_error "Internal Error : unsupported
    // setting associated with <NAME>"; the record is not to be used then.
    // "Location" and "PC Size".
    void ReadBreakpointSettings(IProperty* root, arm_debug_fpb_breakpoint_config_t& request);
    // Reads every setting, then checks "Memory", "Action Type" and "Data
    // Size" in that order.
    void ReadWatchpointSettings(IProperty* root, arm_debug_dwt_watchpoint_config_t& request);
    // "Clock Interval" is read only for a sample kind other than 0; the
    // sample kind is checked before the sync period.
    void ReadEventTraceSettings(IProperty* root, arm_debug_dwt_trace_config_t& request);
    // Also kept for the ITM attributes; the global frequency is 0 while the
    // global timestamp is off. The record does not forward DWT packets.
    void ReadTimestampSettings(IProperty* root, arm_debug_v7m_itm_timestamp_t& timestamps);
    // Each stimulus port's flag from the boolean with id 10200 + port; a
    // port without one keeps its flag.
    void ReadItmPortEnables(IProperty* root);

    const Armv7mDetail_t& CoreDetail() const { return coreDetail_; }

protected:
    // The job hooks (target_armv7m_jobs.cpp): FPB breakpoints, DWT
    // watchpoints, counters and event trace with ITM timestamps.
    int32_t _JobHardwareBreakpoint(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobHardwareWatchpoint(IProperty* root, JobErrorCallback* callback) override;
    // An event without a DWT counter and the readers' errors are only logged.
    int32_t _JobProfileEvent(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobEventTrace(IProperty* root, JobErrorCallback* callback) override;
    int32_t _JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                JobErrorCallback* callback) override;
    bool _IsPreciseBP(int32_t jobId, JobErrorCallback* callback) override;
    // The highest job whose breakpoint address is the core's PC; -1 when
    // none matches or the PC cannot be read.
    int32_t _GetWhatJobCausedHalt(JobErrorCallback* callback) override;

    std::vector<ArmAccessBundleRequest_t> AccessBundles() const override;
    arm_debug_init_t InitRecord(const std::vector<std::unique_ptr<TargetAccess_t>>& bundles) const override;
    void ForgetJob(int32_t job) override { jobBreakpoints_.erase(job); }

    // The bundle that reads core registers by name, and the one that reaches
    // the v7-M units in memory; null until built.
    TargetAccess_t* CpuRegAccess() const;
    TargetAccess_t* MemAccess() const;

    const Armv7mDetail_t coreDetail_;
    std::map<int32_t, uint32_t> jobBreakpoints_;
    // The event-trace job settings the ITM attributes answer from.
    uint32_t globalTimestampFrequency_ = 0;
    uint32_t localTimestampPrescaler_ = 0;
    bool localTimestampEnable_ = false;
    std::array<int32_t, 32> itmPortEnabled_{};

private:
    // Programs the ITM timestamps, forwarding DWT packets, that a job's
    // packets need. On failure the resource the job was granted, not yet
    // recorded, is given back; a driver failure is reported with the text
    // (false), an exception passes on.
    bool ProgramTimestampsOrRelease(IProperty* root, arm_debug_resource_t granted, ArmReleaseCall_t release,
                                    const char* failureText, JobErrorCallback* callback);
    bool ReadComparatorAttribute(uint32_t comparator, std::string& value, int32_t& valueType, std::string& error);
};

}  // namespace Corvane3
}  // namespace EvxTrace
