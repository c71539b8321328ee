// The export of gdb_agent_pyl.so: the one system object a host drives.
#include <exception>
#include <string>

#include "gdb_agent_system.h"
#include "platform/export.h"

namespace {

// Lines produced before Create reach the system object that they make.
const bool kMessagesRouted = (PYL_GDB_AGENT::RouteMessagesToSystem(), true);

}  // namespace

QX_EXPORT_C PYL_GDB_AGENT::GdbAgentSystemImpl* Create(std::string& error)
{
    try {
        return PYL_GDB_AGENT::CreateSystem(error);
    } catch (...) {
        error = "Unknown exception";
        return nullptr;
    }
}
