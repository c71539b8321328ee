// The target of an ATB replicator: a link cell that a route connects once,
// which programs the two id filters, and disconnects at the end. It counts
// no connections: later ConnectTrace calls answer true, the first
// DisconnectTrace closes. Its trace-module face is not handed out.
//
// Each platform derives its own class, which gives it the platform's row:
// the class's name in the log records and the filters, which follow where
// the platform's ports lead.
#pragma once

#include <cstdint>
#include <string>

#include "atbrep.h"
#include "soc_target_cell.h"

namespace EvxTrace {
namespace SocCommon {

struct AtbRepRow_t {
    // "EvxTrace::<platform>::TargetAtbRep_t".
    const char* className;
    CellKind_t kind;
    // Port 0's id filter, then port 1's, written in this order at every
    // connection that opens the driver; port 1's only when port 0's took.
    uint8_t filters[2];
};

class TargetAtbRep_t : public TargetCell_t<atbrep_state, ATBREP_open, ATBREP_close>, public CellModule_t {
public:
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;

protected:
    // Throws the device's std::runtime_error for a component the SoC lacks.
    TargetAtbRep_t(SocDevice_t* device, const std::string& name, const AtbRepRow_t& row);

private:
    // Programs the id filters.
    int OnDriverOpened() override;

    const AtbRepRow_t& row_;
};

}  // namespace SocCommon
}  // namespace EvxTrace
