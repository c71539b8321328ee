#include "target_cstf.h"

#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

namespace {

// adapter text ending, device text, counted, own adapter first
constexpr CellKind_t kCsTfKind = {" for CSTF access", "Internal Error: Null device ponter", false, false};

}  // namespace

TargetCsTf_t::TargetCsTf_t(Corvane3Device_t* device, const std::string& name)
    : TargetCell_t(device, name, kCsTfKind), CellModule_t(name, "CSTF")
{
}

bool TargetCsTf_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TargetCsTf_t::ConnectTrace");
    return ConnectCell(error);
}

void TargetCsTf_t::DisconnectTrace()
{
    DisconnectCell();
}

int TargetCsTf_t::OnDriverOpened()
{
    int result = CSTF_get_num_ports(Driver(), &portCount_);
    for (uint32_t port = 0; result == kIpOk && port < portCount_; ++port) {
        result = CSTF_enable_port(Driver(), port);
    }
    return result;
}

}  // namespace Corvane3
}  // namespace EvxTrace
