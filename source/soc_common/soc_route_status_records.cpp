/*
 * Builds the closing status of a capture, and reports a route failure to both the log and the
 * caller.
 */
#include "soc_route_status_records.h"

#include "platform_log.h"

namespace EvxTrace {
namespace SocCommon {

void SetCaptureEndedStatus(TraceStatus_t& record, int32_t stopReason, const std::string& lead, uint64_t words,
                           const std::string& bytesSuffix)
{
    // The count is in words of 4 bytes: 256 words give "1024" plus the suffix.
    const std::string amount = words > 0 ? std::to_string(words * 4) + bytesSuffix : "No data available";
    SetStoppedStatus(record, stopReason, lead + amount, words > 0);
}

bool FailWithRouteText(const char* function, const std::string& text, const std::string& reason,
                       std::string& error)
{
    PLATFORM_LOG(PLATFORM_LOG_ERROR, function, "%s: %s", text.c_str(), reason.c_str());
    // The caller gets the text alone; the reason goes only to the log.
    error = text;
    return false;
}

}  // namespace SocCommon
}  // namespace EvxTrace
