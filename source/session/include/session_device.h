// A device of a session: one system-on-chip of the target configuration, as
// the session hands it out. A device that a platform library supports
// forwards to that library's device; any other answers its name and id and
// nothing else (empty texts, 0, null or false, out-arguments untouched).
//
// Names are the session's (global) names unless a row says otherwise; the
// error text, where there is one, is the last argument. The members of both
// interfaces are declared in slot order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu_descriptor.h"
#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {
class CChannelDriver;
class CChannelServer;
class CChipIdLookup;
class CProgramDataSourceCoffIF;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace SyncSetup {
class ISyncMode;
class IStepPastBp;
}  // namespace SyncSetup

namespace TargetOperations {
class IOperationServer;
}  // namespace TargetOperations

namespace EvxTrace {

// The platform device's component kinds (source/device/include/device_platform.h);
// its CPU record is CpuInfo_t of cpu_descriptor.h.
enum ComponentType_t : int32_t;
class TraceDecoder_t;
class TraceRoute_t;

class QX_EXPORT IDevice_t {
public:
    using RouteList = std::vector<TraceRoute_t*>;

    virtual ~IDevice_t() = default;

    virtual std::string GetName() = 0;
    // The identification code the device was created for.
    virtual uint32_t GetDeviceId() = 0;

    // The platform device's component registry, as the platform answers it.
    virtual std::string GetComponentTypeName(ComponentType_t type) = 0;
    virtual int GetNumChildComponents(const std::string& parentName) = 0;
    virtual int GetNumComponentsOfType(const std::string& parentName, ComponentType_t type) = 0;
    virtual int GetChildComponents(const std::string& parentName, std::string* names, int capacity) = 0;
    virtual int GetComponentsOfType(const std::string& parentName, ComponentType_t type, std::string* names,
                                    int capacity) = 0;
    virtual ComponentType_t GetComponentType(const std::string& name) = 0;
    virtual std::string GetComponentGlobalName(const std::string& name) = 0;

    // The per-CPU objects, each holding one reference of the session.
    virtual TargetOperations::IOperationServer* GetEvxOperationServer(const std::string& cpu, std::string& error) = 0;
    virtual TargetOperations::IOperationServer* GetCaptureOperationServer(const std::string& cpu,
                                                                         std::string& error) = 0;
    virtual SyncSetup::ISyncMode* GetSyncMode(const std::string& cpu, std::string& error) = 0;
    virtual SyncSetup::IStepPastBp* GetStepPastBp(const std::string& cpu, std::string& error) = 0;

    // Append the device's trace routes (of the CPU, or all).
    virtual void GetTraceRoutesForCpu(const std::string& cpu, RouteList& routes) = 0;
    virtual void GetTraceRoutes(RouteList& routes) = 0;
    virtual void RegisterGlobalComponent(const std::string& component, const std::string& parent,
                                         uint32_t processorId, uint32_t instance, uint64_t address,
                                         uint32_t traceId) = 0;
    // Name mapping between the session's and the platform's names.
    virtual void GetGlobalName(const std::string& local, std::string& global) = 0;
    virtual void GetLocalName(const std::string& name, std::string& local) = 0;
    virtual TraceRoute_t* GetTraceRoute(const std::string& cpu, const std::string& receiver, std::string& error) = 0;
    virtual std::string GetProgramFile(const std::string& cpu) = 0;
    virtual void SetProgramFile(const std::string& cpu, const std::string& file) = 0;
};

// What the session's own objects and the pipeline factory reach of a device.
class QX_EXPORT IDeviceSession_t : public IDevice_t {
public:
    virtual Qx::Kel::Trace::CChipIdLookup* GetChipIdLookup() = 0;
    virtual Qx::Kel::Trace::CChannelServer* GetChannelServer() = 0;
    virtual bool GetCpuInfo(const std::string& cpuName, CpuInfo_t& info, std::string& error) = 0;
    virtual bool IsLive() = 0;
    virtual bool GetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                                   const std::string& attributeName, std::string& value, int32_t& valueType,
                                   std::string& error) = 0;
    virtual bool GetProbeConnection(std::string& driver, std::string& port) = 0;
    virtual std::string GetSessionFile() = 0;
    virtual Qx::Kel::Trace::CProgramDataSourceCoffIF* GetProgramDataSource(const std::string& cpu,
                                                                           std::string& error) = 0;
    virtual void OnSessionNotify() = 0;
    virtual void Disconnect() = 0;
    // A decoder of the CPU's capture; reserved is not used.
    virtual TraceDecoder_t* CreateTraceDecoder(Qx::Kel::Trace::CChannelDriver* channelDriver,
                                               const std::string& receiver, const CpuInfo_t& cpuInfo,
                                               const std::string& programFile, void* reserved,
                                               std::string& error) = 0;
    virtual bool QueryFeature(const std::string& feature, int value) = 0;
    virtual bool SupportsTrace() = 0;
    virtual bool GetDebugInterface(std::string& debugInterface) = 0;
};

// A device whose trace decoders (trace_decoder.h) hold a reference of its
// session while they live: the supported device. Used inside the session
// library only.
class DecoderDevice_t : public IDeviceSession_t {
public:
    // One reference more or less of the device's session.
    virtual void AddRefSession() = 0;
    virtual void ReleaseSession() = 0;
};

}  // namespace EvxTrace
