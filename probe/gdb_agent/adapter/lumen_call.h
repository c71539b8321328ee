// A call into lumen, whose every operation may raise lumenToolsError: the
// error's text is shown after the context at the level given, and the call
// counts as failed. Any other exception is shown and counted the same way,
// so that none leaves the adapter.
#pragma once

#include <exception>
#include <string>

#include "lumenToolsError.h"
#include "system/agent_display.h"

namespace PYL_GDB_AGENT {

template <typename Call>
bool LumenCall(int level, const std::string& context, Call call)
{
    try {
        call();
        return true;
    } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
        Show(level, context + error.GetErrorText());
    } catch (const std::exception& error) {
        Show(level, context + error.what());
    }
    return false;
}

}  // namespace PYL_GDB_AGENT
