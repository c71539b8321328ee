#include "target_atbrep.h"

#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// adapter text ending, device text, counted, own adapter first
constexpr CellKind_t kAtbRepKind = {"for ATBREP access", "Internal Error: Null device pointer ", false, false};

// Port 0 feeds the trace buffer routers and passes ids 0x10-0x2F and
// 0x50-0x6F; port 1 feeds the TPIU and passes 0x30-0x6F. The sinks' id pools
// (16-47, 48-79) fall within them.
constexpr uint8_t kPort0Filter = 0x99;
constexpr uint8_t kPort1Filter = 0x87;

}  // namespace

TargetAtbRep_t::TargetAtbRep_t(Corvane3Device_t* device, const std::string& name)
    : TargetCell_t(device, name, kAtbRepKind), CellModule_t(name, "AtbRep")
{
}

bool TargetAtbRep_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetAtbRep_t::ConnectTrace");
    return ConnectCell(error);
}

void TargetAtbRep_t::DisconnectTrace()
{
    DisconnectCell();
}

int TargetAtbRep_t::OnDriverOpened()
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetAtbRep_t::initialize");
    const int result = ATBREP_set_id_filter(Driver(), 0, kPort0Filter);
    return result != kIpOk ? result : ATBREP_set_id_filter(Driver(), 1, kPort1Filter);
}

}  // namespace Corvane3
}  // namespace EvxTrace
