// The channel server: through it the trace front ends list receivers, attach
// receivers to CPUs, drive capture and read back each CPU's trace
// information. The pipe factory hands out one per process over the live
// session (pipe_factory.h); each session device and the outside DSP
// channel-driver library EMUCD serve one of their own.
//
// The class crosses library boundaries: its operations are virtual slots in
// declaration order, so never reorder, insert or remove one. Every slot but
// the destructor does nothing (GetNumRcvrs answers 0) unless a server
// overrides it: the device channel servers leave the notifications so, and
// stand-ins answer only what their users ask. Failures are thrown as
// Qx::Kel::Lumen::lumenToolsError.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CChannelDriver;
class ChannelClient;
struct CpuDescriptor;

class QX_EXPORT CChannelServer {
public:
    // 0, 1: the client gets the channel events of every CPU until it is
    // unregistered.
    virtual void RegisterForEvents(ChannelClient* /*client*/) {}
    virtual void UnRegister(ChannelClient* /*client*/) {}
    // 2: the number of receivers that can be selected.
    virtual int GetNumRcvrs() { return 0; }
    // 3: the receiver's display name, a second text and the CPUs whose route
    // to it is connected.
    virtual void GetRcvrInfo(int /*receiverIndex*/, std::string& /*name*/, std::string& /*secondText*/,
                             std::vector<std::string>& /*cpuNames*/)
    {
    }
    // 4 to 11: per-CPU operations of the capture front ends. The values
    // after the CPU's name that no server interprets are passed on as they
    // come.
    virtual void RegisterCPUForTrace(const char* /*cpuName*/) {}
    virtual void SelectRcvr(const char* /*cpuName*/, std::uint32_t /*receiverIndex*/) {}
    virtual void PrepCPUForTrace(const char* /*cpuName*/, std::uint32_t /*value*/, std::uintptr_t /*first*/,
                                 std::uintptr_t /*second*/, std::uintptr_t /*third*/)
    {
    }
    virtual void PrepCPUForTraceAsync(const char* /*cpuName*/, std::uint32_t /*value*/, std::uintptr_t /*first*/,
                                      std::uintptr_t /*second*/, std::uintptr_t /*third*/)
    {
    }
    virtual void KillJob(const char* /*cpuName*/, std::uint32_t /*jobNumber*/, bool /*mode*/) {}
    // The receiver settings file is applied to the CPU's channel.
    virtual void ConfigureChannel(const char* /*cpuName*/, const char* /*settingsFile*/) {}
    virtual void GetPinListForFunction(const char* /*cpuName*/, std::uint32_t /*function*/,
                                       std::uintptr_t /*further*/)
    {
    }
    virtual void StopTrace(const char* /*cpuName*/) {}
    // 12: the CPU's program (out) file; the text stays as it was when no
    // device serves the CPU.
    virtual void GetOutFile(const char* /*cpuName*/, std::string& /*path*/) {}
    // 13: the folder of the CPU's program file.
    virtual void GetSourcePaths(const char* /*cpuName*/, std::string& /*folder*/) {}
    // 14, 15: notifications.
    virtual void NotifyCpu(const char* /*cpuName*/) {}
    virtual void NotifyServers() {}
    // 16: appends the CPUs that trace.
    virtual void GetTracingCpus(std::vector<std::string>& /*cpuNames*/) {}
    // 17: fills the CPU record that creators pass to a configuration
    // manager.
    virtual void GetTracingCpuInfo(const char* /*cpuName*/, CpuDescriptor* /*record*/) {}
    // 18: the CPU's channel driver, which stays the server's; the pointer
    // stays as it was when no device serves the CPU.
    virtual void GetChannelDriver(const char* /*cpuName*/, CChannelDriver** /*driver*/) {}
    // 19: a notification to every server.
    virtual void NotifyAllServers() {}
    // 20: appends the CPUs of every connected device.
    virtual void GetAttachedCores(std::vector<std::string>& /*cpuNames*/) {}
    // 21: only the library that made a server destroys it.
    virtual ~CChannelServer() = default;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
