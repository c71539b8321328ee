#include "route_status_records.h"

#include "platform_log.h"

namespace EvxTrace {
namespace Corvane3 {

bool FailWithRouteText(const char* function, const std::string& text, const std::string& reason,
                       std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s: %s", text.c_str(), reason.c_str());
    error = text;
    return false;
}

}  // namespace Corvane3
}  // namespace EvxTrace
