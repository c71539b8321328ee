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

    const Armv7mDetail_t& CoreDetail() const { return coreDetail_; }

protected:
    std::vector<ArmAccessBundleSpec_t> AccessBundles() const override;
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
    bool ReadComparatorAttribute(uint32_t comparator, std::string& value, int32_t& valueType, std::string& error);
};

}  // namespace Corvane3
}  // namespace EvxTrace
