// The target of the trace funnel (CsTf_0): a link cell that a route
// connects once, which enables every input port, and disconnects at the
// end; the port enables stay set in the hardware. It counts no
// connections: later ConnectTrace calls answer true, the first
// DisconnectTrace closes.
#pragma once

#include <cstdint>
#include <string>

#include "cstf.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetCsTf_t final : public TargetCell_t<cstf_state, CSTF_open, CSTF_close>, public CellModule_t {
public:
    TargetCsTf_t(Corvane3Device_t* device, const std::string& name);

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;

private:
    // Enables the input ports, 0 first.
    int OnDriverOpened() override;

    uint8_t portCount_ = 0;
};

}  // namespace Corvane3
}  // namespace EvxTrace
