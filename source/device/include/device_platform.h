// The device interface: one debugged system-on-chip as a platform library
// hands it out through its GetDevice export. The session drives the device
// only through this interface: it maps the host's processor names onto the
// device's components, asks for per-CPU operation servers, routes and
// controls trace, and ends the device with Release.
//
// Names passed in are the host's names (a global name, a path or a local
// name); the device turns them into its local component names. Operations
// report failure by a false, null or 0 result with the reason in the error
// text, and never throw.
//
// Implemented by EvxTrace::DeviceBase_t (source/device) in every platform
// library. The members are declared in slot order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu_descriptor.h"
#include "platform/export.h"

namespace EvxTrace {

class OperationServerDevice_t;
class StepPastBpDevice_t;
class SyncModeDevice_t;
class TargetBase_t;
class TraceRoutePlatform_t;
class TraceStatusListener_t;

// The kinds of component a device registers. Values without a name have no
// text ("Unknown").
enum ComponentType_t : int32_t {
    ComponentUndefined = 0,
    ComponentDevice = 1,
    ComponentCoreBay = 2,
    ComponentDebugCell = 3,
    ComponentSubSystem = 4,
    ComponentArmv7m = 7,
    ComponentArmv7r = 8,
    ComponentArmv7a = 9,
    ComponentArmv8a = 10,
    ComponentArmv8m = 11,
    ComponentQ8x = 12,
    ComponentQ5x = 13,
    ComponentTraceBuffer = 14,
    ComponentTallySet = 15,
    ComponentTallySet2 = 16,
    ComponentBusWatch = 19,
    ComponentBusWatch2 = 20,
    ComponentTpiu = 21,
    ComponentDrm = 22,
    ComponentTraceFunnel = 23,
    ComponentTraceReplicator = 24,
    ComponentDap = 25,
    ComponentTapSel = 26,
    ComponentPll = 27,
    ComponentTraceExportClock = 28,
    ComponentStm = 29,
    ComponentCsCti = 30,
    ComponentGtc = 31,
    ComponentTraceAggregator = 32,
    ComponentMtb = 33,
    ComponentSerialWireOutput = 34,
    ComponentRingAccelerator = 37,
};

// What a core target tells about its core (TargetBase_t::_GetCpuInfo) is the
// trace side's CPU record, CpuInfo_t (cpu_descriptor.h). The device reads the
// CPU id, the family and the subfamily; the other words are the core
// targets' own.

class QX_EXPORT IDevicePlatform_t {
public:
    using NameList = std::vector<std::string>;
    using NameValueList = std::vector<std::pair<std::string, std::string>>;
    using RouteList = std::vector<TraceRoutePlatform_t*>;

    // Component registry.
    virtual std::string GetComponentTypeName(ComponentType_t type) = 0;
    // An empty or unknown parent counts the top-level components.
    virtual int GetNumChildComponents(const std::string& parentName) = 0;
    // Components of the type whose parent contains the parent's local name;
    // an empty or unknown parent counts them all.
    virtual int GetNumComponentsOfType(const std::string& parentName, ComponentType_t type) = 0;
    // Stores up to capacity global names of the children and clears the rest
    // of the array up to capacity; 0 for a null array.
    virtual int GetChildComponents(const std::string& parentName, std::string* names, int capacity) = 0;
    // As GetChildComponents with the matching of GetNumComponentsOfType; the
    // rest of the array is left as it was.
    virtual int GetComponentsOfType(const std::string& parentName, ComponentType_t type, std::string* names,
                                    int capacity) = 0;
    virtual ComponentType_t GetComponentType(const std::string& name) = 0;
    virtual std::string GetComponentParent(const std::string& name) = 0;

    // Deletes the device.
    virtual void Release() = 0;

    // Per-CPU objects, new for each call and owned by the caller.
    virtual OperationServerDevice_t* GetEvxOperationServer(const std::string& cpuName, std::string& error) = 0;
    virtual OperationServerDevice_t* GetCaptureOperationServer(const std::string& cpuName, std::string& error) = 0;
    virtual SyncModeDevice_t* GetSyncMode(const std::string& cpuName, std::string& error) = 0;
    virtual StepPastBpDevice_t* GetStepPastBp(const std::string& cpuName, std::string& error) = 0;

    // Trace through the route of (CPU, receiver). Without such a route the
    // calls fail ("Trace Route not supported" for a pair the device does
    // not offer).
    virtual NameList AssociatedReceivers(const std::string& cpuName, std::string& error) = 0;
    virtual bool DisconnectTrace(const std::string& cpuName, const std::string& receiverName, std::string& error) = 0;
    virtual bool ConnectTrace(const std::string& cpuName, const std::string& receiverName, std::string& error) = 0;
    virtual bool TraceRouteExists(const std::string& cpuName, const std::string& receiverName) = 0;
    virtual bool ConfigureTrace(const std::string& cpuName, const std::string& receiverName,
                                const std::string& configuration, std::string& error) = 0;
    virtual bool GetCpuInfo(const std::string& cpuName, CpuInfo_t& info, std::string& error) = 0;
    virtual bool StopTrace(const std::string& cpuName, const std::string& receiverName, std::string& error) = 0;
    virtual bool StartTrace(const std::string& cpuName, const std::string& receiverName, std::string& error) = 0;
    virtual bool ResetTrace(const std::string& cpuName, const std::string& receiverName, bool flag,
                            std::string& error) = 0;
    virtual bool ReadTraceData(const std::string& cpuName, const std::string& receiverName, uint64_t firstSample,
                               uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                               std::string& error) = 0;
    virtual uint64_t AvailableTraceData(const std::string& cpuName, const std::string& receiverName,
                                        std::string& error) = 0;
    virtual bool GetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                                   const std::string& attributeName, std::string& value, int32_t& valueType,
                                   std::string& error) = 0;
    virtual bool SetTraceAttribute(const std::string& cpuName, const std::string& receiverName,
                                   const std::string& attributeName, const std::string& value,
                                   std::string& error) = 0;
    virtual bool GetDspStreamDecoderInfo(const std::string& cpuName, const std::string& receiverName,
                                         int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                         std::string& error) = 0;
    virtual bool IsStmMaster(const std::string& cpuName, std::string& error) = 0;
    virtual bool GetAtId(const std::string& cpuName, uint32_t& atbId, std::string& error) = 0;

    // Characteristics of a component, keyed "MODULE$<module>$MAPPING$<mapping>$<entry>".
    virtual void GetModuleCharacteristics(const std::string& name, NameList& modules) = 0;
    virtual void GetModuleMapping(const std::string& name, const std::string& module, NameList& mappings) = 0;
    // Appends (entry, value) pairs.
    virtual void GetModuleMappingValue(const std::string& name, const std::string& module,
                                       const std::string& mapping, NameValueList& values) = 0;

    virtual std::string GetName() = 0;
    virtual int32_t GetDeviceId() = 0;
    // "DEV_CHAR_ATB_ID" gives the ATB id in lower-case hexadecimal; other
    // keys are answered by the target's trace configuration.
    virtual bool LookupCharacteristic(const std::string& cpuName, const std::string& key, std::string& value,
                                      std::string& error) = 0;
    // Append the routes (of the CPU, or all), creating the declared ones.
    virtual void GetTraceRoutes(const std::string& cpuName, RouteList& routes) = 0;
    virtual void GetTraceRoutes(RouteList& routes) = 0;

    // Names: ties a processor of the debug session ("<board>/<processor>")
    // to one registered component; nothing when it is tied already or no
    // component matches.
    virtual void RegisterGlobalComponent(const std::string& globalName, uint32_t processorId, int32_t instance,
                                         uint64_t baseAddress, uint32_t traceId) = 0;
    // "" for a name the device does not know.
    virtual std::string GetGlobalName(const std::string& name) = 0;
    virtual std::string GetLocalName(const std::string& name) = 0;

    // The sink of route status changes; null detaches it. Once this returns,
    // the device makes no further call on the previous sink.
    virtual void SetChannelServer(TraceStatusListener_t* listener) = 0;
    // The route of (CPU, receiver), owned by the device.
    virtual TraceRoutePlatform_t* GetTraceRoute(const std::string& cpuName, const std::string& receiverName,
                                                std::string& error) = 0;
    // The component's target, owned by the device.
    virtual TargetBase_t* GetTarget(const std::string& cpuName, std::string& error) = 0;
    // A run-state change of a CPU, passed to every route.
    virtual void OnTargetStateChange(const std::string& cpuName, int32_t state) = 0;
    virtual void SetProbeConnection(const std::string& probeDriver, const std::string& probePort) = 0;
    // "JTAG", "cJTAG-4pin", "cJTAG-2pin" or "SWD".
    virtual void SetJtagMode(const std::string& mode) = 0;

protected:
    // A holder ends the device through Release.
    ~IDevicePlatform_t() = default;
};

}  // namespace EvxTrace
