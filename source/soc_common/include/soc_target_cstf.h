// The target of a trace funnel: a link cell that a route connects once and
// disconnects at the end; the port enables it sets stay set in the
// hardware. It counts no connections: later ConnectTrace calls answer true,
// the first DisconnectTrace closes. Its trace-module face is not handed out.
//
// Each platform derives its own class, which gives it the platform's row:
// the class's name in the log records, and whether a connection that opens
// the driver enables every input port or the routes enable the ports they
// use (EnablePort).
#pragma once

#include <cstdint>
#include <string>

#include "cstf.h"
#include "soc_target_cell.h"

namespace EvxTrace {
namespace SocCommon {

struct CsTfRow_t {
    // "EvxTrace::<platform>::TargetCsTf_t".
    const char* className;
    CellKind_t kind;
    // At the opening, after the port count: every input port, 0 first.
    bool enableEveryPortAtOpen;
};

class TargetCsTf_t : public TargetCell_t<cstf_state, CSTF_open, CSTF_close>, public CellModule_t {
public:
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;

    // Sets the input port's enable bit when it is clear: the driver's code,
    // kIpBadParameter for a port the funnel lacks or while disconnected.
    int EnablePort(uint32_t port);

protected:
    // Throws the device's std::runtime_error for a component the SoC lacks.
    TargetCsTf_t(SocDevice_t* device, const std::string& name, const CsTfRow_t& row);

private:
    // Reads the port count and, as the row says, enables the ports.
    int OnDriverOpened() override;

    const CsTfRow_t& row_;
    uint8_t portCount_ = 0;
};

}  // namespace SocCommon
}  // namespace EvxTrace
