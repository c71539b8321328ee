// The target of a ring accelerator's trace (TargetRingAccelerator): a
// system-trace master of a trace aggregator, shaped as the bus-traffic
// monitor's target. A job may name the component through which the ring
// accelerator is reached; the target then reaches it through that
// component's adapter at its own base address. Until a job has configured
// it, EnableTrace answers true without touching the hardware.
#pragma once

#include <string>

#include "ringacc.h"
#include "system_trace_master_records.h"
#include "system_trace_master_source.h"
#include "target_cell.h"

namespace TargetOperations {
class IProperty;
class JobManagerInterface;
}  // namespace TargetOperations

namespace EvxTrace {
namespace Corvane3 {

class TargetRingAcc_t final : public TargetCell_t<RingAccHandle, RINGACC_open, RINGACC_close>,
                              public CellModule_t,
                              public SystemTraceMasterSource_t {
public:
    TargetRingAcc_t(Corvane3Device_t* device, const std::string& name, const AggregatorMasterInfo_t& master);

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;

    // Once a job configured the target: a master the job traces is started
    // with its configuration, any other stopped.
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;

    RingAccMasterInfo_t GetMasterInfo() const;
    // The default configuration and the description as constructed.
    void ResetConfiguration();
    // Takes the component the job names (none when the name is absent,
    // empty or "none") and the trace settings. A name the device does not
    // know is logged and answers false, leaving the defaults.
    bool SetUseCaseProperties(TargetOperations::JobManagerInterface* jobManager, TargetOperations::IProperty* node);

private:
    // False with the reason when there is no device or no open driver.
    bool DriverReachable(std::string& error);

    const ComponentTableEntry_t constructedDescription_;
    RingAccConfig_t config_;
    // Set by the first job that names a component; never cleared.
    bool jobConfigured_ = false;
};

}  // namespace Corvane3
}  // namespace EvxTrace
