// The trace-source face that the system-trace masters of a trace aggregator
// share (the bus-traffic monitor probes, the ring-accelerator trace): they
// have no decoder and no receiver of their own and take no ATB id, since
// their trace reaches the sink through the aggregator, which gives the id.
// It keeps the master's record from the device and whether the current job
// traces the master; each target starts and stops its cell in EnableTrace
// and DisableTrace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvane3_tables.h"
#include "trace_faces.h"

namespace EvxTrace {
namespace Corvane3 {

class SystemTraceMasterSource_t : public TraceSource_t {
public:
    explicit SystemTraceMasterSource_t(const AggregatorMasterInfo_t& master) : master_(master) {}

    bool GetDecoderInfo(int32_t&, std::string&) override { return false; }
    std::vector<std::string> AvailableReceivers() override { return {}; }
    void SetAtid(uint32_t) override {}
    uint32_t GetAtid() override { return 0; }
    bool IsStmMaster() override { return true; }

    // Set by the aggregator's job: whether it traces this master.
    void SetMasterEnabled(bool enabled) { masterEnabled_ = enabled; }

protected:
    const AggregatorMasterInfo_t& Master() const { return master_; }
    bool MasterEnabled() const { return masterEnabled_; }

private:
    const AggregatorMasterInfo_t master_;
    bool masterEnabled_ = false;
};

}  // namespace Corvane3
}  // namespace EvxTrace
