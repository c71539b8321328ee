// The system-trace masters of a trace aggregator as the aggregator's routes
// drive them: the bus-traffic monitor probes and ring-accelerator sources
// among the aggregator's master ids, switched on after the aggregator and
// off before it, each failure naming the master.
#pragma once

#include <string>
#include <vector>

namespace EvxTrace {

class TargetBase_t;

namespace Corvane3 {

class Corvane3Device_t;
class TargetTraceAggr_t;

// The targets of the aggregator's masters in its order; an id that names no
// component or whose component has no master target is skipped.
std::vector<TargetBase_t*> FindAggregatorMasters(Corvane3Device_t& device, const TargetTraceAggr_t& aggregator);

// Enables (or disables) each master's trace in order; at the first failure
// false with "Error enabling trace on BWT2 probe (<name>)." or "... on
// RINGACC source (<name>)." ("Error disabling ..." when disabling).
bool SwitchMastersTrace(const std::vector<TargetBase_t*>& masters, bool enable, std::string& error);

}  // namespace Corvane3
}  // namespace EvxTrace
