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
#include "receiver_plugin.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CChannelDriver;
struct CpuDescriptor;

// The channel status codes that channel clients receive.
enum eTraceChannelStatus : int32_t {
    traceChannelNone = 0,
    traceChannelInitialized = 1,
    traceChannelShowConfig = 2,
    traceChannelInitializing = 3,
    traceChannelPortSetup = 4,
    traceChannelDeskewing = 5,
    traceChannelRecording = 6,
    traceChannelReading = 7,
    traceChannelStoppedFull = 8,
    traceChannelStoppedTrigger = 9,
    traceChannelStoppedError = 10,
    traceChannelStoppedUserRequest = 11,
    traceChannelReset = 12,
    traceChannelRemoved = 13,
    traceChannelUserCancelled = 14,
    traceChannelError = 15,
    traceChannelReady = 16,
    traceChannelStoppedTraceTrigger = 17,
    traceChannelStoppedPCContextChanged = 18,
    traceChannelStoppedTraceJobModified = 19,
    traceChannelCPUAdded = 20,
};

// The display name of a channel status code, as the logs show it;
// "Undefined" for a value outside the codes.
inline const char* ChannelStatusName(int code)
{
    static const char* const kNames[] = {"None",
                                         "Initialized",
                                         "ShowCOnfig",
                                         "Initializing",
                                         "PortSetup",
                                         "Deskewing",
                                         "Recording",
                                         "Reading",
                                         "Stopped Full",
                                         "Stopped Trigger",
                                         "Stopped Error",
                                         "Stopped User Request",
                                         "Reset",
                                         "Removed",
                                         "User Cancelled",
                                         "Channel Error",
                                         "Ready",
                                         "Stopped Trace Trigger",
                                         "Stopped PC Context Changed",
                                         "Stopped Trace Job Modified",
                                         "CPU Added"};
    return code >= traceChannelNone && code <= traceChannelCPUAdded ? kNames[code] : "Undefined";
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace EvxTrace {

// The record that comes with every channel event: a channel status code, its
// text, and the flags configured, can start, idle, can stop and
// canUpLoadData, in that order.
using channel_status_t = Qx::Kel::Trace::ChannelStatus;

}  // namespace EvxTrace

namespace Qx {
namespace Kel {
namespace Trace {

// The event sink of channel servers: a host registers one to hear about the
// channels of every CPU. The operations are virtual slots in declaration
// order; each does nothing unless a client overrides it.
class QX_EXPORT ChannelClient {
public:
    virtual void OnChannelEvent(const std::string& /*cpuName*/, EvxTrace::channel_status_t /*status*/) {}
    virtual void OnTraceOperationStart(const std::string& /*cpuName*/, int32_t /*operation*/,
                                       const std::string& /*operationText*/)
    {
    }
    virtual void OnTraceOperationProgress(const std::string& /*cpuName*/, int32_t /*operation*/,
                                          const std::string& /*operationText*/, int32_t /*percent*/)
    {
    }
    virtual void OnTraceOperationEnd(const std::string& /*cpuName*/, int32_t /*operation*/,
                                     const std::string& /*operationText*/)
    {
    }
    // The CPU's program file was loaded; the second text is its folder.
    virtual void OnFileLoaded(const std::string& /*cpuName*/, const std::string& /*file*/,
                              const std::string& /*secondText*/)
    {
    }
    // The device's trace system goes away: the client hears nothing more.
    virtual void OnTraceSystemShutdown() {}
    virtual ~ChannelClient() = default;
};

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
