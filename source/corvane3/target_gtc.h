// The target of the global timestamp counter: routes that need timestamps
// connect it (counted; the last disconnection closes), enable it before
// trace starts and mark it unneeded when trace stops. The counter itself is
// never stopped: other trace may still use its timestamps.
#pragma once

#include <string>

#include "gtc.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetGtc_t final : public TargetCell_t<gtc_state, GTC_open, GTC_close>, public CellModule_t {
public:
    TargetGtc_t(Corvane3Device_t* device, const std::string& name);

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;

    // Enables the counter the first time (CNTCR is written only when the
    // counter does not run); later calls answer true until DisableTrace.
    bool EnableTrace(std::string& error);
    // Only forgets the enable; nothing is written.
    bool DisableTrace(std::string& error);

private:
    bool enabled_ = false;
};

}  // namespace Corvane3
}  // namespace EvxTrace
