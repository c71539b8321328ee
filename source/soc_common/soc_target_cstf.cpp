/*
 * Connects a CoreSight trace funnel through the CSTF driver and enables its input ports, singly on
 * request or all of them at open where the row asks for it.
 */
#include "soc_target_cstf.h"

#include "platform_log.h"

namespace EvxTrace {
namespace SocCommon {

TargetCsTf_t::TargetCsTf_t(SocDevice_t* device, const std::string& name, const CsTfRow_t& row)
    : TargetCell_t(device, name, row.kind), CellModule_t(name, "CSTF"), row_(row)
{
}

bool TargetCsTf_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(ClassFunction(row_.className, "ConnectTrace").c_str());
    return ConnectCell(error);
}

void TargetCsTf_t::DisconnectTrace()
{
    DisconnectCell();
}

int TargetCsTf_t::EnablePort(uint32_t port)
{
    return CSTF_enable_port(Driver(), port);
}

int TargetCsTf_t::OnDriverOpened()
{
    int result = CSTF_get_num_ports(Driver(), &portCount_);
    // The row flag and the last result are part of the loop condition, so a row without the flag
    // enables nothing and the first failing port ends the loop with its code returned.
    for (uint32_t port = 0; row_.enableEveryPortAtOpen && result == kIpOk && port < portCount_; ++port) {
        result = CSTF_enable_port(Driver(), port);
    }
    return result;
}

}  // namespace SocCommon
}  // namespace EvxTrace
