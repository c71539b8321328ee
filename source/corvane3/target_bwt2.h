// The target of one bus-traffic monitor v2 probe (TargetBusWatchProbe): a
// system-trace master of a trace aggregator. The aggregator's job fills its
// configuration from the job's properties and says whether the job traces
// this master; a route connects it (counted), and EnableTrace then programs
// and starts the probe, or stops a probe the job does not trace. The routes
// read the master's description with its configuration (GetMasterInfo) to
// describe it to the system-trace decoders.
#pragma once

#include <string>

#include "bwt2.h"
#include "system_trace_master_records.h"
#include "system_trace_master_source.h"
#include "target_cell.h"

namespace TargetOperations {
class IProperty;
class JobManagerInterface;
}  // namespace TargetOperations

namespace EvxTrace {
namespace Corvane3 {

class TargetBwt2_t final : public TargetCell_t<Bwt2Handle, BWT2_open, BWT2_close>,
                           public CellModule_t,
                           public SystemTraceMasterSource_t {
public:
    TargetBwt2_t(Corvane3Device_t* device, const std::string& name, const AggregatorMasterInfo_t& master);

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;

    // A master the job traces is configured and started; any other is
    // stopped.
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;

    Bwt2MasterInfo_t GetMasterInfo() const;
    // The default configuration, with the master group of the master id.
    void ResetConfiguration();
    // Rebuilds the configuration from the job's properties below the node;
    // what the job does not set keeps its default. Always true.
    bool SetUseCaseProperties(TargetOperations::JobManagerInterface* jobManager, TargetOperations::IProperty* node);

private:
    Bwt2Config_t config_;
};

}  // namespace Corvane3
}  // namespace EvxTrace
