/*
 * Refuses every request for a router route: Construct logs its entry and returns null without
 * reading its arguments.
 */
#include "trace_route_tallyset2_tbr.h"

#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

TraceRoutePlatform_t* TraceRouteTallyset2Tbr_t::Construct(Corvane3Device_t*, const std::string&, std::string&)
{
    PLATFORM_LOG_ENTRY("EvxTrace::Corvane3::TraceRouteTallyset2Tbr_t::Construct");
    return nullptr;
}

}  // namespace Corvane3
}  // namespace EvxTrace
