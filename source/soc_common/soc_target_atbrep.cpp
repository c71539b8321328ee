/*
 * Connects an ATB replicator cell through the shared cell code and programs its two id filters
 * from the row each time the driver is opened.
 */
#include "soc_target_atbrep.h"

#include "platform_log.h"

namespace EvxTrace {
namespace SocCommon {

TargetAtbRep_t::TargetAtbRep_t(SocDevice_t* device, const std::string& name, const AtbRepRow_t& row)
    : TargetCell_t(device, name, row.kind), CellModule_t(name, "AtbRep"), row_(row)
{
}

bool TargetAtbRep_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(ClassFunction(row_.className, "ConnectTrace").c_str());
    return ConnectCell(error);
}

void TargetAtbRep_t::DisconnectTrace()
{
    DisconnectCell();
}

int TargetAtbRep_t::OnDriverOpened()
{
    PLATFORM_LOG_ENTRY(ClassFunction(row_.className, "initialize").c_str());
    const int result = ATBREP_set_id_filter(Driver(), 0, row_.filters[0]);
    // Filter 1 is set only if filter 0 succeeded, so the first failure is the code returned.
    return result != kIpOk ? result : ATBREP_set_id_filter(Driver(), 1, row_.filters[1]);
}

}  // namespace SocCommon
}  // namespace EvxTrace
