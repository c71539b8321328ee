// The guard around every call into the receiver plug-in: its error object and
// any other exception become a reason text, so that nothing it throws passes
// on to the routes.
#pragma once

#include <string>
#include <utility>

#include "lumenToolsError.h"

namespace EvxTrace {
namespace Trace {

// Runs the call; true when it returns. A thrown lumenToolsError gives the
// prefix and its text as reason, any other exception the unknown text.
template <typename Call>
bool CallPlugin(Call&& call, const char* prefix, const char* unknownText, std::string& reason)
{
    try {
        std::forward<Call>(call)();
        return true;
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        const char* text = failure.GetErrorText();
        reason = std::string(prefix) + (text != nullptr ? text : "");
    } catch (...) {
        reason = unknownText;
    }
    return false;
}

}  // namespace Trace
}  // namespace EvxTrace
