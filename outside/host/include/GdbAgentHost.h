// What a debugger host and the GDB agent gdb_agent_pyl share: the host's
// output object, which receives the agent's message lines, and the agent's
// system object, which the host gets from the export Create and drives
// through this slot order. Both sides are built with the same toolchain, so
// the standard library's texts cross the interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The host's receiver of the agent's message lines, called from the host's
// thread and from every server thread at once.
class HostOutput {
public:
    // Never called by the agent.
    virtual void Reserved() {}
    // One finished line, zero-terminated.
    virtual void Output(const char* line) = 0;

protected:
    ~HostOutput() = default;
};

namespace PYL_GDB_AGENT {

// The agent's one system object. It has no virtual destructor: the host
// ends it with Release.
class GdbAgentSystemImpl {
public:
    // The device names of the servers, in byte-wise order.
    virtual std::vector<std::string> GetServerNames() = 0;
    // Reads the board file and makes a server for each supported core, on
    // ports counting up from the base port. The output may be null.
    virtual bool Configure(const std::string& boardFile, const std::string& deviceName, uint32_t basePort,
                           HostOutput* output, int32_t displayLevel) = 0;
    // The number of server threads started.
    virtual uint32_t StartAllServers() = 0;
    virtual bool StartServer(const std::string& name) = 0;
    // The outcome of the last server in name order; true for none.
    virtual bool StopAllServers() = 0;
    // True when the thread has ended (and for a name without a server).
    virtual bool StopServer(const std::string& name) = 0;
    // 0 for a name without a server.
    virtual uint32_t GetServerPort(const std::string& name) = 0;
    virtual bool IsServerStarted(const std::string& name) = 0;
    // "" for a name without a server.
    virtual std::string GetServerStatus(const std::string& name) = 0;
    // Each server's thread waited for up to the time-out.
    virtual uint32_t CountRunningServers(uint32_t milliseconds) = 0;
    virtual bool IsServerRunning(const std::string& name, uint32_t milliseconds) = 0;
    // Stops every server and destroys the object; the next Create makes a
    // new one.
    virtual void Release() = 0;
    // Hands a line to the host's output; dropped while there is none.
    virtual void Output(const char* line) = 0;

protected:
    ~GdbAgentSystemImpl() = default;
};

}  // namespace PYL_GDB_AGENT

// The export "Create" of gdb_agent_pyl (C linkage): the one system object,
// or null with the reason in error.
using GdbAgentCreate_t = PYL_GDB_AGENT::GdbAgentSystemImpl* (*)(std::string& error);
