// The target of a Cortex-M core, on every platform that has one (the
// third-generation SoCs' Cortex-M3, the microcontrollers' Cortex-M3/M4):
// FPB breakpoints, DWT watchpoints, counters and event trace, and ITM trace
// on its stimulus ports, through one Arm debug driver system of v7-M units
// reached in memory through the debug port's adapter.
//
// A platform derives its own class, which hands this one the core's detail
// record from its device and the platform's row: the kind of the Arm core
// frame and what else differs between the platforms.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "arm_core_target.h"
#include "soc_tables.h"

namespace EvxTrace {
namespace SocCommon {

// What tells the platforms' Cortex-M targets apart.
struct ArmV7mRow_t {
    ArmCoreKind_t kind;
    // "EvxTrace::Corvane3::TargetArmV7m_t", ...: the functions the target's
    // own log records name are "<functionPrefix>::<operation>".
    const char* functionPrefix;
    bool modifiableWhileRunning;
    // Whether the session takes its trace for a system-trace master's.
    bool stmMaster;
    // Whether a trace connection, a trace id and a job's start on a driver
    // already open enable trace again (DEMCR.TRCENA and the ITM's lock,
    // ARM_DEBUG_V7M_trace_enable): the core may have been reset since.
    bool reenablesTrace;
    // Whether "ITMChannelType_" followed by no number is refused (false, no
    // text) rather than read as port 0.
    bool channelPortMustBeNumber;
    // The label a refused trace id is reported with; none when null.
    const char* traceIdFailure;
};

class TargetArmV7m_t : public ArmCoreTarget_t {
public:
    bool IsModifiableWhileRunning() override { return row_.modifiableWhileRunning; }

    bool ConnectTrace(std::string& error) override;
    // Closes all 256 stimulus ports; nothing while the driver is not open.
    void DisconnectTrace() override;

    // Stored only when the ITM takes it; a refusal is reported.
    void SetAtid(uint32_t atbId) override;
    bool IsStmMaster() override { return row_.stmMaster; }
    // All stimulus ports on, then the ITM.
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;

    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;

    // Records the breakpoint's address with the job, then the breakpoint.
    void AddJobBreakpoint(int32_t job, const arm_debug_fpb_breakpoint_config_t& request, arm_debug_resource_t id);

    // The job settings (soc_target_armv7m_jobs.cpp). A value outside a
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
    // The device's lookup errors pass on. The row outlives the target.
    TargetArmV7m_t(SocDevice_t* device, const std::string& name, const ArmV7mRow_t& row,
                   const Armv7mDetail_t& detail);

    // On a driver already open, enables trace again when the row says so.
    bool _JobInit(JobErrorCallback* callback) override;
    // The job hooks (soc_target_armv7m_jobs.cpp): FPB breakpoints, DWT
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

    // "<functionPrefix>::<operation>", for the log records.
    std::string OwnFunction(const char* operation) const;

    const ArmV7mRow_t& row_;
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
    // The stimulus port an "ITMChannelType_" attribute names; false when it
    // names none of the 32.
    bool ChannelPort(const std::string& name, size_t& port) const;
};

}  // namespace SocCommon
}  // namespace EvxTrace
