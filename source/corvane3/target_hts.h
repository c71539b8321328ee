// The target of an accelerator thread scheduler (HTS): no register driver
// of its own. It takes part in cross-triggering as an XTrigger_t endpoint and
// answers the device's target queries; its job manager refuses every job
// kind, and the device is told it has none.
#pragma once

#include <cstdint>
#include <string>

#include "job_base.h"
#include "target_base.h"
#include "xtrig_types.h"

namespace EvxTrace {
namespace Corvane3 {

class Corvane3Device_t;

class TargetHts_t final : public TargetBase_t, public JobBase_t, public XTrigger_t {
public:
    TargetHts_t(Corvane3Device_t* device, const std::string& name);

    bool IsModifiableWhileRunning() override;
    bool IsModifiableRegardlessOfExecution() override;
    bool SupportsDebug() override;
    void _GetCpuInfo(CpuInfo_t& info) override;

private:
    char processorName_[1024] = {};
};

}  // namespace Corvane3
}  // namespace EvxTrace
