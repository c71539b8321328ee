// The target of an ATB replicator (DebugCellAtbRep_n): a link cell that a
// route connects once, which programs the two id filters, and disconnects
// at the end. It counts no connections: later ConnectTrace calls answer
// true, the first DisconnectTrace closes.
#pragma once

#include <string>

#include "atbrep.h"
#include "target_cell.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetAtbRep_t final : public TargetCell_t<atbrep_state, ATBREP_open, ATBREP_close>, public CellModule_t {
public:
    TargetAtbRep_t(Corvane3Device_t* device, const std::string& name);

    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;

private:
    // Programs the id filters.
    int OnDriverOpened() override;
};

}  // namespace Corvane3
}  // namespace EvxTrace
